#include "tools/scenario/ReportStory.h"

#include <string_view>

#include "support/Utf16.h"

namespace tervala::tools {

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

struct Gloss {
    std::string_view korean;
    std::string_view english;
};

// Fragments of the program's fixed texts; where one holds another, the longer comes first.
constexpr Gloss glosses[] = {
    {"AI 번역 중…", "the AI is translating"},
    {"번역 중…", "translating"},
    {"먼저 '손쉬운 사용' 권한을 켜십시오", "turn on the accessibility permission first"},
    {"영어 번역 언어팩이 필요합니다",
     "the English language pack is needed: get it in the settings"},
    {"번역하지 못했습니다", "could not translate: press again in a moment"},
    {"비밀번호 칸에서는 쓸 수 없습니다", "not in a password field"},
    {"바꿀 한글이 없습니다", "there is no Hangul to change"},
    {"그사이 글이 바뀌어 그대로 두었습니다", "the text changed meanwhile, so it was left alone"},
    {"글을 쓰는 칸에 커서를 두고 누르십시오", "put the caret in a text field and press again"},
    {"글을 쓰는 칸에서 누르십시오", "press in a text field"},
    {"이 칸의 글을 읽지 못했습니다", "this field's text could not be read"},
    {"을(를) 찾지 못했습니다", "the AI tool was not found: check that it is installed"},
    {"로그인이 필요합니다", "the AI tool needs a login"},
    {"AI 번역에 실패했습니다", "the AI translation failed: press again in a moment"},
    {"고품질 번역을 쓰려면 설정에서 AI를 고르십시오", "choose an AI in the settings first"},
    {"AI 응답이 너무 오래 걸려 그대로 두었습니다", "the AI took too long, so the text was left"},
    {"손쉬운 사용 권한 켜기…", "turn on the accessibility permission…"},
    {"영어 번역 언어팩 받기…", "get the English language pack…"},
    {"작동하지 않음", "does not work"},
    {"빠른 번역: ", "the quick shortcut"},
    {"고품질 번역: ", "the quality shortcut and its AI"},
    {"설정 열기…", "open the settings…"},
    {"로그인할 때 자동 실행", "launch at login"},
    {" 종료", "quit"},
};

constexpr std::string_view plainTextType = "public.utf8-plain-text";
constexpr std::string_view transientType = "org.nspasteboard.TransientType";
constexpr std::size_t labelWidth = 10;

std::string line(std::string_view label, const std::string& text) {
    std::string out = "  " + std::string(label);
    out.append(label.size() < labelWidth ? labelWidth - label.size() : 1, ' ');
    return out + text + "\n";
}

// A text as JSON writes it, so that line breaks and quotes show.
std::string quoted(const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string glossed(const std::string& korean) {
    const std::string english = ReportStory::gloss(korean);
    return quoted(korean) + (english.empty() ? "" : " (" + english + ")");
}

std::string milliseconds(const OrderedJson& ms) {
    return std::to_string(ms.get<long long>()) + " ms";
}

// A focused field as a snapshot holds it: its text, and the selected part if any.
std::string field(const OrderedJson& application) {
    if (application["text"].is_null()) {
        return "nothing focused";
    }
    const std::string text = application["text"];
    const auto start = application["selection"][0].get<std::size_t>();
    const auto length = application["selection"][1].get<std::size_t>();
    if (length == 0) {
        return quoted(text);
    }
    // The selection counts UTF-16 units, as the accessibility interface does.
    const std::u16string units = utf16(text);
    if (start + length > units.size()) {
        return quoted(text);
    }
    return quoted(text) + ", with " + quoted(utf8(units.substr(start, length))) + " selected";
}

std::string pasteboardText(const OrderedJson& items) {
    if (items.empty()) {
        return "empty";
    }
    std::string text;
    bool marked = false;
    for (const auto& item : items) {
        for (const auto& entry : item) {
            if (entry["type"] == plainTextType && entry.contains("text")) {
                text += (text.empty() ? "" : " + ") + quoted(entry["text"]);
            }
            marked = marked || entry["type"] == transientType;
        }
    }
    if (text.empty()) {
        text = std::to_string(items.size()) + " item(s) of other kinds";
    }
    return marked ? text + " (marked, so that clipboard managers skip it)" : text;
}

std::string stepAction(const Json& step) {
    for (const auto& [key, value] : step.items()) {
        if (key != "comment" && key != "repeats" && key != "holdMs" && key != "composing" &&
            key != "editor") {
            return key;
        }
    }
    return "comment";
}

std::string describe(const std::string& action, const Json& step) {
    const Json& value = step[action];
    if (action == "type" || action == "typeInSettings") {
        return quoted(value) +
               (step.value("composing", false) ? ", its last syllable composing" : "");
    }
    if (action == "press") {
        const int repeats = step.value("repeats", 0);
        return value.get<std::string>() +
               (repeats > 0 ? ", held for " + std::to_string(repeats) + " repeats" : "");
    }
    if (action == "undo") {
        return "Command+Z in " + value.get<std::string>();
    }
    if (action == "wait") {
        return std::to_string(value.get<long long>()) + " ms";
    }
    if (value.is_string()) {
        return glossed(value);
    }
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string snapshotLines(const OrderedJson& snapshot) {
    std::string out = line(
        "snapshot", snapshot["label"].get<std::string>() + ", at " + milliseconds(snapshot["ms"]));
    for (const auto& application : snapshot["applications"]) {
        out += line("  " + application["name"].get<std::string>(), field(application));
    }
    return out;
}

std::string menuLines(const OrderedJson& menu) {
    std::string out;
    for (const auto& item : menu) {
        if (item.is_object()) {
            out += line("", glossed(item["title"]));
        }
    }
    return out;
}

std::string stepLines(const Json& scenario, const OrderedJson& report) {
    std::string out;
    std::size_t snapshotIndex = 0;
    for (const Json& step : scenario.value("steps", Json::array())) {
        const std::string action = stepAction(step);
        const std::string comment = step.value("comment", "");
        if (action == "snapshot") {
            if (snapshotIndex < report["snapshots"].size()) {
                out += snapshotLines(report["snapshots"][snapshotIndex++]);
            }
            continue;
        }
        const std::string told = comment.empty() ? "" : " — " + comment;
        if (action == "openStatusMenu") {
            out += line("menu", "opened" + told) + menuLines(report["statusMenu"]);
        } else if (action != "comment") {
            out += line(action, describe(action, step) + told);
        }
    }
    return out;
}

// When the window opened and closed; the changes of its content in between are the full
// report's.
std::string settingsLines(const OrderedJson& report) {
    std::string out;
    bool open = false;
    for (const auto& state : report["settings"]) {
        const std::string when = milliseconds(state["ms"]);
        if (state["outline"].is_null()) {
            out += open ? line("settings", "closed at " + when) : "";
            open = false;
        } else if (!open) {
            const std::string outline = state["outline"];
            out += line("settings", outline.substr(0, outline.find('\n')) + ", open at " + when);
            open = true;
        }
    }
    return out;
}

std::string toastLines(const OrderedJson& report) {
    std::string out;
    for (const auto& toast : report["toasts"]) {
        if (toast["change"] == "text" && !toast["text"].get<std::string>().empty()) {
            out += line("toast", glossed(toast["text"]) + ", at " + milliseconds(toast["ms"]));
        }
    }
    return out.empty() ? line("toast", "none") : out;
}

std::string clipboardLines(const OrderedJson& report) {
    const std::string end = pasteboardText(report["pasteboard"]);
    if (report["snapshots"].empty()) {
        return line("clipboard", end + " at the end");
    }
    const std::string start = pasteboardText(report["snapshots"][0]["pasteboard"]);
    return line("clipboard", start == end ? end + " at the start and at the end"
                                          : start + " at the start; " + end + " at the end");
}

}  // namespace

std::string ReportStory::gloss(const std::string& korean) {
    for (const Gloss& entry : glosses) {
        if (korean.find(entry.korean) != std::string::npos) {
            return std::string(entry.english);
        }
    }
    return "";
}

std::string ReportStory::render(const Json& scenario, const OrderedJson& report) {
    std::string out = "── " + report["scenario"].get<std::string>() + "\n";
    if (scenario.contains("comment")) {
        out += "  " + scenario["comment"].get<std::string>() + "\n";
    }
    out += stepLines(scenario, report) + settingsLines(report) + toastLines(report) +
           clipboardLines(report);
    for (const auto& problem : report["problems"]) {
        out += line("problem", problem.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    return out;
}

}  // namespace tervala::tools
