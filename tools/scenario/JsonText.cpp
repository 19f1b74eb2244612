#include "tools/scenario/JsonText.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "tools/scenario/ScenarioError.h"

namespace tervala::tools {

namespace {

// Builds the document as the library's own parser does, but every mistake names its place:
// the library says where a syntax error is, not where a number too large for a double is.
class PlacedDomParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
    PlacedDomParser(nlohmann::json& document, std::string_view text)
        : json_sax_dom_parser(document), text_(text) {}

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& /*token*/, const Exception& error) {
        // The library's prefix, "[json.exception.kind.number] ", is noise to a reader.
        const std::string what = error.what();
        const std::size_t prefixEnd = what.find("] ");
        std::string message = prefixEnd == std::string::npos ? what : what.substr(prefixEnd + 2);
        if constexpr (!std::is_same_v<Exception, nlohmann::json::parse_error>) {
            message = "parse error at " + lineAndColumn(position) + ": " + message;
        }
        throw ScenarioError("malformed JSON: " + message);
    }

private:
    // Counted as the library counts: the column is the bytes read on the line so far.
    std::string lineAndColumn(std::size_t position) const {
        const std::string_view before = text_.substr(0, std::min(position, text_.size()));
        const std::size_t lastBreak = before.rfind('\n');
        const std::size_t column =
            lastBreak == std::string_view::npos ? before.size() : before.size() - lastBreak - 1;
        return "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) +
               ", column " + std::to_string(column);
    }

    std::string_view text_;
};

}  // namespace

nlohmann::json parseJsonText(std::string_view text) {
    nlohmann::json document;
    PlacedDomParser parser(document, text);
    nlohmann::json::sax_parse(text, &parser);
    return document;
}

}  // namespace tervala::tools
