#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimUserKeyboard.h"
#include "support/CapturingLogSink.h"
#include "tools/scenario/Scenario.h"

namespace tervala::tools {

// Plays a scenario against the whole program on the simulated desktop, on virtual time, and
// reports what came of it. Nothing in the report depends on the machine or the real clock.
class ScenarioRunner {
public:
    explicit ScenarioRunner(const Scenario& scenario);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Runs the scenario once and gives the report, its sections in a fixed order.
    nlohmann::ordered_json run();

private:
    struct StatusItemLook {
        std::string image;
        std::string title;
        std::string toolTip;
        bool operator==(const StatusItemLook&) const = default;
    };
    struct StatusItemState {
        std::int64_t timeMs;
        std::size_t step;  // 0 for the launch
        StatusItemLook look;
    };

    void setScene();
    // The keyboard, the system's services and the program's bundle, as the scene sets them.
    void setSystem();
    void perform(const Scenario::Step& step);
    void performInSettings(const Scenario::Step& step);
    void settle();
    void recordStatusItem();
    void problem(const std::string& what);
    sim::SimStatusItem* statusItem();
    nlohmann::ordered_json report() const;

    const Scenario& scenario_;
    sim::SimPlatform platform_;
    sim::SimUserKeyboard user_{platform_.keyPath};
    std::shared_ptr<CapturingLogSink> log_;
    std::vector<StatusItemState> statusHistory_;
    struct SettingsState {
        std::int64_t timeMs;
        std::optional<std::string> outline;  // absent while the window is closed
    };
    void recordSettings();

    std::vector<SettingsState> settingsHistory_;
    std::vector<std::string> problems_;
    nlohmann::ordered_json snapshots_ = nlohmann::ordered_json::array();
    std::size_t stepNumber_ = 0;
};

}  // namespace tervala::tools
