#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tervala::tools {

// A report as a person reads it: one "key: value" per line, lists as "- " items, nested
// values indented, texts quoted so that spaces and empty texts show.
class ReportText {
public:
    static std::string render(const nlohmann::ordered_json& report);

private:
    static void renderValue(const nlohmann::ordered_json& value, int indent, std::string& out);
    static void renderMember(const std::string& label, const nlohmann::ordered_json& value,
                             int indent, std::string& out);
};

}  // namespace tervala::tools
