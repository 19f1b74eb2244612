#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "tools/scenario/JsonPlace.h"
#include "tools/scenario/Scenario.h"
#include "tools/scenario/ScenarioBudget.h"

namespace tervala::tools {

// Reads a scenario file whole before anything runs: a mistake anywhere in it is a
// ScenarioError naming the file, the place and what was expected there.
class ScenarioReader {
public:
    static Scenario readFile(const std::filesystem::path& file);
    // The text of a file named fileName.
    static Scenario read(std::string_view text, const std::string& fileName);

private:
    Scenario scenario(const JsonPlace& top);
    void readScene(const JsonPlace& top, Scenario& scenario);
    // The keyboard, the system's services and the program's bundle.
    void readSystem(const JsonPlace& top, Scenario& scenario) const;
    Scenario::Application application(const JsonPlace& place);
    sim::SimElement element(const JsonPlace& place) const;
    void behaviours(const JsonPlace& place, sim::SimDesktopApp& app) const;
    Scenario::Translation translation(const JsonPlace& place) const;
    Scenario::Tool tool(const JsonPlace& place, const std::string& home);
    sim::SimScreens screens(const JsonPlace& top) const;
    std::vector<Scenario::Step> steps(const JsonPlace& place, bool desktopOnly);
    Scenario::Step step(const JsonPlace& place, bool desktopOnly) const;
    int pidOf(const JsonPlace& place) const;

    std::map<std::string, int, std::less<>> pids_;
    ScenarioBudget budget_;
};

}  // namespace tervala::tools
