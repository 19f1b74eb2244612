#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tervala::tools {

// A scenario's run told in a few lines for a newcomer: each step as it was played, what the
// fields held at each snapshot, the toasts with their meaning in English, and the clipboard at
// the start and the end. The whole report is what `tervala sim` prints.
class ReportStory {
public:
    // scenario is the file as read (already checked), report what running it gave.
    static std::string render(const nlohmann::json& scenario, const nlohmann::ordered_json& report);

    // The English meaning of a message or menu title the program shows; empty for one unknown.
    static std::string gloss(const std::string& korean);
};

}  // namespace tervala::tools
