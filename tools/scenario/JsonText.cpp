#include "tools/scenario/JsonText.h"

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "tools/scenario/JsonPlace.h"
#include "tools/scenario/ScenarioError.h"

namespace tervala::tools {

namespace {

// Builds the document as the library's own parser does, but every mistake names its place:
// the library says where a syntax error is, not where a number too large for a double is.
// It also refuses what the library lets through: a key given twice in one object, where the
// last would silently win, and a NUL in a text, which nobody types.
class PlacedDomParser : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
    using Dom = nlohmann::detail::json_sax_dom_parser<nlohmann::json>;

public:
    PlacedDomParser(nlohmann::json& document, std::string_view text)
        : json_sax_dom_parser(document), text_(text) {}

    bool null() {
        arrive();
        return Dom::null();
    }
    bool boolean(bool value) {
        arrive();
        return Dom::boolean(value);
    }
    bool number_integer(number_integer_t value) {
        arrive();
        return Dom::number_integer(value);
    }
    bool number_unsigned(number_unsigned_t value) {
        arrive();
        return Dom::number_unsigned(value);
    }
    bool number_float(number_float_t value, const string_t& text) {
        arrive();
        return Dom::number_float(value, text);
    }
    bool string(string_t& value) {
        arrive();
        refuseNul(value, pointer());
        return Dom::string(value);
    }
    bool start_object(std::size_t size) {
        arrive();
        levels_.push_back({true});
        return Dom::start_object(size);
    }
    bool key(string_t& name) {
        Level& object = levels_.back();
        refuseNul(name, pointer(levels_.size() - 1));
        object.token = JsonPlace::pointerToken(name);
        if (!object.keys.insert(name).second) {
            throw ScenarioError("at " + pointer() + ": a key given twice in one object");
        }
        return Dom::key(name);
    }
    bool end_object() {
        levels_.pop_back();
        return Dom::end_object();
    }
    bool start_array(std::size_t size) {
        arrive();
        levels_.push_back({false});
        return Dom::start_array(size);
    }
    bool end_array() {
        levels_.pop_back();
        return Dom::end_array();
    }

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
    // An object, or an array whose next element is numbered next.
    struct Level {
        bool isObject;
        std::set<std::string, std::less<>> keys;
        std::string token;
        std::size_t next = 0;
    };

    // A value begins: in an array, it is the next element.
    void arrive() {
        if (!levels_.empty() && !levels_.back().isObject) {
            levels_.back().token = std::to_string(levels_.back().next++);
        }
    }

    // The JSON pointer of the value being read, or or of the first depth levels of it.
    std::string pointer(std::size_t depth) const {
        std::string pointer;
        for (std::size_t i = 0; i < depth; ++i) {
            pointer += "/" + levels_[i].token;
        }
        return pointer;
    }
    std::string pointer() const { return pointer(levels_.size()); }

    static void refuseNul(const std::string& text, const std::string& place) {
        if (text.find('\0') != std::string::npos) {
            throw ScenarioError("at " + (place.empty() ? std::string("the top") : place) +
                                ": a text holding a NUL character");
        }
    }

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
    std::vector<Level> levels_;
};

}  // namespace

nlohmann::json parseJsonText(std::string_view text) {
    nlohmann::json document;
    PlacedDomParser parser(document, text);
    nlohmann::json::sax_parse(text, &parser);
    return document;
}

}  // namespace tervala::tools
