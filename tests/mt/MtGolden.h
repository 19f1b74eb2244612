#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "MtTestFiles.h"
#include "mt/Engine.h"

namespace mt::testing {

inline nlohmann::json golden(const std::string& model) {
    return readJson(dataDir() / model / "golden.json");
}

inline Engine fixtureEngine(const std::filesystem::path& folder, const EngineOptions& options) {
    Expected<Engine> engine = Engine::load(folder, options);
    if (!engine) {
        throw std::runtime_error(engine.error().message());
    }
    return std::move(engine.value());
}

// Options that decode as the golden data was made: fp32 weights, no loop guard.
inline EngineOptions goldenOptions(int beamSize) {
    return {.precision = Precision::f32, .beamSize = beamSize, .loopGuard = false};
}

inline std::vector<float> flatten(const nlohmann::json& rows) {
    std::vector<float> values;
    for (const auto& row : rows) {
        for (const auto& value : row) {
            values.push_back(value.get<float>());
        }
    }
    return values;
}

// Each value within `tolerance` of the expected one, relative to its size beyond 1.
inline void expectClose(const std::vector<float>& actual, const std::vector<float>& expected,
                        float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const float bound = tolerance * std::max(1.0F, std::abs(expected[i]));
        ASSERT_NEAR(actual[i], expected[i], bound) << "at " << i;
    }
}

}  // namespace mt::testing
