#include "tools/scenario/ReportText.h"

#include <algorithm>

namespace tervala::tools {

namespace {

bool isScalar(const nlohmann::ordered_json& value) {
    return !value.is_object() && !value.is_array();
}

// Lists of plain values, such as a range or a rectangle, stay on one line.
bool isNested(const nlohmann::ordered_json& value) {
    return value.is_object()
               ? !value.empty()
               : value.is_array() && !std::all_of(value.begin(), value.end(), isScalar);
}

bool isBlock(const nlohmann::ordered_json& value) {
    return value.is_string() && value.get<std::string>().find('\n') != std::string::npos;
}

std::string scalar(const nlohmann::ordered_json& value) {
    if (value.is_null()) {
        return "(none)";
    }
    return value.is_object()
               ? "{}"
               : value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string ReportText::render(const nlohmann::ordered_json& report) {
    std::string out;
    renderValue(report, 0, out);
    return out;
}

void ReportText::renderValue(const nlohmann::ordered_json& value, int indent, std::string& out) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            renderMember(key + ":", member, indent, out);
        }
        return;
    }
    for (const auto& element : value) {
        renderMember("-", element, indent, out);
    }
}

void ReportText::renderMember(const std::string& label, const nlohmann::ordered_json& value,
                              int indent, std::string& out) {
    const std::string margin(static_cast<std::size_t>(indent), ' ');
    if (isBlock(value)) {
        out += margin + label + " |\n";
        std::string text = value.get<std::string>();
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            out += margin + "    " + text.substr(start, end - start) + "\n";
            start = end + 1;
        }
        return;
    }
    if (!isNested(value)) {
        out += margin + label + " " + scalar(value) + "\n";
        return;
    }
    if (label == "-") {
        // A list item's first line shares the dash's line.
        std::string nested;
        renderValue(value, indent + 2, nested);
        out += margin + "- " + nested.substr(static_cast<std::size_t>(indent) + 2);
        return;
    }
    out += margin + label + "\n";
    renderValue(value, indent + 2, out);
}

}  // namespace tervala::tools
