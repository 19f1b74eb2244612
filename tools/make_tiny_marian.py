#!/usr/bin/python3
"""Builds the tiny random Marian models under tests/mt/data/ and their golden outputs.

Each model folder has the Hugging Face Marian layout (config.json, vocab.json, source.spm, target.spm,
tokenizer_config.json, model.safetensors, pytorch_model.bin) plus golden.json from
tests/reference/marian_ref.py. Everything comes from fixed seeds, so a rerun rewrites the same bytes
(the legacy checkpoint, whose storage keys are memory addresses, is rewritten only when its tensors
change).
With --check-transformers the same folders are loaded into transformers' MarianMTModel and
MarianTokenizer, which must agree with the reference.
With --full-size FOLDER it writes instead one random model of Helsinki-NLP/opus-mt-ko-en's
dimensions there, for the engine's benchmarks; it is never committed, and a folder that already holds
it is left alone.
"""

import argparse
import collections
import io
import json
import math
import pathlib
import random
import struct
import sys
import unicodedata

import sentencepiece
import torch

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.dont_write_bytecode = True  # keep the source tree free of __pycache__ folders
sys.path.insert(0, str(ROOT / "tools"))
sys.path.insert(0, str(ROOT / "tests" / "reference"))

import tiny_marian_corpus  # noqa: E402
from marian_ref import MarianRef, decoding_limit  # noqa: E402

DATA = ROOT / "tests" / "mt" / "data"
NUM_BEAMS = 4
MAX_POSITIONS = 256

# Texts whose ids the tokenizer must reproduce: decomposed Hangul, syllables and symbols the
# SentencePiece model does not know, emoji, digits, Latin, odd spacing, and the empty line.
TOKENIZER_TEXTS = [
    "안녕하세요.",
    unicodedata.normalize("NFD", "안녕하세요."),
    "오늘 날씨가 좋네요 😀",
    "2024년 5월 17일 오후 3시 30분",
    "OK, 알겠어요. Thanks!",
    "뷁 똠얌꿍 ₩12,000",
    "  두   칸  띄어  쓰기  ",
    "",
]

# Target pieces whose text the detokenizer must reproduce: special ids anywhere, spaces before marks
# that the clean-up removes, doubled and leading spaces, and nothing but special ids.
DETOKENIZER_PIECES = [
    ["▁The", "▁", "day", "▁", ".", "</s>"],
    ["▁", "▁to", "<unk>", "day", "<pad>", "▁a", "▁", "▁", "t", "</s>"],
    ["I", "▁", ".", "▁", ".", "▁The", "</s>"],
    ["<unk>", "<pad>", "</s>"],
]

CASE_TEXTS = [
    "안녕하세요.",
    "지금 몇 시예요?",
    "오늘은 2024년 5월 17일이에요.",
    "OK, 알겠어요.",
    "뷁 😀",
    "내일 저는 카페에서 친구가 영화를 봐요.",
]
BATCH_TEXTS = [CASE_TEXTS[5], CASE_TEXTS[0], CASE_TEXTS[2]]


class Shape:
    """A transformer's dimensions: width, layers per side, heads, feed-forward width."""

    def __init__(self, width, layers, heads, ffn):
        self.width, self.layers, self.heads, self.ffn = width, layers, heads, ffn


TINY_SHAPE = Shape(width=16, layers=2, heads=2, ffn=32)
# Helsinki-NLP/opus-mt-ko-en's: 65001 ids shared by both sides, pad (and decoder start) last.
FULL_SHAPE = Shape(width=512, layers=6, heads=8, ffn=2048)
FULL_VOCABULARY = 65001


class ModelVariant:
    """One fixture model: its folder, activation, and whether source and target share a vocabulary."""

    def __init__(self, name, activation, shared, seed, dropped_pieces=(), shape=TINY_SHAPE):
        self.name, self.activation, self.shared, self.seed = name, activation, shared, seed
        self.dropped_pieces, self.shape = dropped_pieces, shape


MODELS = [
    # One piece the SentencePiece model makes is left out of vocab.json, as marian-vocab leaves out
    # pieces it never saw: encoding it must give <unk>.
    ModelVariant("tiny", "swish", shared=True, seed=5, dropped_pieces=("늘",)),
    ModelVariant("tiny-relu", "relu", shared=False, seed=3),
]


# ---------------------------------------------------------------- tokenizer


def train_spm(lines, seed, coverage, size=120, exact=True):
    """Without exact, size is only an upper bound: the model keeps the pieces the corpus gives."""
    sentencepiece.set_random_generator_seed(seed)
    model = io.BytesIO()
    # The trainer's options are stored in the model: the tiny models' bytes stay as they were.
    loose = {} if exact else {"hard_vocab_limit": False}
    sentencepiece.SentencePieceTrainer.train(
        sentence_iterator=iter(lines), model_writer=model, model_type="unigram", vocab_size=size,
        character_coverage=coverage, byte_fallback=False, normalization_rule_name="identity", num_threads=1,
        minloglevel=2, **loose)
    return model.getvalue()


def build_vocab(spm_proto, seed, dropped, size=None):
    """Marian's vocabulary: </s> 0, <unk> 1, the pieces in an order unrelated to the SentencePiece ids,
    filler pieces up to size ids when it is given, <pad> last."""
    processor = sentencepiece.SentencePieceProcessor(model_proto=spm_proto)
    pieces = [processor.id_to_piece(i) for i in range(processor.get_piece_size())
              if not (processor.is_control(i) or processor.is_unknown(i))]
    for piece in dropped:
        pieces.remove(piece)
    random.Random(seed).shuffle(pieces)
    vocab = {"</s>": 0, "<unk>": 1}
    for piece in pieces:
        vocab[piece] = len(vocab)
    while size is not None and len(vocab) < size - 1:
        vocab[f"\u2581filler{len(vocab)}"] = len(vocab)
    vocab["<pad>"] = len(vocab)
    return vocab


class Tokenizer:
    """The engine's tokenizer rules: NFC, source pieces through vocab.json, </s> appended; decoding
    drops special ids, joins target pieces and cleans spaces before punctuation as transformers does."""

    SPECIAL = ("</s>", "<unk>", "<pad>")

    def __init__(self, source_spm, target_spm, source_vocab, target_vocab):
        self.source = sentencepiece.SentencePieceProcessor(model_proto=source_spm)
        self.target = sentencepiece.SentencePieceProcessor(model_proto=target_spm)
        self.source_vocab = source_vocab
        self.target_pieces = {i: piece for piece, i in target_vocab.items()}

    def encode(self, text):
        pieces = self.source.encode(unicodedata.normalize("NFC", text), out_type=str)
        return [self.source_vocab.get(piece, self.source_vocab["<unk>"]) for piece in pieces] + [0]

    def target_ids(self, pieces):
        by_piece = {piece: i for i, piece in self.target_pieces.items()}
        return [by_piece[piece] for piece in pieces]

    def decode(self, ids):
        pieces = [self.target_pieces[i] for i in ids if self.target_pieces[i] not in self.SPECIAL]
        text = self.target.decode_pieces(pieces).replace("\u2581", " ").strip()
        for before, after in [(" .", "."), (" ?", "?"), (" !", "!"), (" ,", ","), (" ' ", "'"), (" n't", "n't"),
                              (" 'm", "'m"), (" 's", "'s"), (" 've", "'ve"), (" 're", "'re")]:
            text = text.replace(before, after)
        return text


# ---------------------------------------------------------------- model


def exact_in_all_dtypes(values):
    """Rounds to values that F32, F16 and BF16 all hold exactly (8 significant bits, no F16
    subnormals), so the three weight files carry identical tensors."""
    rounded = values.to(torch.bfloat16).to(torch.float32)
    return torch.where(rounded.abs() < 2.0 ** -14, torch.zeros_like(rounded), rounded)


def random_weights(config, seed, eos_boost, spread=0.2):
    """The weights under transformers' MarianMTModel names, without tied copies or positions.

    The spreads keep outputs varied: with small layer-norm gains the tied embeddings make the
    decoder copy its input token, and with large projections attention turns one-hot and constant.
    eos_boost raises the bias of </s>; spread is the projections' standard deviation."""
    gen = torch.Generator().manual_seed(seed)
    d = config["d_model"]

    def normal(std, *shape, mean=0.0):
        return exact_in_all_dtypes(mean + std * torch.randn(*shape, generator=gen))

    def embedding(rows):
        table = normal(1.0, rows, d)
        table[config["pad_token_id"]] = 0.0
        return table

    weights = collections.OrderedDict()
    weights["final_logits_bias"] = normal(1.0, 1, config["decoder_vocab_size"])
    weights["final_logits_bias"][0, config["eos_token_id"]] += eos_boost
    if config["share_encoder_decoder_embeddings"]:
        weights["model.shared.weight"] = embedding(config["vocab_size"])
    else:
        weights["model.encoder.embed_tokens.weight"] = embedding(config["vocab_size"])
        weights["model.decoder.embed_tokens.weight"] = embedding(config["decoder_vocab_size"])

    def linear(name, rows, cols):
        weights[name + ".weight"] = normal(spread, rows, cols)
        weights[name + ".bias"] = normal(spread, rows)

    def norm(name):
        weights[name + ".weight"] = normal(1.0, d, mean=1.0)
        weights[name + ".bias"] = normal(0.1, d)

    for side in ("encoder", "decoder"):
        attentions = ["self_attn"] + (["encoder_attn"] if side == "decoder" else [])
        for layer in range(config[side + "_layers"]):
            prefix = f"model.{side}.layers.{layer}"
            for attention in attentions:
                for projection in ("k_proj", "v_proj", "q_proj", "out_proj"):
                    linear(f"{prefix}.{attention}.{projection}", d, d)
                norm(f"{prefix}.{attention}_layer_norm")
            linear(prefix + ".fc1", config[side + "_ffn_dim"], d)
            linear(prefix + ".fc2", d, config[side + "_ffn_dim"])
            norm(prefix + ".final_layer_norm")
    return weights


def varied_weights(config, seed, tokenizer):
    """Random weights whose </s> bias is raised just enough that at least two of the golden cases
    end before the length limit while at least two still reach it, and whose pad bias is the median
    of the best other logit over those steps: an engine that let pad through would pick it about
    half the time, and pad holds real mass in the log-softmax that beam scores come from."""
    pad = config["pad_token_id"]
    for step in range(21):
        weights = random_weights(config, seed, eos_boost=0.25 * step)
        reference = MarianRef(config, weights)
        runs = [reference.greedy(reference.encode(tokenizer.encode(text))) for text in CASE_TEXTS]
        limits = [decoding_limit(len(tokenizer.encode(text))) for text in CASE_TEXTS]
        capped = sum(len(ids) == limit for (ids, _), limit in zip(runs, limits))
        if capped >= 2 and len(runs) - capped >= 2:
            best_other = [torch.cat([row[:pad], row[pad + 1:]]).max() for _, rows in runs for row in rows]
            weights["final_logits_bias"][0, pad] = exact_in_all_dtypes(torch.stack(best_other).median())
            return weights
    raise RuntimeError("no </s> bias gives both early and capped outputs; try another seed")


def position_table(rows, dim):
    """transformers' stored sinusoid table, computed in float64 and kept as float32."""
    pos = torch.arange(rows, dtype=torch.float64)[:, None]
    rate = 10000.0 ** (2.0 * torch.arange(dim // 2, dtype=torch.float64) / dim)
    return torch.cat([torch.sin(pos / rate), torch.cos(pos / rate)], dim=1).to(torch.float32)


def full_state_dict(config, weights):
    """The state dict as MarianMTModel.state_dict() orders it, tied names sharing one tensor and the
    sinusoid tables included, as older pytorch_model.bin files have them."""
    shared = config["share_encoder_decoder_embeddings"]
    encoder_embed = weights["model.shared.weight" if shared else "model.encoder.embed_tokens.weight"]
    decoder_embed = weights["model.shared.weight" if shared else "model.decoder.embed_tokens.weight"]
    positions = position_table(config["max_position_embeddings"], config["d_model"])
    state = collections.OrderedDict()
    state["final_logits_bias"] = weights["final_logits_bias"]
    if shared:
        state["model.shared.weight"] = weights["model.shared.weight"]
    for side, embed in (("encoder", encoder_embed), ("decoder", decoder_embed)):
        state[f"model.{side}.embed_tokens.weight"] = embed
        state[f"model.{side}.embed_positions.weight"] = positions.clone()
        for name, value in weights.items():
            if name.startswith(f"model.{side}.layers."):
                state[name] = value
    state["lm_head.weight"] = decoder_embed
    return state


def make_config(variant, source_vocab, target_vocab):
    pad = source_vocab["<pad>"]
    assert pad == target_vocab["<pad>"], "transformers' Marian needs one pad id for both vocabularies"
    return {
        "activation_dropout": 0.0,
        "activation_function": variant.activation,
        "add_bias_logits": False,
        "add_final_layer_norm": False,
        "architectures": ["MarianMTModel"],
        "attention_dropout": 0.0,
        "bad_words_ids": [[pad]],
        "bos_token_id": 0,
        "classif_dropout": 0.0,
        "classifier_dropout": 0.0,
        "d_model": variant.shape.width,
        "decoder_attention_heads": variant.shape.heads,
        "decoder_ffn_dim": variant.shape.ffn,
        "decoder_layerdrop": 0.0,
        "decoder_layers": variant.shape.layers,
        "decoder_start_token_id": pad,
        "decoder_vocab_size": len(target_vocab),
        "dropout": 0.1,
        "encoder_attention_heads": variant.shape.heads,
        "encoder_ffn_dim": variant.shape.ffn,
        "encoder_layerdrop": 0.0,
        "encoder_layers": variant.shape.layers,
        "eos_token_id": 0,
        "extra_pos_embeddings": len(source_vocab),
        "forced_eos_token_id": 0,
        "id2label": {"0": "LABEL_0", "1": "LABEL_1", "2": "LABEL_2"},
        "init_std": 0.02,
        "is_encoder_decoder": True,
        "label2id": {"LABEL_0": 0, "LABEL_1": 1, "LABEL_2": 2},
        "max_length": MAX_POSITIONS,
        "max_position_embeddings": MAX_POSITIONS,
        "model_type": "marian",
        "normalize_before": False,
        "normalize_embedding": False,
        "num_beams": NUM_BEAMS,
        "num_hidden_layers": variant.shape.layers,
        "pad_token_id": pad,
        "scale_embedding": True,
        "share_encoder_decoder_embeddings": variant.shared,
        "static_position_embeddings": True,
        "transformers_version": "4.39.3",
        "use_cache": True,
        "vocab_size": len(source_vocab),
    }


def generation_config(config):
    keys = ("bad_words_ids", "bos_token_id", "decoder_start_token_id", "eos_token_id", "forced_eos_token_id",
            "max_length", "num_beams", "pad_token_id")
    return {key: config[key] for key in keys} | {"transformers_version": "4.39.3"}


# ---------------------------------------------------------------- weight files

SAFETENSORS_DTYPES = {torch.float32: "F32", torch.float16: "F16", torch.bfloat16: "BF16"}


def safetensors_bytes(tensors, dtype):
    """A safetensors file written field by field: u64 little-endian header length, the JSON header
    padded with spaces to a multiple of 8, then the tensors back to back in header order."""
    header, blobs, offset = {"__metadata__": {"format": "pt"}}, [], 0
    for name in sorted(tensors):
        blob = tensors[name].to(dtype).contiguous().view(torch.uint8).numpy().tobytes()
        header[name] = {"dtype": SAFETENSORS_DTYPES[dtype], "shape": list(tensors[name].shape),
                        "data_offsets": [offset, offset + len(blob)]}
        blobs.append(blob)
        offset += len(blob)
    text = json.dumps(header, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 8)
    return struct.pack("<Q", len(text)) + text + b"".join(blobs)


def cast(state, dtype):
    """The state dict in another dtype, tied names still sharing one tensor."""
    converted = {}
    return collections.OrderedDict(
        (name, converted.setdefault(id(value), value.to(dtype))) for name, value in state.items())


def torch_save_bytes(state, legacy):
    buffer = io.BytesIO()
    torch.save(state, buffer, _use_new_zipfile_serialization=not legacy)
    return buffer.getvalue()


def write_legacy_bin(path, state):
    """The legacy format names storages by memory address, so its bytes differ on every run: an
    existing file with the same tensors is left as it is."""
    if path.exists():
        old = torch.load(path)
        if list(old) == list(state) and all(torch.equal(old[name], state[name]) for name in state):
            return
    path.parent.mkdir(exist_ok=True)
    path.write_bytes(torch_save_bytes(state, legacy=True))


# ---------------------------------------------------------------- golden data


def rounded(values):
    return [float(f"{v:.7g}") for v in values.tolist()]


def golden(variant, reference, tokenizer):
    cases = []
    for text in CASE_TEXTS:
        source_ids = tokenizer.encode(text)
        encoder_output = reference.encode(source_ids)
        greedy_ids, step_logits = reference.greedy(encoder_output)
        beam_ids, beam_score = reference.beam(encoder_output, NUM_BEAMS)
        check_cache(reference, encoder_output, greedy_ids, step_logits)
        cases.append({
            "text": text, "source_ids": source_ids,
            "encoder_output": [rounded(row) for row in encoder_output],
            "greedy_ids": greedy_ids, "greedy_step_logits": [rounded(row) for row in step_logits],
            "greedy_text": tokenizer.decode(greedy_ids),
            "beam_ids": beam_ids, "beam_score": float(f"{beam_score:.9g}"), "beam_text": tokenizer.decode(beam_ids),
        })
    return {
        "model": variant.name, "num_beams": NUM_BEAMS, "length_penalty": 1.0,
        "tokenizer": [{"text": text, "ids": tokenizer.encode(text)} for text in TOKENIZER_TEXTS],
        "detokenizer": [{"ids": ids, "text": tokenizer.decode(ids)}
                        for ids in (tokenizer.target_ids(pieces) for pieces in DETOKENIZER_PIECES)],
        "cases": cases, "batch": BATCH_TEXTS,
    }


def check_cache(reference, encoder_output, ids, step_logits):
    """The reference's cached steps must equal one pass over the whole prefix."""
    prefix = [reference.cfg["decoder_start_token_id"]] + ids[:-1]
    full = reference.decode(reference.new_cache(encoder_output), prefix)
    assert torch.allclose(full, torch.stack(step_logits), atol=1e-9), "cached decoder differs from full pass"


# ---------------------------------------------------------------- folders


def write_json(path, value):
    path.write_text(json.dumps(value, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")


def build(variant):
    ko, en = tiny_marian_corpus.korean_lines(), tiny_marian_corpus.english_lines()
    if variant.shared:
        source_spm = target_spm = train_spm(ko + en, variant.seed, coverage=0.98)
        source_vocab = target_vocab = build_vocab(source_spm, variant.seed, variant.dropped_pieces)
    else:
        source_spm, target_spm = train_spm(ko, variant.seed, coverage=0.98), train_spm(en, variant.seed, coverage=1.0)
        source_vocab = build_vocab(source_spm, variant.seed, variant.dropped_pieces)
        target_vocab = build_vocab(target_spm, variant.seed + 1, variant.dropped_pieces)
    config = make_config(variant, source_vocab, target_vocab)
    tokenizer = Tokenizer(source_spm, target_spm, source_vocab, target_vocab)
    weights = varied_weights(config, variant.seed, tokenizer)

    folder = DATA / variant.name
    folder.mkdir(parents=True, exist_ok=True)
    write_json(folder / "config.json", config)
    write_json(folder / "generation_config.json", generation_config(config))
    write_json(folder / "vocab.json", source_vocab)
    tokenizer_config = {"target_lang": "eng", "source_lang": "kor"}
    if not variant.shared:
        write_json(folder / "target_vocab.json", target_vocab)
        tokenizer_config["separate_vocabs"] = True
    write_json(folder / "tokenizer_config.json", tokenizer_config)
    (folder / "source.spm").write_bytes(source_spm)
    (folder / "target.spm").write_bytes(target_spm)
    (folder / "model.safetensors").write_bytes(safetensors_bytes(weights, torch.float32))
    state = full_state_dict(config, weights)
    (folder / "pytorch_model.bin").write_bytes(torch_save_bytes(state, legacy=False))
    if variant.shared:
        for name, dtype in (("tiny-f16", torch.float16), ("tiny-bf16", torch.bfloat16)):
            (DATA / name).mkdir(exist_ok=True)
            (DATA / name / "model.safetensors").write_bytes(safetensors_bytes(weights, dtype))
            (DATA / name / "pytorch_model.bin").write_bytes(torch_save_bytes(cast(state, dtype), legacy=False))
        write_legacy_bin(DATA / "tiny-legacy-bin" / "pytorch_model.bin", state)

    reference = MarianRef(config, weights)
    write_json(folder / "golden.json", golden(variant, reference, tokenizer))
    return folder


def build_full_size(folder):
    """A random model of Helsinki-NLP/opus-mt-ko-en's dimensions, for benchmarks only: its weights read
    as many bytes per step as the real model's. Random weights make no sentence, so </s> is banned
    through its bias and every line runs to the length limit, on any engine alike. The SentencePiece
    model keeps every piece the fixture corpus gives (a Korean line splits into about one id per
    syllable); filler pieces bring the ids to the real count."""
    variant = ModelVariant(folder.name, "swish", shared=True, seed=11, shape=FULL_SHAPE)
    if (folder / "model.safetensors").exists():
        return folder
    lines = tiny_marian_corpus.korean_lines() + tiny_marian_corpus.english_lines()
    spm = train_spm(lines, variant.seed, coverage=1.0, size=4000, exact=False)
    vocab = build_vocab(spm, variant.seed, (), size=FULL_VOCABULARY)
    config = make_config(variant, vocab, vocab)
    weights = random_weights(config, variant.seed, eos_boost=0.0, spread=0.02)
    weights["final_logits_bias"][0, config["eos_token_id"]] = -1e4
    folder.mkdir(parents=True, exist_ok=True)
    write_json(folder / "config.json", config)
    write_json(folder / "generation_config.json", generation_config(config))
    write_json(folder / "vocab.json", vocab)
    write_json(folder / "tokenizer_config.json", {"target_lang": "eng", "source_lang": "kor"})
    (folder / "source.spm").write_bytes(spm)
    (folder / "target.spm").write_bytes(spm)
    # Written last and renamed into place, so an interrupted run is redone rather than trusted.
    partial = folder / "model.safetensors.partial"
    partial.write_bytes(safetensors_bytes(weights, torch.float32))
    partial.rename(folder / "model.safetensors")
    return folder


# ---------------------------------------------------------------- cross-check


def check_transformers(folder):
    """Loads folder into transformers' MarianTokenizer and MarianMTModel (from each weight file) and
    checks that they reproduce golden.json; raises AssertionError on the first difference."""
    import transformers

    data = json.loads((folder / "golden.json").read_text(encoding="utf-8"))
    tokenizer = transformers.MarianTokenizer.from_pretrained(folder)
    for entry in data["tokenizer"]:
        # The fixture's SentencePiece models do not normalise, so NFC is the engine's step, not theirs.
        ids = tokenizer(unicodedata.normalize("NFC", entry["text"])).input_ids
        assert ids == entry["ids"], f"{folder.name}: tokenizer gives {ids} for {entry['text']!r}"
    for entry in data["detokenizer"]:
        text = tokenizer.decode(entry["ids"], skip_special_tokens=True)
        assert text == entry["text"], f"{folder.name}: decode gives {text!r} for {entry['ids']}"
    models = [transformers.MarianMTModel.from_pretrained(folder, use_safetensors=True),
              transformers.MarianMTModel.from_pretrained(folder, use_safetensors=False)]
    if (folder.parent / (folder.name + "-legacy-bin")).is_dir():
        legacy = torch.load(folder.parent / (folder.name + "-legacy-bin") / "pytorch_model.bin")
        assert all(torch.equal(value, models[0].state_dict()[name]) for name, value in legacy.items()
                   if "embed_positions" not in name), "legacy pytorch_model.bin differs"
    for model in models:
        model.eval()
        with torch.no_grad():
            for case in data["cases"]:
                check_case(folder.name, model, tokenizer, case, data["num_beams"])
            check_batch(folder.name, model, tokenizer, data)
    return transformers.__version__


def generate(model, inputs, limit, num_beams):
    return model.generate(**inputs, num_beams=num_beams, do_sample=False, length_penalty=1.0, early_stopping=False,
                          max_length=limit + 1, output_scores=True, return_dict_in_generate=True)


def check_case(name, model, tokenizer, case, num_beams):
    source = torch.tensor([case["source_ids"]])
    encoder_output = model.get_encoder()(source).last_hidden_state[0]
    assert torch.allclose(encoder_output, torch.tensor(case["encoder_output"]), atol=1e-4), \
        f"{name}: encoder output differs for {case['text']!r}"
    prefix = torch.tensor([[model.config.decoder_start_token_id] + case["greedy_ids"][:-1]])
    logits = model(input_ids=source, decoder_input_ids=prefix).logits[0]
    assert torch.allclose(logits, torch.tensor(case["greedy_step_logits"]), atol=1e-4), \
        f"{name}: logits differ for {case['text']!r}"
    limit = decoding_limit(len(case["source_ids"]))
    greedy = generate(model, {"input_ids": source}, limit, 1).sequences[0, 1:].tolist()
    assert greedy == case["greedy_ids"], f"{name}: greedy {greedy} for {case['text']!r}"
    beam = generate(model, {"input_ids": source}, limit, num_beams)
    beam_ids = beam.sequences[0, 1:].tolist()
    assert beam_ids == case["beam_ids"], f"{name}: beam {beam_ids} for {case['text']!r}"
    assert math.isclose(beam.sequences_scores[0].item(), case["beam_score"], abs_tol=1e-5), \
        f"{name}: beam score {beam.sequences_scores[0].item()} for {case['text']!r}"
    for ids, text in ((case["greedy_ids"], case["greedy_text"]), (case["beam_ids"], case["beam_text"])):
        assert tokenizer.decode(ids, skip_special_tokens=True) == text, f"{name}: decode differs for {ids}"


def check_batch(name, model, tokenizer, data):
    """The batch lines, padded and translated together, come out as each line does alone. generate()
    has one length limit for the whole batch, so a line that alone reached its own limit is compared
    up to its forced </s>."""
    by_text = {case["text"]: case for case in data["cases"]}
    inputs = tokenizer(data["batch"], return_tensors="pt", padding=True)
    limit = max(decoding_limit(len(by_text[text]["source_ids"])) for text in data["batch"])
    output = generate(model, inputs, limit, 1).sequences[:, 1:].tolist()
    for text, ids in zip(data["batch"], output):
        expected = by_text[text]["greedy_ids"]
        if len(expected) == decoding_limit(len(by_text[text]["source_ids"])):
            expected = expected[:-1]
        assert ids[:len(expected)] == expected, f"{name}: batched greedy {ids} for {text!r}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check-transformers", action="store_true",
                        help="also load each folder into transformers' MarianMTModel and compare")
    parser.add_argument("--full-size", type=pathlib.Path, metavar="FOLDER",
                        help="write only the random model of the real model's dimensions, into FOLDER")
    args = parser.parse_args()
    torch.set_num_threads(1)
    if args.full_size:
        print(f"wrote {build_full_size(args.full_size)}")
        return
    for variant in MODELS:
        folder = build(variant)
        print(f"wrote {folder.relative_to(ROOT)}")
        if args.check_transformers:
            version = check_transformers(folder)
            print(f"{folder.name}: transformers {version} agrees with the reference")


if __name__ == "__main__":
    main()
