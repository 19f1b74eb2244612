#include "tools/scenario/ScenarioBudget.h"

#include <string>

#include "tools/scenario/ScenarioError.h"

namespace tervala::tools {

namespace {

[[noreturn]] void overBudget(const JsonPlace& place, const std::string& budget) {
    throw ScenarioError("at " + place.pointer() + ": over a scenario's budget of " + budget +
                        " in all");
}

}  // namespace

void ScenarioBudget::checkSize(std::size_t bytes) {
    if (bytes > mostBytes) {
        throw ScenarioError("over a scenario's budget of " + std::to_string(mostBytes) +
                            " bytes of text");
    }
}

void ScenarioBudget::count(const JsonPlace& place, const Scenario::Step& step) {
    std::size_t presses = 1;
    Duration time{0};
    std::size_t typed = 0;
    if (const auto* press = std::get_if<Scenario::Press>(&step)) {
        presses += static_cast<std::size_t>(press->repeats);
        time = press->hold;
    } else if (const auto* wait = std::get_if<Scenario::Wait>(&step)) {
        time = wait->time;
    } else if (const auto* type = std::get_if<Scenario::Type>(&step)) {
        typed = type->text.size();
    } else if (const auto* typeInSettings = std::get_if<Scenario::TypeInSettings>(&step)) {
        typed = typeInSettings->text.size();
    }
    steps_ += presses;
    time_ += time;
    typedUnits_ += typed;
    if (steps_ > mostSteps) {
        overBudget(place, std::to_string(mostSteps) + " steps");
    }
    if (time_ > mostTime) {
        overBudget(place, std::to_string(
                              std::chrono::duration_cast<std::chrono::hours>(mostTime).count()) +
                              " hours of waits and holds");
    }
    if (typedUnits_ > mostTypedUnits) {
        overBudget(place, std::to_string(mostTypedUnits) + " typed characters");
    }
}

}  // namespace tervala::tools
