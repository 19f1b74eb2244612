#include "mt/Search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "mt/Kernels.h"
#include "mt/LoopGuard.h"
#include "mt/Model.h"

namespace mt {

namespace {

constexpr float banned = -std::numeric_limits<float>::infinity();

struct Lines {
    std::vector<std::vector<float>> encoded;
    std::vector<int> limits;
    int capacity = 0;
};

Lines encodeLines(const Model& model, const std::vector<std::vector<int32_t>>& sources) {
    Lines lines{.encoded = model.encodeLines(sources)};
    for (const auto& source : sources) {
        lines.limits.push_back(maxOutputLength(static_cast<int>(source.size())));
        lines.capacity = std::max(lines.capacity, lines.limits.back());
    }
    return lines;
}

int bestAllowed(const float* logits, int size, int padId) {
    std::array<kernels::ScoredId, 1> best{};
    scanLogits(std::span(logits, static_cast<std::size_t>(size)), padId, best, false);
    return best.front().id;
}

std::vector<Hypothesis> greedy(const Model& model, const Lines& lines, bool loopGuard) {
    const ModelConfig& config = model.config();
    const int vocabulary = model.vocabularySize();
    std::vector<int> rows(lines.encoded.size());
    std::iota(rows.begin(), rows.end(), 0);
    DecoderState state = model.startDecoding(lines.encoded, rows, lines.capacity);
    std::vector<int32_t> tokens(rows.size(), config.decoderStartId);
    std::vector<Hypothesis> results(rows.size());
    std::vector<float> logits;
    while (state.rows > 0) {
        logits.resize(static_cast<std::size_t>(state.rows) * vocabulary);
        model.decode(state, tokens, 1, logits.data());
        std::vector<int> kept;
        tokens.clear();
        for (int r = 0; r < state.rows; ++r) {
            const auto line = static_cast<std::size_t>(state.rowLines[static_cast<std::size_t>(r)]);
            std::vector<int32_t>& ids = results[line].ids;
            const bool forcedEnd = static_cast<int>(ids.size()) + 1 >= lines.limits[line] ||
                                   (loopGuard && repeatsInALoop(ids));
            const int32_t token =
                forcedEnd ? config.eosId
                          : bestAllowed(logits.data() + static_cast<std::ptrdiff_t>(r) * vocabulary,
                                        vocabulary, config.padId);
            ids.push_back(token);
            if (token != config.eosId) {
                kept.push_back(r);
                tokens.push_back(token);
            }
        }
        if (static_cast<int>(kept.size()) != state.rows) {
            Model::selectRows(state, kept);
        }
    }
    return results;
}

// A line's finished hypotheses, as Hugging Face's BeamHypotheses keeps them.
class Finished {
public:
    explicit Finished(int beams) : beams_(beams) {}

    void add(std::vector<int32_t> ids, float score) {
        if (static_cast<int>(kept_.size()) < beams_ || score > worst_) {
            kept_.push_back({std::move(ids), score});
            if (static_cast<int>(kept_.size()) > beams_) {
                const auto worst = std::min_element(kept_.begin(), kept_.end(), byScore);
                kept_.erase(worst);
                worst_ = std::min_element(kept_.begin(), kept_.end(), byScore)->score;
            } else {
                worst_ = std::min(score, worst_);
            }
        }
    }

    // With early_stopping=False: done when no live hypothesis can beat the worst kept one.
    bool done(float bestLiveScore, float lengthNorm) const {
        return static_cast<int>(kept_.size()) >= beams_ && worst_ >= bestLiveScore / lengthNorm;
    }

    Hypothesis best() const {
        return kept_.empty() ? Hypothesis{}
                             : *std::max_element(kept_.begin(), kept_.end(), byScore);
    }

private:
    static bool byScore(const Hypothesis& a, const Hypothesis& b) { return a.score < b.score; }

    int beams_;
    float worst_ = 1e9F;
    std::vector<Hypothesis> kept_;
};

struct Candidate {
    float score;
    int row;
    int32_t token;
};

// How one row's logits become candidate scores: log-softmax, the decoding rules, and the beam's
// score so far.
struct RowScoring {
    const float* logits;
    int size;
    int padId;
    int eosId;
    bool forcedEnd;
    float beamScore;
};

// Adds one row's best `count` candidates to `best`, highest score first, ties in id order: one
// vectorised pass over the vocabulary gives the best logits and log-softmax's normaliser, which
// is the same for the whole row. A row forced to end offers </s> at no cost, and out-of-reach
// fillers (the lowest ids) so that every row offers as many candidates as any other.
void addBestOfRow(const RowScoring& row, int rowIndex, int count, std::vector<Candidate>& best) {
    if (row.forcedEnd) {
        const std::size_t end = best.size() + static_cast<std::size_t>(count);
        best.push_back({row.beamScore, rowIndex, row.eosId});
        for (int id = 0; best.size() < end && id < row.size; ++id) {
            if (id != row.eosId) {
                best.push_back({banned, rowIndex, id});
            }
        }
        return;
    }
    thread_local std::vector<kernels::ScoredId> kept;
    kept.resize(static_cast<std::size_t>(count));
    const kernels::LogitSummary summary = scanLogits(
        std::span(row.logits, static_cast<std::size_t>(row.size)), row.padId, kept, true);
    for (const kernels::ScoredId& candidate : kept) {
        const float logProbability = candidate.logit - summary.largest - summary.logSum;
        best.push_back({logProbability + row.beamScore, rowIndex, candidate.id});
    }
}

// The best `count` candidates of one line's rows, best first; ties keep row and id order.
std::vector<Candidate> bestCandidates(const std::vector<RowScoring>& rows, int firstRow,
                                      int count) {
    std::vector<Candidate> all;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        addBestOfRow(rows[r], firstRow + static_cast<int>(r), count, all);
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    all.resize(static_cast<std::size_t>(count));
    return all;
}

std::vector<Hypothesis> beam(const Model& model, const Lines& lines, const SearchOptions& options) {
    const ModelConfig& config = model.config();
    const int vocabulary = model.vocabularySize();
    const int beams = options.beamSize;
    const auto lineCount = static_cast<int>(lines.encoded.size());
    std::vector<int> rowLines;
    for (int line = 0; line < lineCount; ++line) {
        rowLines.insert(rowLines.end(), static_cast<std::size_t>(beams), line);
    }
    DecoderState state = model.startDecoding(lines.encoded, rowLines, lines.capacity);
    // Only the first beam of each line is live at first: the others start out of reach.
    std::vector<float> beamScores(rowLines.size(), -1e9F);
    for (std::size_t r = 0; r < rowLines.size(); r += static_cast<std::size_t>(beams)) {
        beamScores[r] = 0;
    }
    std::vector<std::vector<int32_t>> histories(rowLines.size());
    std::vector<int32_t> tokens(rowLines.size(), config.decoderStartId);
    std::vector<Finished> finished(static_cast<std::size_t>(lineCount), Finished(beams));
    std::vector<float> scores;
    for (int step = 0; state.rows > 0; ++step) {
        scores.resize(static_cast<std::size_t>(state.rows) * vocabulary);
        model.decode(state, tokens, 1, scores.data());
        const float lengthNorm = std::pow(static_cast<float>(step + 1), options.lengthPenalty);
        std::vector<int> parents;
        std::vector<float> nextScores;
        std::vector<std::vector<int32_t>> nextHistories;
        tokens.clear();
        for (int first = 0; first < state.rows; first += beams) {
            const auto line =
                static_cast<std::size_t>(state.rowLines[static_cast<std::size_t>(first)]);
            const bool atLimit = step + 1 >= lines.limits[line];
            std::vector<RowScoring> rows;
            for (int r = first; r < first + beams; ++r) {
                const auto& history = histories[static_cast<std::size_t>(r)];
                rows.push_back(
                    {.logits = scores.data() + static_cast<std::ptrdiff_t>(r) * vocabulary,
                     .size = vocabulary,
                     .padId = config.padId,
                     .eosId = config.eosId,
                     .forcedEnd = atLimit || (options.loopGuard && repeatsInALoop(history)),
                     .beamScore = beamScores[static_cast<std::size_t>(r)]});
            }
            const std::vector<Candidate> candidates = bestCandidates(rows, first, 2 * beams);
            const std::size_t lineStart = parents.size();
            for (std::size_t rank = 0; rank < candidates.size(); ++rank) {
                const Candidate& candidate = candidates[rank];
                const auto& history = histories[static_cast<std::size_t>(candidate.row)];
                if (candidate.token == config.eosId) {
                    if (static_cast<int>(rank) < beams) {
                        std::vector<int32_t> ids = history;
                        ids.push_back(config.eosId);
                        finished[line].add(std::move(ids), candidate.score / lengthNorm);
                    }
                    continue;
                }
                parents.push_back(candidate.row);
                nextScores.push_back(candidate.score);
                nextHistories.push_back(history);
                nextHistories.back().push_back(candidate.token);
                tokens.push_back(candidate.token);
                if (static_cast<int>(parents.size() - lineStart) == beams) {
                    break;
                }
            }
            const bool done = finished[line].done(candidates.front().score, lengthNorm);
            if (done || atLimit) {
                if (!done) {
                    for (std::size_t i = lineStart; i < parents.size(); ++i) {
                        finished[line].add(nextHistories[i], nextScores[i] / lengthNorm);
                    }
                }
                parents.resize(lineStart);
                nextScores.resize(lineStart);
                nextHistories.resize(lineStart);
                tokens.resize(lineStart);
            }
        }
        Model::selectRows(state, parents);
        beamScores = std::move(nextScores);
        histories = std::move(nextHistories);
    }
    std::vector<Hypothesis> results;
    results.reserve(finished.size());
    for (const Finished& line : finished) {
        results.push_back(line.best());
    }
    return results;
}

}  // namespace

std::vector<Hypothesis> search(const Model& model, const std::vector<std::vector<int32_t>>& sources,
                               const SearchOptions& options) {
    if (sources.empty()) {
        return {};
    }
    const Lines lines = encodeLines(model, sources);
    return options.beamSize <= 1 ? greedy(model, lines, options.loopGuard)
                                 : beam(model, lines, options);
}

}  // namespace mt
