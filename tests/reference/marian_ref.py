"""A small reference forward pass and search for Marian models in the Hugging Face layout.

It follows transformers' MarianMTModel (post-norm layers, scaled embeddings, sinusoidal positions with
sin in the first half and cos in the second, decoder starting from the pad id, logits over the tied
embeddings plus final_logits_bias) and its generate() rules for greedy and beam search. It runs in
float64 so that its numbers can serve as golden data for a float32 engine.
"""

import math

import torch

NEG_INF = float("-inf")


def sinusoids(positions, dim):
    """Rows for the given positions: sin(pos / 10000^(2i/dim)) in the first half, cos in the second."""
    pos = torch.as_tensor(positions, dtype=torch.float64)[:, None]
    rate = 10000.0 ** (2.0 * torch.arange(dim // 2, dtype=torch.float64) / dim)
    return torch.cat([torch.sin(pos / rate), torch.cos(pos / rate)], dim=1)


def decoding_limit(source_len):
    """Most output tokens for a source of source_len ids (with its </s>); the last is forced to </s>."""
    return min(256, 2 * source_len + 10)


class MarianRef:
    def __init__(self, config, tensors):
        self.cfg = config
        self.t = {name: value.to(torch.float64) for name, value in tensors.items()}
        shared = self.t.get("model.shared.weight")
        self.src_embed = self.t.get("model.encoder.embed_tokens.weight", shared)
        self.tgt_embed = self.t.get("model.decoder.embed_tokens.weight", shared)
        self.lm_head = self.t.get("lm_head.weight", self.tgt_embed)
        self.scale = math.sqrt(config["d_model"]) if config["scale_embedding"] else 1.0
        self.act = {"swish": torch.nn.functional.silu, "silu": torch.nn.functional.silu,
                    "relu": torch.relu, "gelu": torch.nn.functional.gelu}[config["activation_function"]]
        self.pad = config["pad_token_id"]
        self.eos = config["eos_token_id"]

    def _linear(self, name, x):
        return x @ self.t[name + ".weight"].T + self.t[name + ".bias"]

    def _norm(self, name, x):
        return torch.nn.functional.layer_norm(x, x.shape[-1:], self.t[name + ".weight"], self.t[name + ".bias"],
                                              1e-5)

    def _heads(self, x, heads):
        return x.reshape(x.shape[0], heads, -1).transpose(0, 1)

    def _attention(self, name, heads, x, keys, values, causal_offset=None):
        """Attention of rows x over precomputed keys/values [heads][T][dh]; causal_offset is x's first
        position when each row may see only the keys up to its own position."""
        q = self._heads(self._linear(name + ".q_proj", x), heads) * (keys.shape[-1] ** -0.5)
        scores = q @ keys.transpose(1, 2)
        if causal_offset is not None:
            rows = torch.arange(x.shape[0])[:, None] + causal_offset
            scores = scores.masked_fill(torch.arange(keys.shape[1])[None, :] > rows, NEG_INF)
        mixed = torch.softmax(scores, dim=-1) @ values
        return self._linear(name + ".out_proj", mixed.transpose(0, 1).reshape(x.shape[0], -1))

    def _keys_values(self, name, heads, x):
        return (self._heads(self._linear(name + ".k_proj", x), heads),
                self._heads(self._linear(name + ".v_proj", x), heads))

    def _feed_forward(self, name, x):
        return self._norm(name + ".final_layer_norm",
                          x + self._linear(name + ".fc2", self.act(self._linear(name + ".fc1", x))))

    def encode(self, ids):
        """The last encoder layer's output, one row per source id."""
        heads = self.cfg["encoder_attention_heads"]
        x = self.src_embed[ids] * self.scale + sinusoids(range(len(ids)), self.cfg["d_model"])
        for layer in range(self.cfg["encoder_layers"]):
            name = f"model.encoder.layers.{layer}"
            k, v = self._keys_values(name + ".self_attn", heads, x)
            x = self._norm(name + ".self_attn_layer_norm", x + self._attention(name + ".self_attn", heads, x, k, v))
            x = self._feed_forward(name, x)
        return x

    def new_cache(self, encoder_output):
        """Per decoder layer: self-attention keys/values so far, and the cross-attention ones (made once)."""
        heads = self.cfg["decoder_attention_heads"]
        return [{"self": None, "cross": self._keys_values(f"model.decoder.layers.{layer}.encoder_attn", heads,
                                                          encoder_output)}
                for layer in range(self.cfg["decoder_layers"])]

    def decode(self, cache, ids):
        """Runs the decoder over ids that follow the cached prefix; returns one row of logits per id."""
        heads = self.cfg["decoder_attention_heads"]
        past = 0 if cache[0]["self"] is None else cache[0]["self"][0].shape[1]
        x = self.tgt_embed[ids] * self.scale + sinusoids(range(past, past + len(ids)), self.cfg["d_model"])
        for layer, entry in enumerate(cache):
            name = f"model.decoder.layers.{layer}"
            k, v = self._keys_values(name + ".self_attn", heads, x)
            if entry["self"] is not None:
                k, v = torch.cat([entry["self"][0], k], dim=1), torch.cat([entry["self"][1], v], dim=1)
            entry["self"] = (k, v)
            x = self._norm(name + ".self_attn_layer_norm",
                           x + self._attention(name + ".self_attn", heads, x, k, v, causal_offset=past))
            x = self._norm(name + ".encoder_attn_layer_norm",
                           x + self._attention(name + ".encoder_attn", heads, x, *entry["cross"]))
            x = self._feed_forward(name, x)
        return x @ self.lm_head.T + self.t["final_logits_bias"][0]

    def _mask(self, scores, prefix_len, limit):
        """generate()'s processors: pad banned, and only </s> (scored 0) once prefix_len reaches limit."""
        scores = scores.clone()
        scores[..., self.pad] = NEG_INF
        if prefix_len == limit:
            scores[...] = NEG_INF
            scores[..., self.eos] = 0.0
        return scores

    def greedy(self, encoder_output):
        """Returns the output ids (ending in </s>) and the raw logits of every step."""
        limit = decoding_limit(encoder_output.shape[0])
        cache, token, ids, step_logits = self.new_cache(encoder_output), self.cfg["decoder_start_token_id"], [], []
        while len(ids) < limit:
            logits = self.decode(cache, [token])[0]
            step_logits.append(logits)
            token = int(torch.argmax(self._mask(logits, len(ids) + 1, limit)))
            ids.append(token)
            if token == self.eos:
                break
        return ids, step_logits

    def beam(self, encoder_output, num_beams, length_penalty=1.0):
        """Beam search as transformers 4.39's generate() does it with early_stopping=False.

        Returns the best hypothesis' output ids (ending in </s>) and its score: the sum of the
        log-softmax of each step (over the whole vocabulary, before pad is banned; a forced </s>
        adds 0) divided by (output length with the </s>) ** length_penalty."""
        limit = decoding_limit(encoder_output.shape[0])
        vocab = self.lm_head.shape[0]
        start = self.cfg["decoder_start_token_id"]
        caches = [self.new_cache(encoder_output) for _ in range(num_beams)]
        prefixes = [[start] for _ in range(num_beams)]
        beam_scores = torch.tensor([0.0] + [-1e9] * (num_beams - 1), dtype=torch.float64)
        finished = Hypotheses(num_beams, length_penalty)
        while True:
            logits = torch.stack([self.decode(cache, [prefix[-1]])[0] for cache, prefix in zip(caches, prefixes)])
            scores = self._mask(torch.log_softmax(logits, dim=-1), len(prefixes[0]), limit)
            scores = (scores + beam_scores[:, None]).reshape(-1)
            top_scores, top_ids = torch.topk(scores, 2 * num_beams, sorted=True)
            next_beams = []
            for rank, (score, flat) in enumerate(zip(top_scores.tolist(), top_ids.tolist())):
                beam, token = divmod(flat, vocab)
                if token == self.eos:
                    if rank < num_beams:
                        finished.add(prefixes[beam][1:], score, len(prefixes[beam]))
                else:
                    next_beams.append((score, beam, token))
                if len(next_beams) == num_beams:
                    break
            done = finished.is_done(top_scores.max().item(), len(prefixes[0]))
            caches = [clone_cache(caches[beam]) for _, beam, _ in next_beams]
            prefixes = [prefixes[beam] + [token] for _, beam, token in next_beams]
            beam_scores = torch.tensor([score for score, _, _ in next_beams], dtype=torch.float64)
            if done or len(prefixes[0]) >= limit + 1:
                break
        if not done:
            for prefix, score in zip(prefixes, beam_scores.tolist()):
                finished.add(prefix[1:], score, len(prefix) - 1, ends_in_eos=False)
        score, ids = max(finished.beams, key=lambda entry: entry[0])
        return ids, score


def clone_cache(cache):
    return [{"self": entry["self"], "cross": entry["cross"]} for entry in cache]


class Hypotheses:
    """transformers' BeamHypotheses: the num_beams best finished hypotheses by length-normalised score."""

    def __init__(self, num_beams, length_penalty):
        self.num_beams, self.length_penalty = num_beams, length_penalty
        self.beams, self.worst = [], 1e9

    def add(self, tokens, sum_logprobs, length, ends_in_eos=True):
        score = sum_logprobs / (length ** self.length_penalty)
        if len(self.beams) < self.num_beams or score > self.worst:
            self.beams.append((score, tokens + [0] if ends_in_eos else tokens))
            if len(self.beams) > self.num_beams:
                ranked = sorted(range(len(self.beams)), key=lambda i: self.beams[i][0])
                self.worst = self.beams[ranked[1]][0]
                del self.beams[ranked[0]]
            else:
                self.worst = min(score, self.worst)

    def is_done(self, best_sum_logprobs, generated_len):
        if len(self.beams) < self.num_beams:
            return False
        return self.worst >= best_sum_logprobs / (generated_len ** self.length_penalty)
