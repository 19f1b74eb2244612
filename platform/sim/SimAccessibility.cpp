#include "platform/sim/SimAccessibility.h"

#include "support/Utf16.h"

namespace tervala::sim {

namespace {

// The element that stands for a whole application.
class SimApplicationElement final : public AXElement {
public:
    explicit SimApplicationElement(int pid) : pid(pid) {}
    const int pid;
};

template <class T>
AXResult<AXValue> answer(T value) {
    return {AXError::success, AXValue(std::move(value))};
}

AXResult<AXValue> failure(AXError status) {
    return {status, std::nullopt};
}

}  // namespace

AXElementRef SimAccessibility::createApplication(int pid) {
    return std::make_shared<SimApplicationElement>(pid);
}

std::optional<SimAccessibility::Target> SimAccessibility::answering(const AXElementRef& element,
                                                                    AXError& status) {
    ++calls;
    if (!permission_.trusted) {
        status = AXError::apiDisabled;
        return std::nullopt;
    }
    status = AXError::illegalArgument;
    int pid = 0;
    SimElement* simElement = nullptr;
    if (auto* app = dynamic_cast<SimApplicationElement*>(element.get())) {
        pid = app->pid;
    } else if ((simElement = dynamic_cast<SimElement*>(element.get()))) {
        pid = simElement->pid;
    } else {
        return std::nullopt;
    }
    SimDesktopApp* application = desktop_.application(pid);
    if (application && !application->answers) {
        // The caller waits out the element's messaging timeout, blocked, before it gives up.
        const float timeout =
            simElement ? simElement->messagingTimeout : application->messagingTimeout;
        loop_.stall(timeout > 0 ? std::chrono::duration_cast<Duration>(
                                      std::chrono::duration<float>(timeout))
                                : std::chrono::duration_cast<Duration>(systemMessagingTimeout));
    }
    status = !application               ? AXError::invalidUIElement
             : !application->answers    ? AXError::cannotComplete
             : !application->accessible ? AXError::apiDisabled
                                        : AXError::success;
    if (status != AXError::success) {
        return std::nullopt;
    }
    return Target{application, simElement};
}

AXError SimAccessibility::setMessagingTimeout(const AXElementRef& element, float seconds) {
    if (auto* app = dynamic_cast<SimApplicationElement*>(element.get())) {
        if (SimDesktopApp* application = desktop_.application(app->pid)) {
            application->messagingTimeout = seconds;
            return AXError::success;
        }
    } else if (auto* simElement = dynamic_cast<SimElement*>(element.get())) {
        simElement->messagingTimeout = seconds;
        return AXError::success;
    }
    return AXError::illegalArgument;
}

AXResult<AXValue> SimAccessibility::copyAttributeValue(const AXElementRef& element,
                                                       std::string_view attribute) {
    AXError status;
    std::optional<Target> target = answering(element, status);
    if (!target) {
        return failure(status);
    }
    if (!target->element) {
        return applicationAttribute(*target->application, attribute);
    }
    if (target->application->beforeAnswering) {
        target->application->beforeAnswering(*target->element, attribute, false);
    }
    return elementAttribute(*target->element, attribute);
}

AXResult<AXValue> SimAccessibility::applicationAttribute(SimDesktopApp& app,
                                                         std::string_view attribute) {
    if (attribute != AXAttribute::focusedUIElement) {
        return failure(AXError::attributeUnsupported);
    }
    if (!app.focused || (app.treeNeedsManualAccessibility && !app.manualAccessibility)) {
        return failure(AXError::noValue);
    }
    return answer(AXElementRef(app.focused));
}

AXResult<AXValue> SimAccessibility::elementAttribute(const SimElement& element,
                                                     std::string_view attribute) {
    if (attribute == AXAttribute::role || attribute == AXAttribute::subrole) {
        const auto& text = attribute == AXAttribute::role ? element.role : element.subrole;
        return text ? answer(utf16(*text)) : failure(AXError::noValue);
    }
    if (attribute == AXAttribute::value && element.hasValue) {
        return element.valueIsAttributed ? answer(AXOtherValue{"NSAttributedString"})
                                         : answer(element.value);
    }
    if (attribute == AXAttribute::selectedTextRange && element.hasValue &&
        element.reportsSelection) {
        return answer(element.selection);
    }
    if (attribute == AXAttribute::selectedText && element.hasValue && element.reportsSelection) {
        return answer(element.selectedText());
    }
    if (attribute == AXAttribute::insertionPointLineNumber && element.insertionPointLineNumber) {
        return answer(*element.insertionPointLineNumber);
    }
    if (attribute == AXAttribute::joinsLineOnPaste && element.joinsLineOnPaste) {
        return answer(true);
    }
    return failure(AXError::noValue);
}

AXResult<bool> SimAccessibility::isAttributeSettable(const AXElementRef& element,
                                                     std::string_view attribute) {
    AXError status;
    std::optional<Target> target = answering(element, status);
    if (!target) {
        return {status, std::nullopt};
    }
    if (!target->element) {
        return {AXError::success, attribute == AXAttribute::manualAccessibility &&
                                      target->application->acceptsManualAccessibility};
    }
    return {AXError::success, target->element->settable.contains(attribute)};
}

AXError SimAccessibility::setAttributeValue(const AXElementRef& element, std::string_view attribute,
                                            const AXValue& value) {
    AXError status;
    std::optional<Target> target = answering(element, status);
    if (!target) {
        return status;
    }
    SimDesktopApp& app = *target->application;
    if (target->element) {
        if (app.beforeAnswering) {
            app.beforeAnswering(*target->element, attribute, true);
        }
        return setElementAttribute(app, *target->element, attribute, value);
    }
    if (attribute != AXAttribute::manualAccessibility) {
        return AXError::attributeUnsupported;
    }
    ++app.manualAccessibilityRequests;
    const bool* on = std::get_if<bool>(&value);
    if (!app.acceptsManualAccessibility || !on) {
        return AXError::attributeUnsupported;
    }
    app.manualAccessibility = *on;
    return AXError::success;
}

AXError SimAccessibility::setElementAttribute(SimDesktopApp& app, SimElement& element,
                                              std::string_view attribute, const AXValue& value) {
    if (!element.settable.contains(attribute)) {
        return AXError::attributeUnsupported;
    }
    if (attribute == AXAttribute::selectedTextRange) {
        const TextRange* range = std::get_if<TextRange>(&value);
        if (!range) {
            return AXError::illegalArgument;
        }
        if (!app.ignoresSelectedTextRange) {
            element.select(*range);
        }
        return AXError::success;
    }
    const std::u16string* text = std::get_if<std::u16string>(&value);
    if (!text) {
        return AXError::illegalArgument;
    }
    if (attribute == AXAttribute::selectedText) {
        using Write = SimDesktopApp::SelectedTextWrite;
        if (app.selectedTextWrite == Write::replacesLate) {
            loop_.postAfter(app.lateWriteDelay,
                            [weak = std::weak_ptr(app.focused), &element, written = *text] {
                                // Only while the element still lives as the one focused then.
                                if (weak.lock().get() == &element) {
                                    element.replaceSelection(written);
                                }
                            });
            return AXError::success;
        }
        if (app.selectedTextWrite != Write::changesNothing) {
            element.replaceSelection(*text);
        }
        if (app.selectedTextWrite == Write::changesMore) {
            element.value += app.extraOnWrite;
        }
        return AXError::success;
    }
    if (attribute == AXAttribute::value) {
        element.undoHistory.push_back({element.value, element.selection});
        element.value = *text;
        element.select({static_cast<std::int64_t>(text->size()), 0});
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

AXResult<AXValue> SimAccessibility::copyParameterizedAttributeValue(const AXElementRef& element,
                                                                    std::string_view attribute,
                                                                    const AXValue& parameter) {
    AXError status;
    std::optional<Target> target = answering(element, status);
    if (!target) {
        return failure(status);
    }
    const TextRange* range = std::get_if<TextRange>(&parameter);
    if (!target->element || attribute != AXAttribute::boundsForRange) {
        return failure(AXError::attributeUnsupported);
    }
    if (!range) {
        return failure(AXError::illegalArgument);
    }
    if (std::optional<Rect> bounds = target->element->boundsForRange(*range)) {
        return answer(*bounds);
    }
    return failure(AXError::noValue);
}

}  // namespace tervala::sim
