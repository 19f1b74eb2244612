#include "platform/atspi/AtspiAccessibility.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <thread>

#include "platform/atspi/AtspiCalls.h"
#include "platform/atspi/AtspiElement.h"
#include "support/Utf16.h"

namespace tervala::atspi {

namespace {

// Until the core says otherwise: the facts of a hung application bound every call to this.
constexpr std::int64_t defaultTimeout = 400;
constexpr std::int64_t shortestTimeout = 50;

template <class T>
AXResult<T> found(T value) {
    return {AXError::success, std::move(value)};
}

template <class T>
AXResult<T> absent(AXError status) {
    return {status, std::nullopt};
}

// The core's names for the roles of text fields and terminals; any other role keeps AT-SPI's
// own name.
std::string roleOf(AtspiAccessible* object) {
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    if (role == ATSPI_ROLE_TERMINAL) {
        return std::string(AXRoleName::terminal);
    }
    const bool textual = role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY ||
                         role == ATSPI_ROLE_PASSWORD_TEXT ||
                         (calls::isEditable(object) && calls::hasText(object));
    if (!textual) {
        return calls::roleName(object);
    }
    return std::string(calls::isMultiLine(object) ? AXRoleName::textArea : AXRoleName::textField);
}

// Chromium misreads a selection once its text holds a character beyond the first plane (ends
// shifted, or collapsed to 0..0), while its caret reads right. There a selection is believed
// only as the range set through this element, once one exists with the caret at its end; any
// other is refused, and the keyboard route copies it instead.
std::optional<TextRange> selectedRange(const AtspiElement& field, const TextOffsets& offsets) {
    AtspiAccessible* object = field.accessible();
    const auto size = static_cast<std::int64_t>(offsets.text().size());
    if (field.toolkit() != "Chromium" || !offsets.hasAstralBefore(size) ||
        !calls::hasSelection(object)) {
        return calls::selection(object, offsets);
    }
    const std::optional<TextRange>& set = field.selectionSet();
    const std::optional<std::int64_t> caret = calls::caret(object, offsets);
    if (set && set->length > 0 && caret && *caret == set->end()) {
        return set;
    }
    return std::nullopt;
}

// Chromium works out where its accessible text lies only once asked: the first rectangle of
// a range comes back empty, the right one a few milliseconds later. The caret past the last
// character has no rectangle there at all, so it is asked once.
std::optional<Rect> boundsOf(const AtspiElement& field, const TextOffsets& offsets, TextRange range,
                             calls::Coordinates coordinates, std::chrono::milliseconds timeout) {
    constexpr std::chrono::milliseconds pause(10);
    const auto deadline = std::chrono::steady_clock::now() + timeout / 4;
    const bool laidOutWhenAsked = field.toolkit() == "Chromium" &&
                                  range.location < static_cast<std::int64_t>(offsets.text().size());
    std::optional<Rect> rect = calls::bounds(field.accessible(), offsets, range, coordinates);
    while (laidOutWhenAsked && rect && rect->width == 0 && rect->height == 0 &&
           std::chrono::steady_clock::now() + pause < deadline) {
        std::this_thread::sleep_for(pause);
        rect = calls::bounds(field.accessible(), offsets, range, coordinates);
    }
    return rect;
}

// GTK 4 names itself in capitals, GTK 3 in small letters.
bool isGtk4(const AtspiElement& field) {
    return field.toolkit() == "GTK";
}

// GTK 4's text view applies an added selection but never answers, and its SetSelection only
// clears; waiting would hold the press for the whole timeout.
bool select(const AtspiElement& field, const TextOffsets& offsets, TextRange range) {
    return isGtk4(field) && range.length > 0
               ? calls::addSelectionUnanswered(field.accessible(), offsets, range)
               : calls::setSelection(field.accessible(), offsets, range);
}

// GTK's bridges take the insert length in bytes and leave an undo history untouched; Qt's
// wipes its line edit's history and Chromium has no editable text.
bool writesDirectly(const AtspiElement& field) {
    return field.toolkit().starts_with("GTK") || field.toolkit() == "gtk";
}

}  // namespace

AtspiAccessibility::AtspiAccessibility(WindowOrigin activeWindowOrigin)
    : worker_(AtspiWorker::shared()),
      activeWindowOrigin_(std::move(activeWindowOrigin)),
      timeoutMilliseconds_(defaultTimeout) {
    setTimeoutOnWorker(defaultTimeout);
}

void AtspiAccessibility::setTimeoutOnWorker(std::int64_t milliseconds) {
    if (worker_->isReady()) {
        worker_->post([milliseconds] { atspi_set_timeout(static_cast<gint>(milliseconds), 0); });
    }
}

template <class T>
AXResult<T> AtspiAccessibility::ask(const AXElementRef& element,
                                    std::function<AXResult<T>(const Element&)> job) {
    auto field = std::dynamic_pointer_cast<const AtspiElement>(element);
    if (!field) {
        return absent<T>(AXError::invalidUIElement);
    }
    if (field->accessible() == nullptr) {
        return absent<T>(AXError::cannotComplete);
    }
    std::optional<AXResult<T>> answer =
        worker_->call<AXResult<T>>([job = std::move(job), field] { return job(field); },
                                   std::chrono::milliseconds(timeoutMilliseconds_.load()));
    return answer ? std::move(*answer) : absent<T>(AXError::cannotComplete);
}

AXElementRef AtspiAccessibility::createApplication(int pid) {
    // Without an accessibility bus no application is on it.
    if (!worker_->isReady()) {
        return nullptr;
    }
    std::optional<AXElementRef> application = worker_->call<AXElementRef>(
        [worker = worker_, pid]() -> AXElementRef {
            AtspiAccessible* found = calls::application(pid);
            if (found == nullptr) {
                return nullptr;
            }
            return std::make_shared<AtspiElement>(worker, found, calls::toolkitName(found));
        },
        std::chrono::milliseconds(timeoutMilliseconds_.load()));
    // Unanswered in time: every question to it goes unanswered too, as to a hung application.
    return application ? *application : std::make_shared<AtspiElement>(worker_, nullptr, "");
}

std::optional<std::vector<int>> AtspiAccessibility::applicationProcesses() {
    return worker_->call<std::vector<int>>([] { return calls::applicationProcesses(); },
                                           std::chrono::milliseconds(timeoutMilliseconds_.load()));
}

std::optional<RunningApplication> AtspiAccessibility::activeApplication() {
    const auto active = worker_->call<std::optional<calls::ActiveApplication>>(
        [] { return calls::activeApplication(); },
        std::chrono::milliseconds(timeoutMilliseconds_.load()));
    if (!active || !*active) {
        return std::nullopt;
    }
    const calls::ActiveApplication& found = **active;
    return RunningApplication{.processIdentifier = found.pid,
                              .bundleIdentifier = found.name.empty()
                                                      ? std::nullopt
                                                      : std::optional<std::string>(found.name)};
}

// libatspi has one timeout for every call; the first seconds of a new application get no
// longer grace, since a hung one would hold each call for up to fifteen seconds.
AXError AtspiAccessibility::setMessagingTimeout(const AXElementRef& /*element*/, float seconds) {
    const std::int64_t milliseconds =
        std::max(shortestTimeout, static_cast<std::int64_t>(seconds * 1000));
    if (timeoutMilliseconds_.exchange(milliseconds) != milliseconds) {
        setTimeoutOnWorker(milliseconds);
    }
    return AXError::success;
}

AXResult<AXValue> AtspiAccessibility::copyAttributeValue(const AXElementRef& element,
                                                         std::string_view attribute) {
    const std::string name(attribute);
    const std::int64_t timeout = timeoutMilliseconds_.load();
    return ask<AXValue>(element, [name, timeout, worker = worker_,
                                  last = lastFocus_](const Element& field) {
        AtspiAccessible* object = field->accessible();
        if (name == AXAttribute::focusedUIElement) {
            // Searched again for half the timeout at most, so the answer still comes in time.
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout / 2);
            if (AtspiAccessible* focused = calls::focusedObject(object, deadline)) {
                *last = {field, std::make_shared<AtspiElement>(worker, focused, field->toolkit())};
                return found<AXValue>(AXElementRef(last->focused));
            }
            // Qt takes the focus from its window while another client holds a key grab (the
            // hot key's, until the user lets go): the element focused before is still the one.
            if (last->focused && last->application->accessible() == object &&
                calls::isShown(last->focused->accessible())) {
                return found<AXValue>(AXElementRef(last->focused));
            }
            return absent<AXValue>(AXError::noValue);
        }
        if (name == AXAttribute::role) {
            return found<AXValue>(utf16(roleOf(object)));
        }
        if (name == AXAttribute::subrole) {
            return calls::isPassword(object) ? found<AXValue>(utf16(AXRoleName::secureTextField))
                                             : absent<AXValue>(AXError::noValue);
        }
        // Gecko's editor, measured: a paste over a whole line after a <br> or a kept newline
        // puts it at the end of the line above, as the user's own Shift+Home and Ctrl+V do.
        if (name == AXAttribute::joinsLineOnPaste) {
            return found<AXValue>(field->toolkit() == "Gecko");
        }
        if (name != AXAttribute::value && name != AXAttribute::selectedTextRange) {
            return absent<AXValue>(AXError::attributeUnsupported);
        }
        // A password field's text is never read: GTK4 gives it in the clear.
        std::optional<TextOffsets> offsets = calls::text(object, field->toolkit());
        if (!offsets) {
            return absent<AXValue>(AXError::failure);
        }
        if (name == AXAttribute::value) {
            return found<AXValue>(offsets->text());
        }
        const std::optional<TextRange> range = selectedRange(*field, *offsets);
        return range ? found<AXValue>(*range) : absent<AXValue>(AXError::failure);
    });
}

AXResult<bool> AtspiAccessibility::isAttributeSettable(const AXElementRef& element,
                                                       std::string_view attribute) {
    const std::string name(attribute);
    return ask<bool>(element, [name](const Element& field) {
        AtspiAccessible* object = field->accessible();
        if (name == AXAttribute::selectedTextRange) {
            return found(calls::hasText(object) && !calls::isPassword(object));
        }
        if (name == AXAttribute::value) {
            return found(calls::isEditable(object));
        }
        if (name == AXAttribute::selectedText) {
            return found(writesDirectly(*field) && calls::hasEditableText(object) &&
                         calls::isEditable(object));
        }
        return found(false);
    });
}

AXError AtspiAccessibility::setAttributeValue(const AXElementRef& element,
                                              std::string_view attribute, const AXValue& value) {
    const std::string name(attribute);
    return ask<bool>(element,
                     [name, value](const Element& field) {
                         AtspiAccessible* object = field->accessible();
                         if (name == AXAttribute::manualAccessibility) {
                             calls::wakeTree(object);
                             return found(true);
                         }
                         const auto* range = std::get_if<TextRange>(&value);
                         const auto* text = std::get_if<std::u16string>(&value);
                         const bool applies =
                             (name == AXAttribute::selectedTextRange && range) ||
                             (name == AXAttribute::selectedText && text && writesDirectly(*field));
                         if (!applies) {
                             return absent<bool>(AXError::attributeUnsupported);
                         }
                         std::optional<TextOffsets> offsets = calls::text(object, field->toolkit());
                         const bool done = offsets && (range ? select(*field, *offsets, *range)
                                                             : calls::replaceSelection(
                                                                   object, *offsets, utf8(*text)));
                         if (done && range) {
                             field->rememberSelectionSet(*range);
                         }
                         return done ? found(true) : absent<bool>(AXError::failure);
                     })
        .status;
}

AXResult<AXValue> AtspiAccessibility::copyParameterizedAttributeValue(const AXElementRef& element,
                                                                      std::string_view attribute,
                                                                      const AXValue& parameter) {
    const auto* range = std::get_if<TextRange>(&parameter);
    if (attribute != AXAttribute::boundsForRange || !range) {
        return absent<AXValue>(AXError::attributeUnsupported);
    }
    const auto field = std::dynamic_pointer_cast<const AtspiElement>(element);
    const auto coordinates =
        field && isGtk4(*field) ? calls::Coordinates::window : calls::Coordinates::screen;
    const std::chrono::milliseconds timeout(timeoutMilliseconds_.load());
    AXResult<AXValue> bounds =
        ask<AXValue>(element, [range = *range, coordinates, timeout](const Element& field) {
            std::optional<TextOffsets> offsets = calls::text(field->accessible(), field->toolkit());
            std::optional<Rect> rect =
                offsets ? boundsOf(*field, *offsets, range, coordinates, timeout) : std::nullopt;
            return rect ? found<AXValue>(*rect) : absent<AXValue>(AXError::failure);
        });
    if (coordinates == calls::Coordinates::screen || !bounds.value) {
        return bounds;
    }
    const std::optional<Point> origin =
        activeWindowOrigin_ ? activeWindowOrigin_() : std::optional<Point>();
    if (!origin) {
        return absent<AXValue>(AXError::failure);
    }
    Rect onScreen = std::get<Rect>(*bounds.value);
    onScreen.x += origin->x;
    onScreen.y += origin->y;
    return found<AXValue>(onScreen);
}

}  // namespace tervala::atspi
