#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "MtGolden.h"
#include "testing/ProgramModel.h"

namespace mt {
namespace {

std::optional<std::filesystem::path> realModelFolder() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing here changes the environment.
    if (const char* folder = std::getenv("TERVALA_MT_MODEL_DIR"); folder != nullptr && *folder) {
        return std::filesystem::path(folder);
    }
    return tervala::testing::programModel();
}

// Korean, then the expected greedy English, then (optionally) the expected beam-4 English.
struct Row {
    std::string korean;
    std::string greedy;
    std::string beam;
};

std::vector<Row> everydayRows() {
    std::istringstream lines(testing::readBytes(testing::dataDir() / "everyday-ko.tsv"));
    std::vector<Row> rows;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> columns(3);
        std::istringstream fields(line);
        for (std::string& column : columns) {
            std::getline(fields, column, '\t');
        }
        if (!line.empty()) {
            rows.push_back({columns[0], columns[1], columns[2]});
        }
    }
    return rows;
}

// chrF (character 1–6-grams, beta 2) of a hypothesis against a reference, from 0 to 1.
double chrF(const std::string& hypothesis, const std::string& reference) {
    constexpr int longest = 6;
    constexpr double betaSquared = 4;
    double precision = 0;
    double recall = 0;
    int orders = 0;
    for (int n = 1; n <= longest; ++n) {
        std::map<std::string, int> hypothesisGrams;
        std::map<std::string, int> referenceGrams;
        for (std::size_t i = 0; i + n <= hypothesis.size(); ++i) {
            ++hypothesisGrams[hypothesis.substr(i, n)];
        }
        for (std::size_t i = 0; i + n <= reference.size(); ++i) {
            ++referenceGrams[reference.substr(i, n)];
        }
        if (hypothesisGrams.empty() || referenceGrams.empty()) {
            continue;
        }
        int matches = 0;
        int hypothesisTotal = 0;
        int referenceTotal = 0;
        for (const auto& [gram, count] : hypothesisGrams) {
            hypothesisTotal += count;
            const auto found = referenceGrams.find(gram);
            matches += found == referenceGrams.end() ? 0 : std::min(count, found->second);
        }
        for (const auto& entry : referenceGrams) {
            referenceTotal += entry.second;
        }
        precision += static_cast<double>(matches) / hypothesisTotal;
        recall += static_cast<double>(matches) / referenceTotal;
        ++orders;
    }
    if (orders == 0) {
        return hypothesis == reference ? 1.0 : 0.0;
    }
    precision /= orders;
    recall /= orders;
    return precision + recall == 0
               ? 0.0
               : (1 + betaSquared) * precision * recall / (betaSquared * precision + recall);
}

// The real model's table, where the model and the expected English (made once by transformers
// with the same decoding settings) are both present; otherwise the test says why it skipped.
TEST(RealModelTest, EverydayLinesMatchTransformers) {
    const std::optional<std::filesystem::path> folder = realModelFolder();
    if (!folder) {
        GTEST_SKIP() << "skipped: no Korean→English pack on this machine (set "
                        "TERVALA_MT_MODEL_DIR, run `tervala pack download`, or put the pinned "
                        "revision in the Hugging Face hub cache)";
    }
    const std::vector<Row> rows = everydayRows();
    if (rows.empty() || rows.front().greedy.empty()) {
        GTEST_SKIP() << "skipped: tests/mt/data/everyday-ko.tsv has no expected English; run "
                        "tools/make_expected_english.py where transformers can run the model";
    }
    std::vector<std::string> korean;
    korean.reserve(rows.size());
    for (const Row& row : rows) {
        korean.push_back(row.korean);
    }
    const std::vector<std::string> exact =
        testing::fixtureEngine(*folder, {.precision = Precision::f32, .loopGuard = false})
            .translate(korean);
    const std::vector<std::string> beam =
        testing::fixtureEngine(*folder,
                               {.precision = Precision::f32, .beamSize = 4, .loopGuard = false})
            .translate(korean);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(exact[i], rows[i].greedy) << rows[i].korean;
        if (!rows[i].beam.empty()) {
            EXPECT_EQ(beam[i], rows[i].beam) << rows[i].korean;
        }
    }
    for (const Precision precision : {Precision::f16, Precision::i8}) {
        const std::vector<std::string> close =
            testing::fixtureEngine(*folder, {.precision = precision, .loopGuard = false})
                .translate(korean);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (close[i] != exact[i]) {
                std::cout << "differs at " << (precision == Precision::f16 ? "fp16" : "int8")
                          << ": " << rows[i].korean << " → " << close[i] << '\n';
            }
            EXPECT_GE(chrF(close[i], exact[i]), 0.9) << rows[i].korean << " → " << close[i];
        }
    }
}

TEST(RealModelTest, ChrFScoresIdenticalTextOneAndUnrelatedTextLow) {
    EXPECT_DOUBLE_EQ(chrF("Good morning.", "Good morning."), 1.0);
    EXPECT_LT(chrF("xyz", "Good morning."), 0.1);
    EXPECT_GT(chrF("Good morning!", "Good morning."), 0.8);
}

}  // namespace
}  // namespace mt
