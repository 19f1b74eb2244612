#pragma once

#include <chrono>
#include <cstddef>

#include "tools/scenario/JsonPlace.h"
#include "tools/scenario/Scenario.h"

namespace tervala::tools {

// What one scenario may ask of the runner in all, so that any file, however it was written,
// plays in seconds: its size, its steps (each repeat of a press counting as one), the virtual
// time its waits and holds move the clock on, and the text its steps type.
class ScenarioBudget {
public:
    static constexpr std::size_t mostBytes = std::size_t{1024} * 1024;
    static constexpr std::size_t mostSteps = 10'000;
    static constexpr Duration mostTime = std::chrono::hours(24);
    static constexpr std::size_t mostTypedUnits = 100'000;

    // Refuses a scenario text of more than mostBytes.
    static void checkSize(std::size_t bytes);
    // Counts the step read at place, and refuses it there when it goes over the budget.
    void count(const JsonPlace& place, const Scenario::Step& step);

private:
    std::size_t steps_ = 0;
    Duration time_{0};
    std::size_t typedUnits_ = 0;
};

}  // namespace tervala::tools
