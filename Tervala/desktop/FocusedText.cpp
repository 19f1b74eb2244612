#include "Tervala/desktop/FocusedText.h"

#include <array>
#include <limits>

#include "support/Utf16.h"

namespace tervala {

namespace {

// Bounds how long any one question to a hung application can take.
constexpr float messagingTimeout = 0.5f;
constexpr std::array editableRoles = {AXRoleName::textField, AXRoleName::textArea,
                                      AXRoleName::comboBox, AXRoleName::searchField};

// Moves the value out, so that a field's text is copied only by the call that read it.
template <class T>
std::optional<T> valueOf(AXResult<AXValue> result) {
    if (result.status != AXError::success || !result.value) {
        return std::nullopt;
    }
    if (T* value = std::get_if<T>(&*result.value)) {
        return std::move(*value);
    }
    return std::nullopt;
}

// A rectangle of the accessibility's top-left-origin space in the screens' bottom-left one.
Rect bottomLeftOrigin(Screens& screens, const Rect& rect) {
    std::vector<Screen> all = screens.screens();
    const double primaryHeight = all.empty() ? 0 : all.front().frame.height;
    return Rect{rect.x, primaryHeight - rect.maxY(), rect.width, rect.height};
}

}  // namespace

FocusedText::Source::Source(Accessibility& accessibility, Screens& screens)
    : accessibility_(accessibility), screens_(screens) {}

FocusedText::Lookup FocusedText::Source::lookUp(int pid) const {
    AXElementRef application = accessibility_.createApplication(pid);
    if (!application) {
        return {};
    }
    accessibility_.setMessagingTimeout(application, messagingTimeout);
    AXResult<AXValue> result =
        accessibility_.copyAttributeValue(application, AXAttribute::focusedUIElement);
    if (result.status == AXError::cannotComplete) {
        return {.unanswered = true};
    }
    auto focused = valueOf<AXElementRef>(std::move(result));
    if (!focused || !*focused) {
        return {};
    }
    accessibility_.setMessagingTimeout(*focused, messagingTimeout);
    FocusedText field(accessibility_, screens_, std::move(*focused));
    const bool unanswered = field.wentUnanswered();
    return {std::move(field), unanswered};
}

std::optional<FocusedText> FocusedText::Source::current(int pid) const {
    return lookUp(pid).field;
}

Rect FocusedText::Source::onScreen(const Rect& topLeftOrigin) const {
    return bottomLeftOrigin(screens_, topLeftOrigin);
}

bool FocusedText::Source::enableAccessibilityTree(int pid) {
    if (!enabledPids_.insert(pid).second) {
        return false;
    }
    AXElementRef application = accessibility_.createApplication(pid);
    if (!application) {
        return false;
    }
    accessibility_.setMessagingTimeout(application, messagingTimeout);
    return accessibility_.setAttributeValue(application, AXAttribute::manualAccessibility, true) ==
           AXError::success;
}

FocusedText::FocusedText(Accessibility& accessibility, Screens& screens, AXElementRef element)
    : accessibility_(&accessibility), screens_(&screens), element_(std::move(element)) {
    if (auto role = attribute<std::u16string>(AXAttribute::role)) {
        role_ = utf8(*role);
    }
    if (auto subrole = attribute<std::u16string>(AXAttribute::subrole)) {
        subrole_ = utf8(*subrole);
    }
}

template <class T>
std::optional<T> FocusedText::answer(AXResult<AXValue> result) const {
    unanswered_ = unanswered_ || result.status == AXError::cannotComplete;
    return valueOf<T>(std::move(result));
}

// An application that left one question unanswered is asked no more, so that each lookup
// costs one messaging timeout at most.
template <class T>
std::optional<T> FocusedText::attribute(std::string_view name) const {
    if (unanswered_) {
        return std::nullopt;
    }
    return answer<T>(accessibility_->copyAttributeValue(element_, name));
}

bool FocusedText::isSecure() const {
    return role_ == AXRoleName::secureTextField || subrole_ == AXRoleName::secureTextField;
}

bool FocusedText::isTerminal() const {
    return role_ == AXRoleName::terminal;
}

bool FocusedText::joinsLineOnPaste() const {
    return attribute<bool>(AXAttribute::joinsLineOnPaste).value_or(false);
}

std::optional<std::u16string> FocusedText::value() const {
    return attribute<std::u16string>(AXAttribute::value);
}

std::optional<TextRange> FocusedText::selectedRange() const {
    return attribute<TextRange>(AXAttribute::selectedTextRange);
}

bool FocusedText::isSameElement(const FocusedText& other) const {
    return element_ && other.element_ && element_->isSameElement(*other.element_);
}

bool FocusedText::looksEditable() const {
    for (std::string_view editable : editableRoles) {
        if (role_ == editable) {
            return true;
        }
    }
    // The largest signed 32-bit value is what some applications report for "no line".
    if (auto line = attribute<std::int64_t>(AXAttribute::insertionPointLineNumber);
        line && *line >= 0 && *line < std::numeric_limits<std::int32_t>::max()) {
        return true;
    }
    return isSettable(AXAttribute::value);
}

bool FocusedText::isSettable(std::string_view name) const {
    if (unanswered_) {
        return false;
    }
    const AXResult<bool> settable = accessibility_->isAttributeSettable(element_, name);
    unanswered_ = unanswered_ || settable.status == AXError::cannotComplete;
    return settable.status == AXError::success && settable.value.value_or(false);
}

bool FocusedText::canSelect() const {
    return isSettable(AXAttribute::selectedTextRange);
}

void FocusedText::select(TextRange range) const {
    if (!unanswered_) {
        unanswered_ = accessibility_->setAttributeValue(element_, AXAttribute::selectedTextRange,
                                                        range) == AXError::cannotComplete;
    }
}

bool FocusedText::replaceSelection(const std::u16string& text) const {
    return isSettable(AXAttribute::selectedText) &&
           accessibility_->setAttributeValue(element_, AXAttribute::selectedText, text) ==
               AXError::success;
}

std::optional<Rect> FocusedText::screenRect(TextRange range) const {
    if (unanswered_) {
        return std::nullopt;
    }
    auto bounds = answer<Rect>(accessibility_->copyParameterizedAttributeValue(
        element_, AXAttribute::boundsForRange, range));
    // A caret is zero wide but never zero high; anything else is not a place on the screen.
    if (!bounds || !(bounds->width >= 0) || !(bounds->height > 0)) {
        return std::nullopt;
    }
    return bottomLeftOrigin(*screens_, *bounds);
}

}  // namespace tervala
