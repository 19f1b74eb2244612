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

}  // namespace

FocusedText::Source::Source(Accessibility& accessibility, Screens& screens)
    : accessibility_(accessibility), screens_(screens) {}

std::optional<FocusedText> FocusedText::Source::current(int pid) const {
    AXElementRef application = accessibility_.createApplication(pid);
    if (!application) {
        return std::nullopt;
    }
    accessibility_.setMessagingTimeout(application, messagingTimeout);
    auto focused = valueOf<AXElementRef>(
        accessibility_.copyAttributeValue(application, AXAttribute::focusedUIElement));
    if (!focused || !*focused) {
        return std::nullopt;
    }
    accessibility_.setMessagingTimeout(*focused, messagingTimeout);
    return FocusedText(accessibility_, screens_, std::move(*focused));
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
std::optional<T> FocusedText::attribute(std::string_view name) const {
    return valueOf<T>(accessibility_->copyAttributeValue(element_, name));
}

bool FocusedText::isSecure() const {
    return role_ == AXRoleName::secureTextField || subrole_ == AXRoleName::secureTextField;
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
    const AXResult<bool> settable = accessibility_->isAttributeSettable(element_, name);
    return settable.status == AXError::success && settable.value.value_or(false);
}

bool FocusedText::canSelect() const {
    return isSettable(AXAttribute::selectedTextRange);
}

void FocusedText::select(TextRange range) const {
    accessibility_->setAttributeValue(element_, AXAttribute::selectedTextRange, range);
}

bool FocusedText::replaceSelection(const std::u16string& text) const {
    return isSettable(AXAttribute::selectedText) &&
           accessibility_->setAttributeValue(element_, AXAttribute::selectedText, text) ==
               AXError::success;
}

std::optional<Rect> FocusedText::screenRect(TextRange range) const {
    auto bounds = valueOf<Rect>(accessibility_->copyParameterizedAttributeValue(
        element_, AXAttribute::boundsForRange, range));
    // A caret is zero wide but never zero high; anything else is not a place on the screen.
    if (!bounds || !(bounds->width >= 0) || !(bounds->height > 0)) {
        return std::nullopt;
    }
    std::vector<Screen> screens = screens_->screens();
    const double primaryHeight = screens.empty() ? 0 : screens.front().frame.height;
    return Rect{bounds->x, primaryHeight - bounds->maxY(), bounds->width, bounds->height};
}

}  // namespace tervala
