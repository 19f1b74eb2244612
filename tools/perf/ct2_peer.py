#!/usr/bin/env python3
"""The race's peer: CTranslate2 translating the engine benchmark's lines, one by one, on one
pinned thread, with the engine's beam sizes and length limit. Runs in the benchmark's own venv.

usage: ct2_peer.py MODEL_DIR CONVERTED_DIR LINES_FILE [--passes N]  (prints one JSON report)

Each search times N passes over the lines (5 unless told) after one untimed pass.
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


def converted(model: Path, into: Path, quantization: str) -> Path:
    """The model in CTranslate2's format, made by its own converter again whenever a file of the
    model is newer than it (a remade random model, say)."""
    folder = into / quantization
    made = folder / "model.bin"
    newest = max(path.stat().st_mtime for path in model.iterdir() if path.is_file())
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


def race(translator, source, target, lines: list[str], beam: int, passes: int) -> dict:
    def translate(line: str) -> tuple[list[str], int]:
        """The output pieces, and how many ids they stand for with the </s> that ended them: at the
        length limit CTranslate2 stops without one, where the engine's last id is a forced </s>."""
        tokens = source.encode(line, out_type=str) + ["</s>"]
        limit = max_length(len(tokens))
        result = translator.translate_batch([tokens], beam_size=beam, length_penalty=1.0,
                                            max_decoding_length=limit)
        output = result[0].hypotheses[0]
        return output, len(output) + (len(output) < limit)

    # An untimed pass first, so first-touch costs of new shapes never count against the peer.
    for line in lines:
        translate(line)
    resident = resident_bytes()
    latencies, output_ids = [], 0
    for _ in range(passes):
        for line in lines:
            start = time.perf_counter()
            output, ids = translate(line)
            target.decode_pieces(output)
            latencies.append((time.perf_counter() - start) * 1e3)
            output_ids += ids
    latencies.sort()
    return {"median_ms": statistics.median(latencies),
            "p95_ms": latencies[int(0.95 * (len(latencies) - 1))],
            "rss": resident, "output_ids_per_line": output_ids / len(latencies)}


def backend(log: str) -> str:
    """What CTranslate2 says it chose, from its verbose start-up lines."""
    found = re.findall(r"- (Selected ISA|Use Intel MKL|SGEMM backend|GEMM_S8 backend|"
                       r"GEMM_S16 backend): (.*)", log)
    return "; ".join(f"{key} {value.strip()}" for key, value in found)


def main() -> int:
    parser = argparse.ArgumentParser()
    for name in ("model", "into", "lines_file"):
        parser.add_argument(name, type=Path)
    parser.add_argument("--passes", type=int, default=5)
    parser.add_argument("--run", action="store_true", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    model, into, lines_file = arguments.model, arguments.into, arguments.lines_file
    folders = {name: converted(model, into, q) for name, q in QUANTIZATIONS.items()}
    if not arguments.run:
        # A fresh process for the timing, so CT2_VERBOSE's report lands on its stderr and the
        # converter's libraries are not in its resident memory.
        environment = dict(os.environ, CT2_VERBOSE="1")
        run = subprocess.run([sys.executable, *sys.argv, "--run"], capture_output=True,
                             text=True, env=environment, check=True)
        report = json.loads(run.stdout)
        report["backend"] = backend(run.stderr)
        print(json.dumps(report))
        return 0
    import ctranslate2
    import sentencepiece

    os.sched_setaffinity(0, {os.sched_getaffinity(0).pop()})
    source = sentencepiece.SentencePieceProcessor(model_file=str(model / "source.spm"))
    target = sentencepiece.SentencePieceProcessor(model_file=str(model / "target.spm"))
    lines = lines_file.read_text(encoding="utf-8").splitlines()
    report = {"version": ctranslate2.__version__, "runs": {}}
    for name, folder in folders.items():
        translator = ctranslate2.Translator(str(folder), device="cpu",
                                            compute_type=QUANTIZATIONS[name], intra_threads=1,
                                            inter_threads=1)
        for beam, search in ((1, "greedy"), (4, "beam4")):
            report["runs"][f"{name}/{search}"] = race(translator, source, target, lines, beam,
                                                      arguments.passes)
        del translator
    print(json.dumps(report))
    return 0


if __name__ == "__main__":
    sys.exit(main())
