#!/usr/bin/env python3
"""Runs every benchmark under bench/ from a release build and writes the performance record.

usage: record.py BUILD_DIR OUTPUT [--race]

With --race only the race runs (tools/perf/race.py: Tervala's engine against CTranslate2, line by
line in turn on the same pinned cores), and only its rows and section of an existing OUTPUT are
rewritten.
"""

import argparse

import datetime
import json
import os
import platform
import re
import subprocess
import sys
from pathlib import Path

MIB = 1024 * 1024
UNIT_NS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
# Benchmarks of the real program, which need a display: run on a headless X desktop of their own.
ON_DESKTOP = {"DesktopLaunchBench", "DesktopPressBench"}


# The race's peer runs in a venv of its own; the converter needs transformers and torch.
PEER_PACKAGES = ["ctranslate2", "sentencepiece", "transformers", "torch"]
RACE_LINES = Path("bench/mt/lines.ko.txt")
TINY_MODEL = Path("tests/mt/data/tiny")
# The figures table's first column for the race's rows, which --race replaces.
RACE_ROWS = "Race"
# What the race must show, by thread count: Tervala's median over CTranslate2's.
RACE_TARGETS = {1: 0.8, 4: 1.0}
# The CPU features that decide which kernels each side may choose.
ISA_FLAGS = ["avx2", "fma", "f16c", "avx512f", "avx512bw", "avx512_vnni", "avx_vnni", "avx512_bf16"]


def run_benchmarks(executables: list[Path], full_size: Path | None) -> tuple[dict, dict]:
    """Every benchmark entry by name, each executable run once with JSON output, and the
    context the benchmark library reports."""
    results, context = {}, {}
    environment = dict(os.environ)
    if "TERVALA_MT_MODEL_DIR" not in environment and (folder := installed_pack(executables)):
        environment["TERVALA_MT_MODEL_DIR"] = folder
    if full_size is not None:
        environment["TERVALA_MT_FULL_SIZE_DIR"] = str(full_size)
    for executable in executables:
        print(f"perf: {executable.name}", file=sys.stderr, flush=True)
        command = [str(executable), "--benchmark_format=json"]
        report_file = executable.parent / f"{executable.name}.json"
        if executable.name in ON_DESKTOP:
            # The desktop's daemons share the benchmark's stdout: its report goes to a file.
            command = ["tests/e2e/harness.sh", str(executable),
                       f"--benchmark_out={report_file}", "--benchmark_out_format=json"]
        run = subprocess.run(command, capture_output=True, text=True, env=environment)
        if run.returncode != 0:
            sys.exit(f"perf: {executable.name} failed\n{run.stderr}")
        report = json.loads(report_file.read_text() if executable.name in ON_DESKTOP
                            else run.stdout)
        context = report["context"]
        for entry in report["benchmarks"]:
            entry["executable"] = executable.name
            results[entry["name"]] = entry
    return results, context


def installed_pack(executables: list[Path]) -> str | None:
    """The folder of the language pack the program would translate with, if one is there."""
    program = next((e.parent / "tervala" for e in executables if e.parent.name != "mt"), None)
    if program is None or not program.exists():
        return None
    status = subprocess.run([str(program), "pack", "status"], capture_output=True, text=True)
    if "\nInstalled: yes" not in "\n" + status.stdout:
        return None
    return re.search(r"^Folder: (.*)$", status.stdout, re.M)[1]


def peer_python(build: Path) -> Path | str:
    """The venv's interpreter with the peer installed, or why it could not be had."""
    venv = build / "ct2-venv"
    python = venv / "bin" / "python"
    try:
        if not python.exists():
            subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True)
        subprocess.run([str(python), "-m", "pip", "install", "--quiet", *PEER_PACKAGES],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    except subprocess.CalledProcessError as error:
        return f"CTranslate2 could not be installed from PyPI: {(error.stderr or '').strip()[-300:]}"
    return python


def full_size_model(build: Path, python: Path | str) -> Path | str:
    """The random model of the real one's dimensions, made in the peer's venv (which has torch and
    sentencepiece) the first time, or why it could not be made."""
    if isinstance(python, str):
        return python
    folder = build / "mt-full-size"
    print("perf: the full-size random model", file=sys.stderr, flush=True)
    run = subprocess.run([str(python), "tools/make_tiny_marian.py", "--full-size", str(folder)],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return f"the full-size random model could not be made: {run.stderr.strip()[-300:]}"
    return folder


def race_models(build: Path, full_size: Path | str) -> dict[str, Path]:
    """The models the race translates with, by the name the record gives them: the test fixture,
    the random model of the real one's dimensions, and the real one where it is installed."""
    models = {"tiny": TINY_MODEL}
    if isinstance(full_size, Path):
        models["full-size"] = full_size
    real = os.environ.get("TERVALA_MT_MODEL_DIR") or installed_pack([build / "tervala"])
    if real:
        models["opus-mt-ko-en"] = Path(real)
    return models


def race(build: Path, python: Path | str, models: dict[str, Path]) -> tuple[dict, str | None]:
    """The race's report for each model, by name, and why there is none when the peer could not
    be had or a side failed."""
    if isinstance(python, str):
        return {}, python
    reports = {}
    for model, folder in models.items():
        print(f"perf: the race on {model}", file=sys.stderr, flush=True)
        run = subprocess.run([str(python), "tools/perf/race.py", str(build / "mt" / "RaceEngine"),
                              str(folder), str(build / "ct2" / model), str(RACE_LINES)],
                             stdout=subprocess.PIPE, text=True)
        if run.returncode != 0:
            return reports, f"the race failed on {model} (its error is above)"
        reports[model] = json.loads(run.stdout)
    return reports, None


def engine_figures(r: dict) -> list[tuple[str, str, str, str, bool | None]]:
    """The engine's per-line latencies and memory on its own; the race judges them."""
    rows = []
    for name, entry in r.items():
        if not name.startswith("BM_Translate/"):
            continue
        _, model, precision, search = name.split("/")[:4]
        ours = (f"{entry['median_ms']:.2f} / {entry['p95_ms']:.2f} ms, "
                f"{entry['rss'] / MIB:.1f} MiB")
        rows.append(("EngineBench", f"{model}, {precision}, {search}: median / p95 per line, RSS",
                     ours, "not judged (the race is)", None))
    return rows


def race_figures(reports: dict) -> list[tuple[str, str, str, str, bool | None]]:
    """Tervala over CTranslate2 for every model, thread count, precision and search, and the
    output shortlist against the whole output layer. The tiny fixture's ratios measure per-step
    overheads only, so they are shown and not judged."""
    rows = []
    for model, report in reports.items():
        judged = model != "tiny"
        for run in report["runs"]:
            ours, peer = run["sides"]["tervala"], run["sides"]["ctranslate2"]
            ratio = ours["median_ms"] / peer["median_ms"]
            target = RACE_TARGETS.get(run["threads"]) if judged else None
            rows.append((RACE_ROWS, f"{model}, {run['threads']} thread(s), {run['precision']}, "
                         f"{run['search']}: median per line, Tervala / CTranslate2 "
                         f"({ours['median_ms']:.2f} / {peer['median_ms']:.2f} ms; p95 "
                         f"{ours['p95_ms']:.2f} / {peer['p95_ms']:.2f} ms)", f"{ratio:.2f}",
                         f"≤ {target}" if target else "not judged", ratio <= target
                         if target else None))
            if judged and run["threads"] == 1 and run["precision"] == "int8" and \
                    run["search"] == "beam4":
                rows.append((RACE_ROWS, f"{model}, 1 thread, int8, beam4: Tervala's p95 per line",
                             f"{ours['p95_ms']:.1f} ms", "< 250 ms", ours["p95_ms"] < 250))
        rows += load_figures(model, report, judged) + shortlist_figures(model, report)
    return rows


def load_figures(model: str, report: dict, judged: bool) -> list:
    """Each precision's load to a first translation, and the model's resident share, at one
    thread greedy."""
    rows = []
    for run in report["runs"]:
        if run["threads"] != 1 or run["search"] != "greedy":
            continue
        ours, peer = run["sides"]["tervala"], run["sides"]["ctranslate2"]
        rows.append((RACE_ROWS, f"{model}, {run['precision']}: load to the first translation, "
                     f"Tervala (CTranslate2 {peer['load_ms']:.0f} ms)", f"{ours['load_ms']:.0f} ms",
                     "≤ 100 ms (from the converted cache)" if judged else "not judged",
                     ours["load_ms"] <= 100 if judged else None))
        memory = ours["model_rss"] / peer["model_rss"]
        rows.append((RACE_ROWS, f"{model}, {run['precision']}: the model's resident share, "
                     f"Tervala / CTranslate2 ({ours['model_rss'] / MIB:.1f} / "
                     f"{peer['model_rss'] / MIB:.1f} MiB)", f"{memory:.2f}",
                     "≤ 1.0" if judged else "not judged", memory <= 1.0 if judged else None))
    return rows


def shortlist_figures(model: str, report: dict) -> list:
    """Greedy with the output shortlist, and at fp32 with the whole layer instead of the int8
    prescore, raced in the same turns as the default."""
    rows = []
    for run in report["runs"]:
        whole = run["sides"]["tervala"]
        shortlist = run["sides"].get("tervala shortlist")
        if shortlist is not None:
            rows.append((RACE_ROWS, f"{model}, 1 thread, {run['precision']}, greedy with the "
                         f"output shortlist: median per line over the default's "
                         f"({shortlist['median_ms']:.2f} / {whole['median_ms']:.2f} ms); rows that "
                         f"fell back to the whole layer {shortlist['fallback_rate']:.0%}" + (
                             f"; ids scored per other row {shortlist['scored_ids_per_row']:.0f}"
                             if shortlist["fallback_rate"] < 1 else ""),
                         f"{shortlist['median_ms'] / whole['median_ms']:.2f}", "not judged", None))
            rows.append(differing_row(model, run, "the output shortlist", shortlist))
        layer = run["sides"].get("tervala whole layer")
        if layer is not None:
            rows.append((RACE_ROWS, f"{model}, 1 thread, {run['precision']}, greedy with the "
                         f"int8 prescore (the default): median per line over the whole layer's "
                         f"({whole['median_ms']:.2f} / {layer['median_ms']:.2f} ms); rows that "
                         f"fell back {layer['fallback_rate']:.0%}; ids rescored per row "
                         f"{layer['scored_ids_per_row']:.0f}",
                         f"{whole['median_ms'] / layer['median_ms']:.2f}", "not judged", None))
            rows.append(differing_row(model, run, "the whole output layer", layer))
    return rows


def differing_row(model: str, run: dict, what: str, side: dict) -> tuple:
    return (RACE_ROWS, f"{model}, 1 thread, {run['precision']}, greedy: lines whose ids differ "
            f"between the default and {what}", f"{side['lines_differing']} of {side['lines']}",
            "0", side["lines_differing"] == 0)


def cpu_ns(entry: dict) -> float:
    return entry["cpu_time"] * UNIT_NS[entry["time_unit"]]


def figures(r: dict) -> list[tuple[str, str, str, str, bool | None]]:
    """(benchmark, figure, measured, target, met) for every figure the record shows; met is
    None for a figure shown beside a target but not judged."""
    range_ratio = r["BM_TargetRangeRatio10MBTo10KB"]["ratio"]
    hangul = r["BM_ContainsHangulWithoutHangul/1048576"]
    hangul_ms_per_mib = 1e3 / (hangul["bytes_per_second"] / MIB)
    tap = r["handleTapNonMatchingKeyDown"]
    launch = r["BM_ResidentAfterLaunch/iterations:1"]
    presses = r["BM_HeapAcrossPresses/iterations:1"]
    desktop = r["BM_LaunchToVisibleStatusItem/iterations:5/manual_time"]
    tray = r["BM_IdleInTray/iterations:5/manual_time"]
    runner_median = next((entry for name, entry in r.items()
                          if name.startswith("RunnerOverheadRatio/") and name.endswith("_median")),
                         None)
    runner = runner_median["ratio"] if runner_median else None
    # A run that errs is reported without aggregates: the record says why instead.
    runner_error = next((entry.get("error_message", "") for name, entry in r.items()
                         if name.startswith("RunnerOverheadRatio/")), "")

    unlike_portable = sum(entry.get("outputs_unlike_portable", 0) for name, entry in r.items()
                          if name.startswith("BM_MultiplyRows/"))
    rows = [
        ("KernelsBench", "int8 outputs of the optimised build's vector paths unlike the portable "
         "path's, over every decoder shape", f"{unlike_portable:.0f}", "0", unlike_portable == 0),
        ("TextRulesBench", "`targetRange` time, 10 MB text / 10 KB text",
         f"{range_ratio:.2f}", "≤ 1.2", range_ratio <= 1.2),
        ("TextRulesBench", "`containsHangul` on 1 MiB without Hangul",
         f"{hangul_ms_per_mib:.3f} ms per MiB", "< 1 ms per MB (checked per MiB)",
         hangul_ms_per_mib < 1),
    ]
    for length in (1 << 10, 1 << 15, 1 << 20):
        utf8 = r[f"BM_ContainsHangulUtf8WithoutHangul/{length}"]
        ms_per_mib = 1e3 / (utf8["bytes_per_second"] / MIB)
        rows.append(("TextRulesBench", f"`containsHangul` on {length} bytes of UTF-8 without Hangul",
                     f"{ms_per_mib:.3f} ms per MiB", "< 1 ms per MB", ms_per_mib < 1))
    for length in (1 << 10, 1 << 15, 1 << 20):
        split = r[f"BM_SplitWhitespace/{length}"]
        rows.append(("TextRulesBench", f"`splitWhitespace` of a {length}-byte line",
                     f"{cpu_ns(split) / 1e3:.1f} µs", "not judged (shows the growth)", None))
    for length in (1 << 10, 1 << 16, 1 << 18):
        spell = r[f"BM_SpellOutALine/{length}"]
        rows.append(("SimTranslationBench", f"simulated service spelling a {length}-byte line",
                     f"{spell['bytes_per_second'] / MIB:.2f} MiB/s",
                     "not judged (flat as the line grows)", None))
    # Like with like: both sides of each ratio meet the same pages, warm (reused heap) below
    # the allocator's mapping threshold and fresh (mapped for each copy) above it.
    for size, pages in ((16 * MIB, "warm pages"), (50 * MIB, "fresh pages")):
        take, restore = r[f"BM_Take/{size}"], r[f"BM_Restore/{size}/iterations:100"]
        memcpy = r[f"BM_MemcpyBaseline/{size}"]
        copies = take["bytesCopiedPerCall"] / size
        rows.append(("ClipboardSnapshotBench",
                     f"`take()` bytes copied per call, {size // MIB} MiB image",
                     f"{take['bytesCopiedPerCall'] / MIB:.2f} MiB", "the item's bytes once",
                     round(copies) == 1))
        for name, entry in (("take()", take), ("restore()", restore)):
            ratio = entry["bytes_per_second"] / memcpy["bytes_per_second"]
            rows.append(("ClipboardSnapshotBench",
                         f"`{name}` throughput / `memcpy` throughput, {size // MIB} MiB, {pages}",
                         f"{ratio:.2f} ({entry['bytes_per_second'] / 2**30:.1f} / "
                         f"{memcpy['bytes_per_second'] / 2**30:.1f} GiB/s)", "≥ 0.5",
                         ratio >= 0.5))
    rows += [
        ("HotKeyCenterBench", "`handleTap`, key-down matching no shortcut",
         f"{cpu_ns(tap):.1f} ns", "< 50 ns", cpu_ns(tap) < 50),
        ("HotKeyCenterBench", "`handleTap` allocations", f"{tap['allocations']:.0f}", "0",
         tap["allocations"] == 0),
    ]
    for route in ("Accessibility", "Keyboard"):
        press = cpu_ns(r[f"BM_PressThrough{route}"]) / 1e3
        rows.append(("TranslateActionBench", f"one press, {route.lower()} route (CPU)",
                     f"{press:.1f} µs", "< 200 µs", press < 200))
    rows += [
        ("AITranslatorBench", "runner run / direct `posix_spawn` and read",
         f"{runner:.3f}" if runner is not None else f"not measured: {runner_error}",
         "≤ 1.10", runner is not None and runner <= 1.10),
    ]
    if runner_median:
        # Where the floor is: the spawn the runner must make, made in line on one thread.
        rows += [
            ("AITranslatorBench", "the floor: the runner's isolated spawn made in line (own "
             "session, three streams, work folder, clean descriptors and signals) / direct",
             f"{runner_median['floorRatio']:.3f}", "not judged (what the isolation costs)", None),
            ("AITranslatorBench", "runner run / the floor: the runner's own thread and loop",
             f"{runner_median['overFloor']:.3f}", "≤ 1.10", runner_median["overFloor"] <= 1.10),
        ]
    rows += [
        ("ProgramMemoryBench", "RSS added by the program's construction and launch",
         f"{launch['programRss'] / MIB:.2f} MiB", "≤ 8 MiB", launch["programRss"] <= 8 * MIB),
        ("ProgramMemoryBench", "process RSS after launch, benchmark harness and sim included",
         f"{launch['processRss'] / MIB:.2f} MiB", "not judged", None),
        ("ProgramMemoryBench", "heap bytes in use, growth from press 100 to press 10,000",
         f"{presses['growth']:.0f} bytes", "0", presses["growth"] <= 0),
        ("ProgramMemoryBench", "heap bytes in use at press 100 and at press 10,000",
         f"{presses['heapAtPress100'] / MIB:.2f} / {presses['heapAtPress10000'] / MIB:.2f} MiB",
         "not judged", None),
        ("DesktopLaunchBench", "`tervala desktop` first launch to its status item registered "
         "(wall)",
         f"{desktop['real_time']:.0f} ms", "≤ 300 ms", desktop["real_time"] <= 300),
        ("DesktopLaunchBench", "idle program in the tray at a later launch, no window open: "
         "resident memory (VmRSS), shared pages included",
         f"{tray['idleRssMiB']:.1f} MiB", "≤ 40 MiB", tray["idleRssMiB"] <= 40),
        ("DesktopLaunchBench", "idle program in the tray at a later launch: own memory (RssAnon)",
         f"{tray['idleAnonMiB']:.1f} MiB", "not judged", None),
        ("DesktopLaunchBench", "first launch, settings window open: resident memory (VmRSS)",
         f"{desktop['idleRssMiB']:.1f} MiB", "not judged (the tray's figure is)", None),
        ("DesktopLaunchBench", "first launch, settings window open: own memory (RssAnon)",
         f"{desktop['idleAnonMiB']:.1f} MiB", "not judged", None),
    ]
    return rows


def desktop_press_figures(r: dict) -> list[tuple[str, str, str, str, bool | None]]:
    """Tervala's own time per press in a real GTK 3 entry on each route: the press's wall time
    less the fixed waits the core scheduled, judged on the median of the presses."""
    rows = []
    for route, name in (("accessibility", "BM_PressInAnEntryThroughAccessibility"),
                        ("keyboard", "BM_PressInAnEntryThroughKeyboard")):
        entry = next((e for n, e in r.items() if n.split("/")[0] == name), None)
        figure = (f"own time per press in a GTK 3 entry, {route} route (wall less the fixed "
                  "waits, translation instant)")
        if entry is None or entry.get("error_occurred"):
            why = entry.get("error_message", "") if entry else "the benchmark did not run"
            rows.append(("DesktopPressBench", figure, f"not measured: {why}", "≤ 20 ms", False))
            continue
        other = f"; {entry['otherRoute']:.0f} took the other route" if entry["otherRoute"] else ""
        rows.append(("DesktopPressBench",
                     f"{figure}: median of {entry['iterations'] - entry['otherRoute']:.0f} "
                     f"presses (mean {entry['ownMs']:.1f}, worst {entry['ownMaxMs']:.1f} ms; "
                     f"fixed waits {entry['fixedWaitsMs']:.0f} ms, their timers late by "
                     f"{entry['timersLateMs']:.1f} ms{other})",
                     f"{entry['ownMedianMs']:.1f} ms", f"≤ {entry['targetMs']:.0f} ms",
                     entry["ownMedianMs"] <= entry["targetMs"]))
        rows.append(("DesktopPressBench",
                     f"key release to English in a GTK 3 entry, {route} route (translation "
                     f"instant, waits included): median (worst {entry['englishMaxMs']:.1f} ms)",
                     f"{entry['englishMedianMs']:.1f} ms",
                     f"≤ {entry['englishTargetMs']:.0f} ms",
                     entry["englishMedianMs"] <= entry["englishTargetMs"]))
    return rows


def first_line(command: list[str]) -> str:
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout.split("\n")[0]


def machine(build: Path) -> list[tuple[str, str]]:
    cpuinfo = Path("/proc/cpuinfo").read_text()
    model = re.search(r"^model name\s*:\s*(.*)$", cpuinfo, re.M)
    mhz = re.search(r"^cpu MHz\s*:\s*([\d.]+)", cpuinfo, re.M)
    memory_kib = int(re.search(r"^MemTotal:\s*(\d+)", Path("/proc/meminfo").read_text(), re.M)[1])
    cache = (build / "CMakeCache.txt").read_text()
    compiler = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.*)$", cache, re.M)[1]
    return [
        ("CPU", (model[1] if model else platform.processor())
         + (f", {float(mhz[1]):.0f} MHz" if mhz else "")),
        ("Cores", str(os.cpu_count())),
        ("ISA extensions", isa_extensions(cpuinfo)),
        ("Memory", f"{memory_kib / MIB:.1f} GiB"),
        ("Kernel", f"{platform.system()} {platform.release()}"),
        ("Compiler", first_line([compiler, "--version"])),
        ("Load average at start", " ".join(f"{load:.2f}" for load in os.getloadavg())),
        ("Date", datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")),
    ]


def isa_extensions(cpuinfo: str) -> str:
    flags = set(re.search(r"^flags\s*:\s*(.*)$", cpuinfo, re.M)[1].split())
    return " ".join(flag for flag in ISA_FLAGS if flag in flags) or "none of " + " ".join(ISA_FLAGS)


def met(ok: bool | None) -> str:
    return "—" if ok is None else "yes" if ok else "**no**"


def race_notes(reports: dict, no_peer: str | None, about: dict) -> list[str]:
    lines = [
        "## The race",
        "",
        "One run of `tools/perf/race.py` per model: Tervala's engine (`bench/race/RaceEngine`, a",
        "process that answers line by line) and CTranslate2 (from PyPI in a venv under `build/`,",
        "the model converted by its own converter to int8 and float32, loaded in the script's",
        "process) translate the same 50 lines (`bench/mt/lines.ko.txt`) in turn, one line each,",
        "the side that goes first moving on with each line, so that the machine's load meets both",
        "alike. Both sides are pinned to the same cores (the first N of those named below for N",
        "threads), use the same beam size, length penalty and length limit (twice the source ids",
        "plus ten, at most 256) and no loop guard; each translates three lines untimed first.",
        "With more than one thread, the side after CTranslate2 waits a quarter of a second, so",
        "that its OpenMP workers, which spin for a while after a call, never run beside it. A",
        "line's time is its tokenizing, search and detokenizing. CTranslate2 runs with",
        "`intra_threads` N. Load is from nothing to the first translation done, in a process",
        "whose libraries are loaded; the model's resident share is the resident memory that load",
        "and first translation added. Tervala's greedy search over fp32 weights reads the output",
        "layer's int8 prescore (`mt/OutputPrescore.h`) by default. At one thread, greedy, Tervala",
        "also runs in the same turns with its output shortlist (`mt/OutputShortlist.h`) and, at",
        "fp32, reading the whole output layer, and the ids of each are compared with the",
        "default's line by line.",
        "",
        "The models: **full-size**, a random model of Helsinki-NLP/opus-mt-ko-en's dimensions",
        "(d_model 512, 6+6 layers, 8 heads, ffn 2048, swish, 65001 shared ids; made into `build/` at",
        "benchmark time by `tools/make_tiny_marian.py --full-size`), whose weights stream as many",
        "bytes per decoder step as the real model's: its ratios are the goal's while the real model",
        "cannot be had. Random weights make no sentences, so its `</s>` is banned through its bias",
        "and every line runs to the length limit on both sides: both decode the same ids per line",
        "(below, the `</s>` counted on both sides). **tiny**, the test fixture (d_model 16, 119",
        "ids), is kept because it is cheap: its weights fit the first-level cache, so its ratios",
        "measure per-step overheads only and are not judged.",
        "",
        f"Race run: {about['Date']}, load average at start {about['Load average at start']}; "
        f"{about['CPU']}, {about['Cores']} cores, ISA extensions {about['ISA extensions']}.",
        "",
    ]
    if no_peer:
        lines += [f"No race this run: {no_peer}.", ""]
    for model, report in reports.items():
        first = report["runs"][0]["sides"]["tervala"]
        threads = sorted({(run["threads"], run["sides"]["tervala"]["threads_used"])
                          for run in report["runs"]})
        ids = ", ".join(f"{run['threads']}/{run['precision']}/{run['search']} "
                        f"{run['sides']['tervala']['output_ids_per_line']:.1f} / "
                        f"{run['sides']['ctranslate2']['output_ids_per_line']:.1f}"
                        for run in report["runs"] if run["threads"] == 1)
        lines.append(f"- {model}: pinned to cores {', '.join(map(str, report['cores']))}. "
                     f"Tervala chose {first['isa']}; threads asked / used "
                     f"{', '.join(f'{asked} / {used}' for asked, used in threads)}. CTranslate2 "
                     f"{report['version']}: {report['backend']}. Output ids per line at one "
                     f"thread, Tervala / CTranslate2: {ids}.")
    if "opus-mt-ko-en" not in reports:
        lines.append("- Helsinki-NLP/opus-mt-ko-en was not on this machine (no pack, no hub "
                     "snapshot), so it did not race.")
    return lines + [""]


def measurement_rows(results: dict) -> list[str]:
    skipped = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
               "iterations", "real_time", "cpu_time", "time_unit", "family_index",
               "per_family_instance_index", "executable", "label"}
    lines = []
    for name, entry in results.items():
        counters = ", ".join(f"{key}={value:.6g}" for key, value in entry.items()
                             if key not in skipped and isinstance(value, (int, float)))
        lines.append(f"| {entry['executable']} | `{name}` | {entry['iterations']} | "
                     f"{entry['cpu_time']:.4g} {entry['time_unit']} | {counters} |")
    return lines


def figure_rows(rows: list) -> list[str]:
    return [f"| {b} | {f} | {m} | {t} | {met(ok)} |" for b, f, m, t, ok in rows]


def splice_race(page: str, rows: list, notes: list[str]) -> str:
    """The page with the race's figure rows and section replaced by new ones."""
    lines = page.rstrip("\n").split("\n")
    start, end = lines.index("## The race"), lines.index("## Every measurement")
    figures = lines[:start]
    old = [i for i, line in enumerate(figures) if line.startswith(f"| {RACE_ROWS} |")]
    at = old[0] if old else max(i for i, line in enumerate(figures) if line.startswith("| ")) + 1
    for i in reversed(old):
        del figures[i]
    figures[at:at] = figure_rows(rows)
    return "\n".join(figures + notes + lines[end:]) + "\n"


def render(about: list[tuple[str, str]], rows: list, results: dict, notes: list[str]) -> str:
    lines = [
        "# Performance record",
        "",
        "Written by `./run perf`, which builds the release preset, runs every benchmark under",
        "`bench/` once with JSON output and fills in this page; do not edit it by hand.",
        "",
        "## Machine",
        "",
        "| | |",
        "|---|---|",
        *(f"| {key} | {value} |" for key, value in about),
        "",
        "## Figures and targets",
        "",
        "Times are CPU time per iteration. Each ratio compares two figures measured in the same",
        "run of one benchmark executable, or for the race in one run of `tools/perf/race.py`.",
        "The launch's memory target is judged on the resident",
        "memory the program adds to the process (the simulated desktop is built before the",
        "measurement); the growth across presses is judged on the heap's bytes in use, which shows",
        "even a small leak. The runner's ratios are of wall time, with runs, direct spawns and",
        "the floor's spawns strictly alternating and every answer checked (a side that fails",
        "says why); each is the median of five such runs. The floor is the spawn the runner must",
        "make (its own session, three streams, the work folder, clean descriptors and signals)",
        "made in line on one thread: above it is the cost of the runner's supervisor thread and",
        "loop, below it the cost of the isolation itself.",
        "Every press is checked to have translated the field. The clipboard ratios compare like",
        "with like: at 16 MiB both copies land on warm heap pages, at 50 MiB both on fresh ones.",
        "The desktop program's memory target is judged at a later launch, as it sits in the tray",
        "with no window open and the tiny fixture model chosen; the first launch opens the",
        "settings window, and its memory is shown beside it. A press on the desktop is timed on",
        "the wall clock less the fixed waits the core scheduled on its way (its sleeps), with a",
        "translator that answers at once; the median of the presses is judged. Beside it, the",
        "time from the press to the English in the field, waits included, is what the user",
        "waits for.",
        "",
        "| benchmark | figure | measured | target | met |",
        "|---|---|---|---|---|",
        *figure_rows(rows),
        "",
        *notes,
        "## Every measurement",
        "",
        "| executable | benchmark | iterations | CPU time | counters |",
        "|---|---|---|---|---|",
        *measurement_rows(results),
    ]
    return "\n".join(lines) + "\n"


# Each gives the figure rows of its benchmarks from the results of a whole run.
FIGURE_SOURCES = [figures, desktop_press_figures, engine_figures]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=Path)
    parser.add_argument("output", type=Path)
    parser.add_argument("--race", action="store_true",
                        help="run only the race and rewrite only its part of OUTPUT")
    arguments = parser.parse_args()
    build, output = arguments.build, arguments.output
    about = machine(build)
    python = peer_python(build)
    full_size = full_size_model(build, python)
    results, context = {}, {}
    if not arguments.race:
        executables = [build / source.stem for source in sorted(Path("bench").glob("*.cpp"))] + \
            [build / "mt" / source.stem for source in sorted(Path("bench/mt").glob("*.cpp"))]
        results, context = run_benchmarks(executables, full_size if isinstance(full_size, Path)
                                          else None)
    reports, no_peer = race(build, python, race_models(build, full_size))
    if isinstance(full_size, str) and full_size != no_peer:
        no_peer = "; ".join(filter(None, [no_peer, full_size]))
    notes = race_notes(reports, no_peer, dict(about))
    rows = race_figures(reports)
    if arguments.race:
        output.write_text(splice_race(output.read_text(), rows, notes))
    else:
        about.append(("Benchmark library build", f"{context['library_build_type']} (the "
                      "distribution's package; the measured code is the release preset's)"))
        rows = [row for source in FIGURE_SOURCES for row in source(results)] + rows
        output.write_text(render(about, rows, results, notes))
    missed = [f"{b}: {f}" for b, f, _, _, ok in rows if ok is False]
    for line in missed:
        print(f"perf: target missed: {line}", file=sys.stderr)
    print(f"perf: wrote {output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
