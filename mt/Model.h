#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "mt/DecoderState.h"
#include "mt/DenseWeights.h"
#include "mt/ModelConfig.h"
#include "mt/OutputPrescore.h"
#include "mt/OutputShortlist.h"
#include "mt/PackedMatrix.h"
#include "mt/Precision.h"
#include "mt/Workers.h"

namespace mt {

class ModelSource;
class WeightFile;

// The Marian transformer of Hugging Face's MarianMTModel: post-norm layers, embeddings scaled by
// sqrt(d_model), sinusoidal positions computed rather than stored, and an output layer tied to
// the target embeddings plus final_logits_bias. Every weight is packed in the chosen precision,
// the output layer doubling as the target embedding table. The decoder runs on the
// row-streaming kernels; the encoder's many rows run on OpenBLAS with fp32 weights and on the
// kernels with fp16 and int8 ones, whose memory is the point of choosing them.
class Model {
public:
    // Throws ModelError naming the tensor that is missing or of the wrong shape.
    static Model load(const WeightFile& weights, const ModelConfig& config, Precision precision);
    // The same from any source of weights (converted ones read back, say).
    static Model build(ModelSource& source, const ModelConfig& config);

    // Shares each large product among this many threads (the caller's included) from now on.
    void useThreads(int threads);
    int threads() const { return workers_ ? workers_->threads() : 1; }

    const ModelConfig& config() const { return config_; }
    int vocabularySize() const { return static_cast<int>(config_.targetVocabularySize); }

    // The last encoder layer's states, [ids.size()][d_model].
    std::vector<float> encode(std::span<const int32_t> ids) const;
    // The lines of one request encoded together, each as encode() gives it alone.
    std::vector<std::vector<float>> encodeLines(
        const std::vector<std::vector<int32_t>>& lines) const;

    // A state for rows decoding the given encoded lines; rowLines[r] is the line of row r.
    DecoderState startDecoding(const std::vector<std::vector<float>>& encoded,
                               std::vector<int> rowLines, int capacity) const;

    // What a caller reads of the logits: all of them (scores over the vocabulary), or only which
    // id is best in each row, where the output prescore or shortlist may leave the others lowest().
    enum class Logits { all, bestOnly };

    // Feeds `count` tokens per row (tokens is [rows][count]) at the positions after the state's
    // length and writes the raw logits of every fed position, [rows][count][vocabulary].
    void decode(DecoderState& state, std::span<const int32_t> tokens, int count, float* logits,
                Logits wanted = Logits::all) const;

    // Reads only a shortlist of the output layer where the caller wants the best ids alone.
    void useOutputShortlist(const OutputShortlist::Options& options);
    const std::optional<OutputShortlist>& outputShortlist() const { return outputShortlist_; }
    // Greedy search over fp32 or fp16 weights reads the int8 estimate of the output layer and
    // only the few rows it cannot rule out (on unless switched off here; see OutputPrescore).
    void dropOutputPrescore() { outputPrescore_.reset(); }
    const std::optional<OutputPrescore>& outputPrescore() const { return outputPrescore_; }

    // Keeps the given rows, in this order, repeats allowed (a beam's parents).
    static void selectRows(DecoderState& state, std::span<const int> rows);

private:
    struct Norm {
        std::vector<float> gamma;
        std::vector<float> beta;
    };
    struct EncoderLayer {
        DenseWeights qkv, output, ffnIn, ffnOut;
        Norm attentionNorm, ffnNorm;
    };
    struct DecoderLayer {
        DenseWeights qkv, output, crossQuery, crossOutput, ffnIn, ffnOut, crossKeyValue;
        Norm attentionNorm, crossNorm, ffnNorm;
    };

    Model(const ModelConfig& config, PackedMatrix outputProjection)
        : config_(config), outputProjection_(std::move(outputProjection)) {}

    const PackedMatrix& sourceEmbedding() const;
    // Scaled embeddings plus positions from firstPosition on, [ids.size()][d_model].
    void embed(const PackedMatrix& table, std::span<const int32_t> ids, int64_t firstPosition,
               float* out) const;
    // x holds the lines end to end, lengths[i] tokens each.
    void encoderLayer(const EncoderLayer& layer, std::vector<float>& x,
                      std::span<const int> lengths) const;
    // Scales the queries and writes each line's attention over its own tokens only.
    void encoderAttention(std::vector<float>& qkv, std::span<const int> lengths,
                          std::vector<float>& context) const;
    void decoderLayer(int index, DecoderState& state, std::vector<float>& x, int count) const;
    void selfAttention(int index, DecoderState& state, const std::vector<float>& qkv, int count,
                       std::vector<float>& context) const;
    void crossAttention(int index, DecoderState& state, std::vector<float>& query, int count,
                        std::vector<float>& context) const;
    void runPacked(const DenseWeights& dense, const std::vector<float>& x, int rows,
                   std::vector<float>& y) const;
    // y = x·Wᵀ + bias over the many rows of a source's tokens, x [rows][in], y [rows][out].
    void runOnTokens(const DenseWeights& dense, const float* x, int rows, float* y) const;

    ModelConfig config_;
    float embedScale_ = 1.0F;
    PackedMatrix outputProjection_;                // also the target embeddings
    std::optional<PackedMatrix> sourceEmbedding_;  // empty when shared with the target's
    std::vector<float> finalLogitsBias_;
    std::optional<OutputShortlist> outputShortlist_;
    std::optional<OutputPrescore> outputPrescore_;  // none with int8 weights
    std::vector<EncoderLayer> encoderLayers_;
    std::vector<DecoderLayer> decoderLayers_;
    std::unique_ptr<Workers> workers_;  // none: every product on the caller's thread
};

}  // namespace mt
