#!/usr/bin/env python3
"""Fills the expected English of tests/mt/data/everyday-ko.tsv with transformers' output.

Usage: make_expected_english.py MODEL_FOLDER [--beam] [--tsv PATH] [--output PATH]

MODEL_FOLDER is a Marian model in the Hugging Face layout (a downloaded snapshot). Each Korean line
(first column) is translated alone with the engine's decoding settings: at most
min(256, 2 * source ids + 10) output tokens with </s> forced at the limit, pad banned, greedy; with
--beam also beam 4 with length_penalty 1.0 and early_stopping False. The file is rewritten as
Korean<TAB>greedy[<TAB>beam 4]. Needs torch, sentencepiece and transformers (see
tests/mt/data/README.md).
"""

import argparse
import pathlib
import sys

import torch
import transformers

ROOT = pathlib.Path(__file__).resolve().parent.parent
BEAM = 4


def output_limit(source_len):
    return min(256, 2 * source_len + 10)


def translate(model, tokenizer, line, num_beams):
    inputs = tokenizer([line], return_tensors="pt")
    limit = output_limit(inputs.input_ids.shape[1])
    # Every setting is given, so the model's own generation_config (num_beams 6, max_length 512,
    # perhaps renormalize_logits) does not leak in.
    output = model.generate(**inputs, do_sample=False, num_beams=num_beams, length_penalty=1.0,
                            early_stopping=False, max_length=limit + 1, min_length=0,
                            forced_eos_token_id=model.config.eos_token_id,
                            bad_words_ids=[[model.config.pad_token_id]], renormalize_logits=False,
                            no_repeat_ngram_size=0, repetition_penalty=1.0, num_return_sequences=1)
    return tokenizer.decode(output[0], skip_special_tokens=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("model", type=pathlib.Path, help="folder with config.json, vocab.json, *.spm, weights")
    parser.add_argument("--beam", action="store_true", help=f"add a third column with beam {BEAM}")
    parser.add_argument("--tsv", type=pathlib.Path, default=ROOT / "tests" / "mt" / "data" / "everyday-ko.tsv")
    parser.add_argument("--output", type=pathlib.Path, help="where to write (default: rewrite --tsv)")
    args = parser.parse_args()

    torch.set_num_threads(1)
    tokenizer = transformers.MarianTokenizer.from_pretrained(args.model)
    model = transformers.MarianMTModel.from_pretrained(args.model).eval()
    lines = [row.split("\t")[0] for row in args.tsv.read_text(encoding="utf-8").splitlines() if row.strip()]
    rows = []
    with torch.no_grad():
        for line in lines:
            columns = [line, translate(model, tokenizer, line, 1)]
            if args.beam:
                columns.append(translate(model, tokenizer, line, BEAM))
            if any("\t" in column or "\n" in column for column in columns[1:]):
                sys.exit(f"a translation of {line!r} holds a tab or a newline; the table cannot hold it")
            rows.append("\t".join(columns))
    (args.output or args.tsv).write_text("\n".join(rows) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
