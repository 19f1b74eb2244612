#include "mt/Model.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "mt/FloatWeightSource.h"
#include "mt/Kernels.h"
#include "mt/Ops.h"

namespace mt {

Model Model::load(const WeightFile& weights, const ModelConfig& config, Precision precision) {
    FloatWeightSource source(weights, precision);
    return build(source, config);
}

Model Model::build(ModelSource& source, const ModelConfig& config) {
    const int64_t d = config.modelWidth;
    Model model(config,
                config.sharedEmbeddings
                    ? source.embedding({"model.shared.weight", "model.encoder.embed_tokens.weight",
                                        "model.decoder.embed_tokens.weight", "lm_head.weight"},
                                       config.sourceVocabularySize, d)
                    : source.embedding({"model.decoder.embed_tokens.weight", "lm_head.weight"},
                                       config.targetVocabularySize, d));
    model.outputPrescore_ = source.outputPrescore(model.outputProjection_);
    if (!config.sharedEmbeddings) {
        model.sourceEmbedding_ =
            source.embedding({"model.encoder.embed_tokens.weight", "model.shared.weight"},
                             config.sourceVocabularySize, d);
    }
    model.embedScale_ = config.scaleEmbedding ? std::sqrt(static_cast<float>(d)) : 1.0F;
    model.finalLogitsBias_ =
        source.vector("final_logits_bias", {1, config.targetVocabularySize}, true);
    const auto norm = [&](const std::string& name) {
        return Norm{source.vector(name + ".weight", {d}, false),
                    source.vector(name + ".bias", {d}, false)};
    };
    for (int64_t i = 0; i < config.encoderLayers; ++i) {
        const std::string p = "model.encoder.layers." + std::to_string(i) + ".";
        const int64_t ffn = config.encoderFfnWidth;
        model.encoderLayers_.push_back(EncoderLayer{
            .qkv = source.dense(p + "self_attn.", {"q_proj", "k_proj", "v_proj"}, 3 * d, d),
            .output = source.dense(p + "self_attn.out_proj", {}, d, d),
            .ffnIn = source.dense(p + "fc1", {}, ffn, d),
            .ffnOut = source.dense(p + "fc2", {}, d, ffn),
            .attentionNorm = norm(p + "self_attn_layer_norm"),
            .ffnNorm = norm(p + "final_layer_norm")});
    }
    for (int64_t i = 0; i < config.decoderLayers; ++i) {
        const std::string p = "model.decoder.layers." + std::to_string(i) + ".";
        const int64_t ffn = config.decoderFfnWidth;
        model.decoderLayers_.push_back(DecoderLayer{
            .qkv = source.dense(p + "self_attn.", {"q_proj", "k_proj", "v_proj"}, 3 * d, d),
            .output = source.dense(p + "self_attn.out_proj", {}, d, d),
            .crossQuery = source.dense(p + "encoder_attn.q_proj", {}, d, d),
            .crossOutput = source.dense(p + "encoder_attn.out_proj", {}, d, d),
            .ffnIn = source.dense(p + "fc1", {}, ffn, d),
            .ffnOut = source.dense(p + "fc2", {}, d, ffn),
            .crossKeyValue = source.dense(p + "encoder_attn.", {"k_proj", "v_proj"}, 2 * d, d),
            .attentionNorm = norm(p + "self_attn_layer_norm"),
            .crossNorm = norm(p + "encoder_attn_layer_norm"),
            .ffnNorm = norm(p + "final_layer_norm")});
    }
    return model;
}

void Model::useThreads(int threads) {
    workers_ = threads > 1 ? std::make_unique<Workers>(threads) : nullptr;
}

const PackedMatrix& Model::sourceEmbedding() const {
    return sourceEmbedding_ ? *sourceEmbedding_ : outputProjection_;
}

void Model::embed(const PackedMatrix& table, std::span<const int32_t> ids, int64_t firstPosition,
                  float* out) const {
    const auto d = static_cast<int>(config_.modelWidth);
    for (std::size_t t = 0; t < ids.size(); ++t) {
        float* row = out + static_cast<int64_t>(t) * d;
        if (ids[t] < 0 || ids[t] >= table.rows()) {
            throw std::out_of_range("token id " + std::to_string(ids[t]) +
                                    " outside the vocabulary");
        }
        table.readRow(ids[t], row);
        for (int i = 0; i < d; ++i) {
            row[i] *= embedScale_;
        }
        ops::addPosition(row, d, firstPosition + static_cast<int64_t>(t));
    }
}

std::vector<float> Model::encode(std::span<const int32_t> ids) const {
    return std::move(encodeLines({std::vector<int32_t>(ids.begin(), ids.end())}).front());
}

std::vector<std::vector<float>> Model::encodeLines(
    const std::vector<std::vector<int32_t>>& lines) const {
    const auto d = static_cast<std::ptrdiff_t>(config_.modelWidth);
    std::vector<int> lengths;
    std::size_t total = 0;
    for (const auto& ids : lines) {
        lengths.push_back(static_cast<int>(ids.size()));
        total += ids.size();
    }
    // The lines lie end to end, so every projection is one GEMM over all their tokens and no
    // row is padding; only attention looks at one line at a time.
    std::vector<float> x(total * static_cast<std::size_t>(d));
    std::ptrdiff_t row = 0;
    for (const auto& ids : lines) {
        embed(sourceEmbedding(), ids, 0, x.data() + row * d);
        row += static_cast<std::ptrdiff_t>(ids.size());
    }
    for (const EncoderLayer& layer : encoderLayers_) {
        encoderLayer(layer, x, lengths);
    }
    std::vector<std::vector<float>> encoded;
    auto next = x.begin();
    for (const int length : lengths) {
        const auto end = next + length * d;
        encoded.emplace_back(next, end);
        next = end;
    }
    return encoded;
}

void Model::encoderLayer(const EncoderLayer& layer, std::vector<float>& x,
                         std::span<const int> lengths) const {
    const auto d = static_cast<int>(config_.modelWidth);
    const auto tokens = static_cast<int>(x.size() / static_cast<std::size_t>(d));
    std::vector<float> qkv(static_cast<std::size_t>(tokens) * 3 * d);
    runOnTokens(layer.qkv, x.data(), tokens, qkv.data());
    std::vector<float> context(x.size());
    encoderAttention(qkv, lengths, context);
    std::vector<float> y(x.size());
    runOnTokens(layer.output, context.data(), tokens, y.data());
    ops::addAndNormalize(y.data(), x.data(), tokens, d, layer.attentionNorm.gamma.data(),
                         layer.attentionNorm.beta.data());
    std::vector<float> hidden(static_cast<std::size_t>(tokens) * layer.ffnIn.bias.size());
    runOnTokens(layer.ffnIn, y.data(), tokens, hidden.data());
    ops::activate(hidden.data(), static_cast<int64_t>(hidden.size()), config_.activation);
    runOnTokens(layer.ffnOut, hidden.data(), tokens, x.data());
    ops::addAndNormalize(x.data(), y.data(), tokens, d, layer.ffnNorm.gamma.data(),
                         layer.ffnNorm.beta.data());
}

void Model::encoderAttention(std::vector<float>& qkv, std::span<const int> lengths,
                             std::vector<float>& context) const {
    const auto d = static_cast<int>(config_.modelWidth);
    const int heads = static_cast<int>(config_.encoderHeads);
    const int dh = d / heads;
    const float scaling = 1.0F / std::sqrt(static_cast<float>(dh));
    for (std::size_t t = 0; t < qkv.size(); t += static_cast<std::size_t>(3 * d)) {
        std::transform(qkv.begin() + static_cast<std::ptrdiff_t>(t),
                       qkv.begin() + static_cast<std::ptrdiff_t>(t) + d,
                       qkv.begin() + static_cast<std::ptrdiff_t>(t),
                       [scaling](float q) { return q * scaling; });
    }
    const std::ptrdiff_t width = d;
    std::ptrdiff_t first = 0;
    std::vector<float> scores;
    for (const int length : lengths) {
        scores.resize(static_cast<std::size_t>(length) * length);
        for (std::ptrdiff_t h = 0; h < heads; ++h) {
            const float* q = qkv.data() + first * 3 * width + h * dh;
            const float* k = q + width;
            const float* v = q + 2 * width;
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, length, length, dh, 1.0F, q, 3 * d,
                        k, 3 * d, 0.0F, scores.data(), length);
            for (int t = 0; t < length; ++t) {
                ops::softmax(scores.data() + static_cast<std::ptrdiff_t>(t) * length, length);
            }
            cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, length, dh, length, 1.0F,
                        scores.data(), length, v, 3 * d, 0.0F,
                        context.data() + first * width + h * dh, d);
        }
        first += length;
    }
}

DecoderState Model::startDecoding(const std::vector<std::vector<float>>& encoded,
                                  std::vector<int> rowLines, int capacity) const {
    const auto d = static_cast<int>(config_.modelWidth);
    DecoderState state;
    state.rows = static_cast<int>(rowLines.size());
    state.capacity = capacity;
    state.rowLines = std::move(rowLines);
    const std::size_t cacheSize = static_cast<std::size_t>(state.rows) * capacity * d;
    for (const std::vector<float>& line : encoded) {
        state.sourceLengths.push_back(static_cast<int>(line.size()) / d);
    }
    for (const DecoderLayer& layer : decoderLayers_) {
        state.selfKeys.emplace_back(cacheSize);
        state.selfValues.emplace_back(cacheSize);
        auto& keys = state.crossKeys.emplace_back();
        auto& values = state.crossValues.emplace_back();
        for (std::size_t line = 0; line < encoded.size(); ++line) {
            const int length = state.sourceLengths[line];
            std::vector<float> kv(static_cast<std::size_t>(length) * 2 * d);
            runOnTokens(layer.crossKeyValue, encoded[line].data(), length, kv.data());
            auto& k = keys.emplace_back(static_cast<std::size_t>(length) * d);
            auto& v = values.emplace_back(static_cast<std::size_t>(length) * d);
            const std::ptrdiff_t width = d;
            for (std::ptrdiff_t t = 0; t < length; ++t) {
                const auto row = kv.begin() + t * 2 * width;
                std::copy(row, row + width, k.begin() + t * width);
                std::copy(row + width, row + 2 * width, v.begin() + t * width);
            }
        }
    }
    return state;
}

void Model::decode(DecoderState& state, std::span<const int32_t> tokens, int count, float* logits,
                   Logits wanted) const {
    if (state.length + count > state.capacity ||
        tokens.size() != static_cast<std::size_t>(state.rows) * count) {
        throw std::out_of_range("decoder step beyond the state's capacity");
    }
    const auto d = static_cast<int>(config_.modelWidth);
    const int rows = state.rows * count;
    std::vector<float>& x = state.buffers.x;
    x.resize(static_cast<std::size_t>(rows) * d);
    for (int r = 0; r < state.rows; ++r) {
        embed(outputProjection_, tokens.subspan(static_cast<std::size_t>(r) * count, count),
              state.length, x.data() + static_cast<std::ptrdiff_t>(r) * count * d);
    }
    for (int i = 0; i < static_cast<int>(decoderLayers_.size()); ++i) {
        decoderLayer(i, state, x, count);
    }
    if (wanted == Logits::bestOnly && outputShortlist_) {
        outputShortlist_->bestLogits(x.data(), rows, outputProjection_, finalLogitsBias_.data(),
                                     logits);
    } else if (wanted == Logits::bestOnly && outputPrescore_) {
        outputPrescore_->bestLogits(x.data(), rows, outputProjection_, finalLogitsBias_.data(),
                                    config_.padId, logits, workers_.get());
    } else {
        multiplyRows(x.data(), rows, outputProjection_.view(), finalLogitsBias_.data(), logits,
                     activeIsa(), workers_.get());
    }
    state.length += count;
}

void Model::useOutputShortlist(const OutputShortlist::Options& options) {
    outputShortlist_ =
        OutputShortlist::build(outputProjection_, finalLogitsBias_, config_.padId, options);
}

void Model::runPacked(const DenseWeights& dense, const std::vector<float>& x, int rows,
                      std::vector<float>& y) const {
    y.resize(static_cast<std::size_t>(rows) * dense.bias.size());
    multiplyRows(x.data(), rows, dense.weight.view(), dense.bias.data(), y.data(), activeIsa(),
                 workers_.get());
}

void Model::runOnTokens(const DenseWeights& dense, const float* x, int rows, float* y) const {
    const WeightMatrix weights = dense.weight.view();
    if (weights.precision == Precision::f32) {
        ops::multiplyTransposed(x, rows, static_cast<int>(weights.cols),
                                static_cast<const float*>(weights.data),
                                static_cast<int>(weights.rows), dense.bias.data(), y);
    } else {
        multiplyRows(x, rows, weights, dense.bias.data(), y, activeIsa(), workers_.get());
    }
}

void Model::decoderLayer(int index, DecoderState& state, std::vector<float>& x, int count) const {
    const DecoderLayer& layer = decoderLayers_[static_cast<std::size_t>(index)];
    const auto d = static_cast<int>(config_.modelWidth);
    const int rows = state.rows * count;
    std::vector<float>& projected = state.buffers.projected;
    std::vector<float>& context = state.buffers.context;
    std::vector<float>& y = state.buffers.y;
    context.resize(x.size());

    runPacked(layer.qkv, x, rows, projected);
    selfAttention(index, state, projected, count, context);
    runPacked(layer.output, context, rows, y);
    ops::addAndNormalize(y.data(), x.data(), rows, d, layer.attentionNorm.gamma.data(),
                         layer.attentionNorm.beta.data());

    runPacked(layer.crossQuery, y, rows, projected);
    crossAttention(index, state, projected, count, context);
    runPacked(layer.crossOutput, context, rows, x);
    ops::addAndNormalize(x.data(), y.data(), rows, d, layer.crossNorm.gamma.data(),
                         layer.crossNorm.beta.data());

    runPacked(layer.ffnIn, x, rows, projected);
    ops::activate(projected.data(), static_cast<int64_t>(projected.size()), config_.activation);
    runPacked(layer.ffnOut, projected, rows, y);
    ops::addAndNormalize(y.data(), x.data(), rows, d, layer.ffnNorm.gamma.data(),
                         layer.ffnNorm.beta.data());
    x.swap(y);
}

namespace {

// context = softmax(q · keysᵀ) · values for one head over `length` positions; q is pre-scaled.
void attend(const float* q, const float* keys, const float* values, int length, int stride,
            int headWidth, std::vector<float>& scores, float* context) {
    scores.resize(static_cast<std::size_t>(length));
    for (int t = 0; t < length; ++t) {
        const float* k = keys + static_cast<std::ptrdiff_t>(t) * stride;
        float dot = 0;
        for (int i = 0; i < headWidth; ++i) {
            dot += q[i] * k[i];
        }
        scores[static_cast<std::size_t>(t)] = dot;
    }
    ops::softmax(scores.data(), length);
    std::fill(context, context + headWidth, 0.0F);
    for (int t = 0; t < length; ++t) {
        const float* v = values + static_cast<std::ptrdiff_t>(t) * stride;
        const float p = scores[static_cast<std::size_t>(t)];
        for (int i = 0; i < headWidth; ++i) {
            context[i] += p * v[i];
        }
    }
}

}  // namespace

void Model::selfAttention(int index, DecoderState& state, const std::vector<float>& qkv, int count,
                          std::vector<float>& context) const {
    const auto d = static_cast<int>(config_.modelWidth);
    const int heads = static_cast<int>(config_.decoderHeads);
    const int dh = d / heads;
    const float scaling = 1.0F / std::sqrt(static_cast<float>(dh));
    std::vector<float>& keys = state.selfKeys[static_cast<std::size_t>(index)];
    std::vector<float>& values = state.selfValues[static_cast<std::size_t>(index)];
    std::vector<float>& query = state.buffers.query;
    query.resize(static_cast<std::size_t>(dh));
    std::vector<float>& scores = state.buffers.scores;
    for (int r = 0; r < state.rows; ++r) {
        float* rowKeys = keys.data() + static_cast<std::ptrdiff_t>(r) * state.capacity * d;
        float* rowValues = values.data() + static_cast<std::ptrdiff_t>(r) * state.capacity * d;
        for (int j = 0; j < count; ++j) {
            const float* source = qkv.data() + static_cast<std::ptrdiff_t>(r * count + j) * 3 * d;
            const std::ptrdiff_t position = state.length + j;
            const std::ptrdiff_t width = d;
            std::copy(source + width, source + 2 * width, rowKeys + position * width);
            std::copy(source + 2 * width, source + 3 * width, rowValues + position * width);
        }
        for (int j = 0; j < count; ++j) {
            const float* q = qkv.data() + static_cast<std::ptrdiff_t>(r * count + j) * 3 * d;
            float* out = context.data() + static_cast<std::ptrdiff_t>(r * count + j) * d;
            for (std::ptrdiff_t h = 0; h < heads; ++h) {
                for (int i = 0; i < dh; ++i) {
                    query[static_cast<std::size_t>(i)] = q[h * dh + i] * scaling;
                }
                attend(query.data(), rowKeys + h * dh, rowValues + h * dh, state.length + j + 1, d,
                       dh, scores, out + h * dh);
            }
        }
    }
}

void Model::crossAttention(int index, DecoderState& state, std::vector<float>& query, int count,
                           std::vector<float>& context) const {
    const auto d = static_cast<int>(config_.modelWidth);
    const int heads = static_cast<int>(config_.decoderHeads);
    const int dh = d / heads;
    const float scaling = 1.0F / std::sqrt(static_cast<float>(dh));
    for (float& value : query) {
        value *= scaling;
    }
    const auto& keys = state.crossKeys[static_cast<std::size_t>(index)];
    const auto& values = state.crossValues[static_cast<std::size_t>(index)];
    std::vector<float>& scores = state.buffers.scores;
    for (int r = 0; r < state.rows * count; ++r) {
        const auto line =
            static_cast<std::size_t>(state.rowLines[static_cast<std::size_t>(r / count)]);
        for (std::ptrdiff_t h = 0; h < heads; ++h) {
            attend(query.data() + static_cast<std::ptrdiff_t>(r) * d + h * dh,
                   keys[line].data() + h * dh, values[line].data() + h * dh,
                   state.sourceLengths[line], d, dh, scores,
                   context.data() + static_cast<std::ptrdiff_t>(r) * d + h * dh);
        }
    }
}

void Model::selectRows(DecoderState& state, std::span<const int> rows) {
    const std::size_t rowSize =
        state.selfKeys.empty() ? 0 : state.selfKeys.front().size() / std::max(state.rows, 1);
    const std::size_t used = rowSize / static_cast<std::size_t>(std::max(state.capacity, 1)) *
                             static_cast<std::size_t>(state.length);
    const auto gather = [&](std::vector<float>& cache) {
        state.spare.resize(rows.size() * rowSize);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto from = cache.begin() + static_cast<std::ptrdiff_t>(rows[i] * rowSize);
            std::copy(from, from + static_cast<std::ptrdiff_t>(used),
                      state.spare.begin() + static_cast<std::ptrdiff_t>(i * rowSize));
        }
        cache.swap(state.spare);
    };
    for (std::size_t layer = 0; layer < state.selfKeys.size(); ++layer) {
        gather(state.selfKeys[layer]);
        gather(state.selfValues[layer]);
    }
    std::vector<int> lines;
    for (const int row : rows) {
        lines.push_back(state.rowLines[static_cast<std::size_t>(row)]);
    }
    state.rowLines = std::move(lines);
    state.rows = static_cast<int>(rows.size());
}

}  // namespace mt
