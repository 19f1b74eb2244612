#!/usr/bin/env python3
"""The engine and CTranslate2 side by side: both translate the same lines in one run, line by
line in turn (which side goes first alternates), on the cores this process was given (run it
under taskset), with the same beam size, length penalty and length limit and no loop guard.
It runs in the race's venv (ctranslate2, sentencepiece, transformers and torch for the
converter); the engine's side is bench/mt/race/EngineLineServer from the release build.

usage: side_by_side.py MODEL_DIR CONVERTED_DIR LINES_FILE SERVER [--threads 1,4]
                       [--configs int8/greedy,int8/beam4,fp32/greedy,fp32/beam4] [--passes N]

Prints one JSON report: per configuration and thread count, each side's median and p95 per line
in ms, their ratio (engine / CTranslate2), and each side's load time.
"""

import argparse
import json
import statistics
import subprocess
import sys
import time
from pathlib import Path

QUANTIZATIONS = {"int8": "int8", "fp32": "float32"}
# CTranslate2's OpenMP threads spin this long after a call; the engine waits it out before its
# turn so that it never runs beside them.
PEER_SPIN_SECONDS = 0.25


def converted(model: Path, into: Path, quantization: str) -> Path:
    folder = into / quantization
    if not (folder / "model.bin").exists():
        converter = Path(sys.executable).parent / "ct2-transformers-converter"
        subprocess.run([str(converter), "--model", str(model), "--output_dir", str(folder),
                        "--quantization", quantization, "--force"], check=True,
                       stdout=subprocess.DEVNULL)
    return folder


def max_length(source_length: int) -> int:
    return min(source_length * 2 + 10, 256)


def summary(latencies: list[float]) -> dict:
    ordered = sorted(latencies)
    return {"median_ms": statistics.median(ordered),
            "p95_ms": ordered[int(0.95 * (len(ordered) - 1))]}


def race(args, precision: str, beam: int, threads: int, lines: list[str]) -> dict:
    import ctranslate2
    import sentencepiece

    source = sentencepiece.SentencePieceProcessor(model_file=str(args.model / "source.spm"))
    target = sentencepiece.SentencePieceProcessor(model_file=str(args.model / "target.spm"))
    started = time.perf_counter()
    translator = ctranslate2.Translator(str(converted(args.model, args.into, QUANTIZATIONS[precision])),
                                        device="cpu", compute_type=QUANTIZATIONS[precision],
                                        intra_threads=threads, inter_threads=1)
    peer_load_ms = (time.perf_counter() - started) * 1e3
    server = subprocess.Popen([str(args.server), str(args.model), precision, str(beam),
                               str(threads)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True, bufsize=1)
    ready = server.stdout.readline().split("\t")
    engine_load_ms = float(ready[1])

    def peer(line: str) -> float:
        tokens = source.encode(line, out_type=str) + ["</s>"]
        start = time.perf_counter()
        result = translator.translate_batch([tokens], beam_size=beam, length_penalty=1.0,
                                            max_decoding_length=max_length(len(tokens)))
        target.decode_pieces(result[0].hypotheses[0])
        elapsed = (time.perf_counter() - start) * 1e3
        if threads > 1:
            time.sleep(PEER_SPIN_SECONDS)
        return elapsed

    def engine(line: str) -> float:
        server.stdin.write(line + "\n")
        return float(server.stdout.readline().split("\t")[0])

    for line in lines[:5]:  # first-touch costs count for neither side
        peer(line)
        engine(line)
    times = {"engine": [], "peer": []}
    for run in range(args.passes):
        for index, line in enumerate(lines):
            sides = (("engine", engine), ("peer", peer))
            for name, side in sides if (index + run) % 2 == 0 else reversed(sides):
                times[name].append(side(line))
    server.stdin.close()
    server.wait()
    report = {name: summary(values) for name, values in times.items()}
    report["ratio_median"] = report["engine"]["median_ms"] / report["peer"]["median_ms"]
    report["ratio_p95"] = report["engine"]["p95_ms"] / report["peer"]["p95_ms"]
    report["engine"]["load_ms"] = engine_load_ms
    report["peer"]["load_ms"] = peer_load_ms
    return report


def main() -> int:
    parser = argparse.ArgumentParser()
    for name in ("model", "into", "lines_file", "server"):
        parser.add_argument(name, type=Path)
    parser.add_argument("--threads", default="1")
    parser.add_argument("--configs", default="int8/greedy,int8/beam4,fp32/greedy,fp32/beam4")
    parser.add_argument("--passes", type=int, default=1)
    args = parser.parse_args()
    lines = args.lines_file.read_text(encoding="utf-8").splitlines()
    import ctranslate2

    report = {"ctranslate2": ctranslate2.__version__, "runs": {}}
    for threads in (int(t) for t in args.threads.split(",")):
        for config in args.configs.split(","):
            precision, search = config.split("/")
            beam = 1 if search == "greedy" else int(search.removeprefix("beam"))
            key = f"{config}/threads:{threads}"
            report["runs"][key] = race(args, precision, beam, threads, lines)
            print(key, json.dumps(report["runs"][key]), file=sys.stderr, flush=True)
    print(json.dumps(report, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
