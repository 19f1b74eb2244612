#!/usr/bin/env python3
"""How often int8 agrees with fp32 on the next id along the same output, for Tervala's engine and
for CTranslate2. Runs in the benchmark's venv, which has CTranslate2 (as race.py does).

usage: agreement.py RACE_ENGINE MODEL_DIR CONVERTED_DIR LINES_FILE [--lines N]
(prints one JSON report)

The output followed is Tervala's fp32 greedy one, which equals transformers'. After each of its
prefixes (its last id, a </s> forced at the length limit, left out) each side says its best next
id: Tervala's through `RaceEngine --next-ids` (one decoder call over the whole output),
CTranslate2's through a translation with the prefix as its target prefix. A side's agreement is
the share of those next ids its int8 model gives as its fp32 model does.
"""

import argparse
import json
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
import race  # noqa: E402 (the race's sides and CTranslate2's conversion)


def tervala_next_ids(race_engine: Path, model: Path, precision: str,
                     requests: list[dict]) -> list[list[int]]:
    process = subprocess.Popen([str(race_engine), str(model), precision, "1", "1", "--next-ids"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                               encoding="utf-8")
    process.stdout.readline()  # the load's report
    answers = []
    for request in requests:
        process.stdin.write(json.dumps(request, ensure_ascii=False) + "\n")
        process.stdin.flush()
        answers.append(json.loads(process.stdout.readline())["next"])
    process.stdin.close()
    process.wait()
    return answers


def peer_next_pieces(model: Path, folder: Path, compute_type: str, lines: list[str],
                     outputs: list[list[str]]) -> list[list[str]]:
    import ctranslate2
    import sentencepiece

    source = sentencepiece.SentencePieceProcessor(model_file=str(model / "source.spm"))
    translator = ctranslate2.Translator(str(folder), device="cpu", compute_type=compute_type,
                                        intra_threads=1)
    answers = []
    for line, output in zip(lines, outputs):
        tokens = source.encode(line, out_type=str) + ["</s>"]
        next_pieces = []
        for k in range(len(output)):
            result = translator.translate_batch([tokens], target_prefix=[output[:k]], beam_size=1,
                                                max_decoding_length=k + 1)
            hypothesis = result[0].hypotheses[0]
            next_pieces.append(hypothesis[k] if len(hypothesis) > k else "</s>")
        answers.append(next_pieces)
    return answers


def share_equal(a: list[list], b: list[list]) -> float:
    pairs = [(x, y) for row_a, row_b in zip(a, b) for x, y in zip(row_a, row_b)]
    return sum(x == y for x, y in pairs) / max(len(pairs), 1)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("race_engine", type=Path)
    parser.add_argument("model", type=Path)
    parser.add_argument("into", type=Path, help="where CTranslate2's conversions are kept")
    parser.add_argument("lines_file", type=Path)
    parser.add_argument("--lines", type=int, default=20)
    arguments = parser.parse_args()
    lines = arguments.lines_file.read_text(encoding="utf-8").splitlines()[:arguments.lines]
    reference = race.Engine(arguments.race_engine, arguments.model, "fp32", 1, 1)
    outputs = []
    for line in lines:
        reference.translate(line)
        outputs.append(reference.last["ids"][:-1])
    reference.close()
    requests = [{"text": line, "ids": ids} for line, ids in zip(lines, outputs)]
    ours = {precision: [next_ids[:len(ids)] for next_ids, ids in zip(
        tervala_next_ids(arguments.race_engine, arguments.model, precision, requests), outputs)]
        for precision in ("fp32", "int8")}
    vocabulary = json.loads((arguments.model / "vocab.json").read_text(encoding="utf-8"))
    piece_of = {index: piece for piece, index in vocabulary.items()}
    pieces = [[piece_of[i] for i in ids] for ids in outputs]
    peer = {precision: peer_next_pieces(arguments.model,
                                        race.converted(arguments.model, arguments.into, kind),
                                        kind, lines, pieces)
            for precision, kind in race.QUANTIZATIONS.items()}
    json.dump({"lines": len(lines), "next_ids": sum(map(len, outputs)),
               "tervala_fp32_follows_its_output": share_equal(ours["fp32"], outputs),
               "tervala_int8_agrees_with_fp32": share_equal(ours["int8"], ours["fp32"]),
               "ctranslate2_fp32_follows_the_output": share_equal(peer["fp32"], pieces),
               "ctranslate2_int8_agrees_with_fp32": share_equal(peer["int8"], peer["fp32"])},
              sys.stdout, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
