#!/usr/bin/env python3
"""The race: Tervala's engine and CTranslate2 translating the same lines in turn, one line each,
on the same pinned cores, in one run. Runs in the benchmark's venv, which has CTranslate2.

usage: race.py RACE_ENGINE MODEL_DIR CONVERTED_DIR LINES_FILE [--threads 1,2,4] [--cores LIST]
(prints one JSON report)

For each thread count, precision (fp32, int8) and search (greedy, beam 4) both sides load the
model, translate a few lines untimed, then every line is translated by each side in turn, the
order of the sides turning with each line, so that a change of the machine's load meets both.
Tervala's side is bench/race/RaceEngine, a process of its own that answers line by line; at one
thread, greedy, it also races with its output shortlist and, at fp32, reading the whole output
layer instead of its int8 prescore; the ids of each are compared with the default side's line by
line.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time
from pathlib import Path

QUANTIZATIONS = {"int8": "int8", "fp32": "float32"}
SEARCHES = {"greedy": 1, "beam4": 4}
# Tervala's other ways of reading the output layer in greedy search, raced beside its default.
VARIANTS = {"tervala shortlist": "--shortlist", "tervala whole layer": "--whole-layer"}
WARM_UP_LINES = 3
# CTranslate2's OpenMP workers spin for a while after a call; with more than one thread the next
# side waits that out, so that it never runs beside them on the shared cores.
PEER_SPIN_SECONDS = 0.25
WARM_UP_TEXT = "안녕하세요."


def converted(model: Path, into: Path, quantization: str) -> Path:
    """The model in CTranslate2's format, made by its own converter again whenever a file of the
    model is newer than it (a remade random model, say)."""
    folder = into / quantization
    made = folder / "model.bin"
    # The engine's own converted weights beside the model are not the model's files.
    newest = max(path.stat().st_mtime for path in model.iterdir()
                 if path.is_file() and not path.name.startswith("model.tervala-"))
    if not made.exists() or made.stat().st_mtime < newest:
        converter = Path(sys.executable).parent / "ct2-transformers-converter"
        subprocess.run([str(converter), "--model", str(model), "--output_dir",
                        str(folder), "--quantization", quantization, "--force"],
                       check=True, stdout=subprocess.DEVNULL)
    return folder


def max_length(source_length: int) -> int:
    # The engine's limit: twice the source ids plus ten, at most 256.
    return min(source_length * 2 + 10, 256)


def resident_bytes() -> int:
    return int(Path("/proc/self/statm").read_text().split()[1]) * os.sysconf("SC_PAGESIZE")


def summary(latencies: list[float]) -> dict:
    ordered = sorted(latencies)
    return {"median_ms": statistics.median(ordered),
            "p95_ms": ordered[int(0.95 * (len(ordered) - 1))]}


class Peer:
    """CTranslate2 with one converted model, loaded in this process."""

    def __init__(self, model: Path, folder: Path, compute_type: str, threads: int, source,
                 target):
        import ctranslate2

        self.model = model
        self.translator = ctranslate2.Translator(str(folder), device="cpu",
                                                 compute_type=compute_type,
                                                 intra_threads=threads, inter_threads=1)
        self.source, self.target, self.beam = source, target, 1
        self.folder, self.compute_type = folder, compute_type

    def load(self) -> dict:
        """The first load of a fresh process, as RaceEngine's is: a load after another model
        would reuse that one's freed memory and look free."""
        run = subprocess.run([sys.executable, __file__, "--load", str(self.model),
                              str(self.folder), self.compute_type], stdout=subprocess.PIPE, text=True, check=True)
        return json.loads(run.stdout)

    def translate(self, line: str) -> tuple[float, int]:
        """The line's time, and how many ids its output stands for with the </s> that ended it:
        at the length limit CTranslate2 stops without one, where the engine's last id is a forced
        </s>."""
        start = time.perf_counter()
        tokens = self.source.encode(line, out_type=str) + ["</s>"]
        limit = max_length(len(tokens))
        result = self.translator.translate_batch([tokens], beam_size=self.beam,
                                                 length_penalty=1.0, max_decoding_length=limit)
        output = result[0].hypotheses[0]
        self.target.decode_pieces(output)
        return (time.perf_counter() - start) * 1e3, len(output) + (len(output) < limit)


class Engine:
    """Tervala's engine in a RaceEngine process, which inherits this process's cores."""

    def __init__(self, race_engine: Path, model: Path, precision: str, beam: int, threads: int,
                 option: str | None = None):
        command = [str(race_engine), str(model), precision, str(beam), str(threads)]
        self.process = subprocess.Popen(command + ([option] if option else []),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        encoding="utf-8")
        self.loaded = self.answer()
        if "error" in self.loaded:
            raise RuntimeError(f"RaceEngine: {self.loaded['error']}")
        self.last = {}

    def answer(self) -> dict:
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"RaceEngine ended early ({self.process.wait()})")
        return json.loads(line)

    def translate(self, line: str) -> tuple[float, int]:
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        self.last = self.answer()
        return self.last["ms"], len(self.last["ids"])

    def close(self) -> None:
        self.process.stdin.close()
        self.process.wait()


def measure_load(model: Path, folder: Path, compute_type: str) -> dict:
    """From nothing to the first translation done, with the libraries already loaded, and the
    resident memory that added."""
    import ctranslate2  # noqa: F401 (its libraries load before the clock starts)
    import sentencepiece

    source = sentencepiece.SentencePieceProcessor(model_file=str(model / "source.spm"))
    target = sentencepiece.SentencePieceProcessor(model_file=str(model / "target.spm"))
    before = resident_bytes()
    start = time.perf_counter()
    peer = Peer(model, folder, compute_type, 1, source, target)
    peer.translate(WARM_UP_TEXT)
    load_ms = (time.perf_counter() - start) * 1e3
    # Measured while the peer still holds its model.
    return {"load_ms": load_ms, "model_rss": resident_bytes() - before}


def race_lines(sides: dict, lines: list[str], threads: int) -> dict:
    """Every line through every side in turn, the first side moving on by one each line."""
    names = list(sides)
    for line in lines[:WARM_UP_LINES]:
        for side in sides.values():
            side.translate(line)
    if threads > 1:
        time.sleep(PEER_SPIN_SECONDS)
    latencies = {name: [] for name in names}
    ids = {name: [] for name in names}
    outputs = {name: [] for name in names}
    for index, line in enumerate(lines):
        for turn in range(len(names)):
            name = names[(index + turn) % len(names)]
            ms, count = sides[name].translate(line)
            if threads > 1 and isinstance(sides[name], Peer):
                time.sleep(PEER_SPIN_SECONDS)
            latencies[name].append(ms)
            ids[name].append(count)
            if isinstance(sides[name], Engine):
                outputs[name].append(sides[name].last["ids"])
    report = {}
    for name in names:
        report[name] = summary(latencies[name]) | {
            "output_ids_per_line": sum(ids[name]) / len(lines)}
    for variant in VARIANTS:
        if variant in sides:
            differing = [i for i, (a, b) in enumerate(zip(outputs["tervala"], outputs[variant]))
                         if a != b]
            report[variant] |= {"lines_differing": len(differing), "lines": len(lines)}
    if "tervala shortlist" in sides:
        counts = sides["tervala shortlist"].last["shortlist"]
        report["tervala shortlist"] |= read_counts(counts, "scored_ids")
    if "tervala whole layer" in sides:
        # The default side is the one with the prescore; the variant reads the whole layer.
        report["tervala whole layer"] |= read_counts(sides["tervala"].last["prescore"],
                                                     "rescored_ids")
    return report


def read_counts(counts: dict, scored: str) -> dict:
    """How often a partial output layer fell back to the whole one, and how many ids the rows
    that did not fall back scored exactly."""
    return {"fallback_rate": counts["fallbacks"] / max(counts["rows"], 1),
            "scored_ids_per_row": counts[scored] / max(counts["rows"] - counts["fallbacks"], 1)}


def run(arguments) -> dict:
    import ctranslate2
    import sentencepiece

    model, lines_file = arguments.model, arguments.lines_file
    source = sentencepiece.SentencePieceProcessor(model_file=str(model / "source.spm"))
    target = sentencepiece.SentencePieceProcessor(model_file=str(model / "target.spm"))
    lines = lines_file.read_text(encoding="utf-8").splitlines()
    report = {"version": ctranslate2.__version__, "cores": arguments.cores, "runs": []}
    for threads in arguments.threads:
        cores = arguments.cores[:threads]
        os.sched_setaffinity(0, cores)
        for precision, compute_type in QUANTIZATIONS.items():
            peer = Peer(model, arguments.into / compute_type, compute_type, threads, source,
                        target)
            load = peer.load()
            for search, beam in SEARCHES.items():
                peer.beam = beam
                sides = {"tervala": Engine(arguments.race_engine, model, precision, beam, threads),
                         "ctranslate2": peer}
                if threads == 1 and beam == 1:
                    for variant, option in VARIANTS.items():
                        if variant != "tervala whole layer" or precision == "fp32":
                            sides[variant] = Engine(arguments.race_engine, model, precision,
                                                    beam, threads, option)
                print(f"race: {model.name}, {threads} thread(s), {precision}, {search}",
                      file=sys.stderr, flush=True)
                result = race_lines(sides, lines, threads)
                for name, side in sides.items():
                    if isinstance(side, Engine):
                        result[name] |= side.loaded
                        side.close()
                result["ctranslate2"] |= load
                report["runs"].append({"threads": threads, "cores": cores,
                                       "precision": precision, "search": search,
                                       "sides": result})
            del peer
    return report


def backend(log: str) -> str:
    """What CTranslate2 says it chose, from its verbose start-up lines."""
    found = re.findall(r"- (Selected ISA|Use Intel MKL|SGEMM backend|GEMM_S8 backend|"
                       r"GEMM_S16 backend): (.*)", log)
    return "; ".join(dict.fromkeys(f"{key} {value.strip()}" for key, value in found))


def main() -> int:
    if sys.argv[1] == "--load":
        model, folder, compute_type = Path(sys.argv[2]), Path(sys.argv[3]), sys.argv[4]
        print(json.dumps(measure_load(model, folder, compute_type)))
        return 0
    parser = argparse.ArgumentParser()
    for name in ("race_engine", "model", "into", "lines_file"):
        parser.add_argument(name, type=Path)
    parser.add_argument("--threads", default="1,2,4",
                        type=lambda text: [int(n) for n in text.split(",")])
    parser.add_argument("--cores", type=lambda text: [int(n) for n in text.split(",")],
                        help="the cores to pin to, the first N for N threads (default: the last "
                             "four this process may use)")
    parser.add_argument("--run", action="store_true", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.cores is None:
        arguments.cores = sorted(os.sched_getaffinity(0))[-max(arguments.threads):]
    if not arguments.run:
        for quantization in QUANTIZATIONS.values():
            converted(arguments.model, arguments.into, quantization)
        # A fresh process for the race, so CT2_VERBOSE's report lands on its stderr and the
        # converter's libraries are not in its resident memory.
        environment = dict(os.environ, CT2_VERBOSE="1")
        command = [sys.executable, *sys.argv, "--run",
                   "--cores=" + ",".join(map(str, arguments.cores))]
        inner = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True, env=environment)
        log = []
        for line in inner.stderr:
            log.append(line)
            if line.startswith("race: "):
                print(line, end="", file=sys.stderr, flush=True)
        output = inner.stdout.read()
        if inner.wait() != 0:
            sys.exit("".join(log)[-2000:])
        report = json.loads(output)
        report["backend"] = backend("".join(log))
        print(json.dumps(report))
        return 0
    print(json.dumps(run(arguments)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
