#include "platform/sim/SimElement.h"

#include <algorithm>
#include <utility>

namespace tervala::sim {

namespace {

std::int64_t lineStart(std::u16string_view text, std::int64_t index) {
    while (index > 0 && text[static_cast<std::size_t>(index - 1)] != u'\n') {
        --index;
    }
    return index;
}

std::int64_t lineIndex(std::u16string_view text, std::int64_t index) {
    return std::count(text.begin(), text.begin() + index, u'\n');
}

}  // namespace

TextRange SimElement::clamped(TextRange range) const {
    return range.clampedTo(static_cast<std::int64_t>(value.size()));
}

std::u16string SimElement::selectedText() const {
    const TextRange range = clamped(selection);
    return value.substr(static_cast<std::size_t>(range.location),
                        static_cast<std::size_t>(range.length));
}

void SimElement::replaceSelection(std::u16string_view text) {
    undoHistory.push_back({value, selection});
    TextRange range = clamped(selection);
    if (joinsLineOnPaste && range.length > 0 && range.location > 0 &&
        value[static_cast<std::size_t>(range.location - 1)] == u'\n') {
        range = {range.location - 1, range.length + 1};
    }
    value.replace(static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length),
                  text);
    selection = {range.location + static_cast<std::int64_t>(text.size()), 0};
}

void SimElement::undo() {
    if (undoHistory.empty()) {
        return;
    }
    value = undoHistory.back().value;
    selection = undoHistory.back().selection;
    undoHistory.pop_back();
}

void SimElement::select(TextRange range) {
    selection = clamped(range);
}

void SimElement::extendSelectionToParagraphStart() {
    selection = clamped(selection);
    std::int64_t start = lineStart(value, selection.location);
    if (start == selection.location && start > 0) {
        start = lineStart(value, start - 1);
    }
    selection = {start, selection.end() - start};
}

void SimElement::moveRight() {
    selection = clamped(selection);
    if (selection.length > 0) {
        selection = {selection.end(), 0};
    } else {
        select({selection.location + 1, 0});
    }
}

void SimElement::commitComposition() {
    if (!composition.empty()) {
        replaceSelection(std::exchange(composition, {}));
    }
}

std::optional<Rect> SimElement::boundsForRange(TextRange range) const {
    if (boundsOverride) {
        return boundsOverride(range);
    }
    const auto size = static_cast<std::int64_t>(value.size());
    if (range.location < 0 || range.length < 0 || range.end() > size) {
        return std::nullopt;
    }
    const std::int64_t firstLine = lineIndex(value, range.location);
    const std::int64_t lastLine = lineIndex(value, range.end());
    const double top = frame.y + static_cast<double>(firstLine) * lineHeight;
    const double height = static_cast<double>(lastLine - firstLine + 1) * lineHeight;
    if (firstLine != lastLine) {
        return Rect{frame.x, top, frame.width, height};
    }
    const auto column = static_cast<double>(range.location - lineStart(value, range.location));
    return Rect{frame.x + column * characterWidth, top,
                static_cast<double>(range.length) * characterWidth, height};
}

}  // namespace tervala::sim
