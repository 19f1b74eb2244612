#include "platform/sim/SimInputSources.h"

#include <cctype>
#include <string_view>
#include <utility>

namespace tervala::sim {

namespace {

// Key codes of the letter and punctuation positions, in U.S. order.
constexpr std::uint16_t positions[] = {12, 13, 14, 15, 17, 16, 32, 34, 31, 35, 33, 30,  // q … ]
                                       0,  1,  2,  3,  5,  4,  38, 40, 37, 41, 39,      // a … '
                                       6,  7,  8,  9,  11, 45, 46, 43, 47, 44,          // z … /
                                       50, 27, 24, 42};                                 // ` - = \ .

constexpr std::u16string_view usCharacters = u"qwertyuiop[]asdfghjkl;'zxcvbnm,./`-=\\";
constexpr std::u16string_view dvorakCharacters = u"',.pyfgcrl/=aoeuidhtns-;qjkxbmwvz`[]\\";
constexpr std::u16string_view russianCharacters = u"йцукенгшщзхъфывапролджэячсмитьбю.ё-=\\";

// Keys that type the same in both layouts: digits, space, and the control characters that the
// display action gives for Return, Tab, Delete, Escape, the keypad and the navigation keys.
const std::pair<std::uint16_t, char16_t> sharedKeys[] = {
    {18, u'1'},     {19, u'2'},     {20, u'3'},    {21, u'4'},    {23, u'5'},     {22, u'6'},
    {26, u'7'},     {28, u'8'},     {25, u'9'},    {29, u'0'},    {49, u' '},     {36, u'\r'},
    {48, u'\t'},    {51, u'\x08'},  {53, u'\x1B'}, {76, u'\x03'}, {115, u'\x01'}, {119, u'\x04'},
    {116, u'\x0B'}, {121, u'\x0C'}, {65, u'.'},    {67, u'*'},    {69, u'+'},     {75, u'/'},
    {78, u'-'},     {81, u'='},     {82, u'0'},    {83, u'1'},    {84, u'2'},     {85, u'3'},
    {86, u'4'},     {87, u'5'},     {88, u'6'},    {89, u'7'},    {91, u'8'},     {92, u'9'}};

std::map<std::uint16_t, char16_t> layoutOf(std::u16string_view characters) {
    std::map<std::uint16_t, char16_t> layout(std::begin(sharedKeys), std::end(sharedKeys));
    for (std::size_t i = 0; i < characters.size(); ++i) {
        layout[positions[i]] = characters[i];
    }
    return layout;
}

}  // namespace

SimInputSources::SimInputSources()
    : layouts_{{us, layoutOf(usCharacters)},
               {dvorak, layoutOf(dvorakCharacters)},
               {russian, layoutOf(russianCharacters)}} {}

bool SimInputSources::isASCIICapable(const std::string& source) const {
    return source == us || source == dvorak;
}

std::optional<std::string> SimInputSources::currentKeyboardInputSource() const {
    return current;
}

std::optional<std::string> SimInputSources::inputSourceType(const std::string& source) const {
    if (layouts_.contains(source)) {
        return std::string(keyboardLayoutType);
    }
    if (source == korean) {
        return std::string(inputModeType);
    }
    return std::nullopt;
}

std::optional<std::string> SimInputSources::currentASCIICapableKeyboardLayout() const {
    return asciiCapableLayout;
}

void SimInputSources::selectInputSource(const std::string& source) {
    const std::string from = current.value_or("");
    selections.push_back(source);
    current = source;
    if (onSelect) {
        onSelect(from, source);
    }
    tellChange();
}

void SimInputSources::userSelects(const std::string& source, const std::string& asciiLayout) {
    current = source;
    asciiCapableLayout = asciiLayout;
    tellChange();
}

void SimInputSources::tellChange() const {
    if (changed_) {
        changed_();
    }
}

std::optional<std::u16string> SimInputSources::translateKey(const std::string& layout,
                                                            std::uint16_t keyCode,
                                                            std::uint32_t modifierKeyState) const {
    auto found = layouts_.find(layout);
    if (!layoutDataAvailable || found == layouts_.end()) {
        return std::nullopt;
    }
    auto key = found->second.find(keyCode);
    if (key == found->second.end()) {
        return std::u16string();
    }
    char16_t c = key->second;
    const bool shift = (modifierKeyState & 0x02) != 0;
    if (shift && c < 0x80 && std::islower(static_cast<int>(c))) {
        c = static_cast<char16_t>(std::toupper(static_cast<int>(c)));
    }
    return std::u16string(1, c);
}

}  // namespace tervala::sim
