#pragma once

#include <map>
#include <string>
#include <vector>

namespace tervala::wayland {

// What the desktop's session lacks or refuses, as lines for the settings window: the lasting
// ones found at start, then one per topic that the portals change as their answers come, on the
// main thread.
class SessionNotes {
public:
    void addLasting(std::string line) { lasting_.push_back(std::move(line)); }
    void set(const std::string& topic, std::string line) { changing_[topic] = std::move(line); }
    void clear(const std::string& topic) { changing_.erase(topic); }

    std::vector<std::string> lines() const {
        std::vector<std::string> all = lasting_;
        for (const auto& [topic, line] : changing_) {
            all.push_back(line);
        }
        return all;
    }

private:
    std::vector<std::string> lasting_;
    std::map<std::string, std::string> changing_;
};

}  // namespace tervala::wayland
