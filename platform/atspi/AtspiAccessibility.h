#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Workspace.h"
#include "platform/atspi/AtspiWorker.h"

namespace tervala::atspi {

class AtspiElement;

// The accessibility interface over AT-SPI 2. The core's attributes map onto AT-SPI's text
// interfaces: the value is the whole text read with its explicit length, the selected range
// the first selection or the caret, both in UTF-16 whatever the toolkit counts in; the
// password role is the secure subrole and its text is never read. Every question runs on the
// libatspi worker and gives up by the messaging timeout, also for an application seen for the
// first time. Chromium misreports selections in a text holding a character beyond the first
// plane: there only the range just set, with the caret at its end, is believed; the direct write is
// offered only by GTK, where deleting and inserting leaves no undo history of the user's to wipe.
// GTK 4's text rectangles are in its window only, placed on the screen by where the active
// window is. A terminal's role is AXTerminal. An application that the bus cannot name in time is
// an element to which no question is answered, as a hung one.
class AtspiAccessibility final : public Accessibility {
public:
    // The top-left corner of the active window on the screen, absent when unknown.
    using WindowOrigin = std::function<std::optional<Point>()>;

    explicit AtspiAccessibility(WindowOrigin activeWindowOrigin = {});

    // Whether an accessibility bus answered when the worker started.
    bool isAvailable() const { return worker_->isReady(); }
    // The processes of the applications on the accessibility bus; absent when it does not
    // answer within the messaging timeout.
    std::optional<std::vector<int>> applicationProcesses();
    // The application whose window the desktop marks active, named as it names itself; absent
    // when none is or the bus does not answer within the messaging timeout.
    std::optional<RunningApplication> activeApplication();

    AXElementRef createApplication(int pid) override;
    AXError setMessagingTimeout(const AXElementRef& element, float seconds) override;
    AXResult<AXValue> copyAttributeValue(const AXElementRef& element,
                                         std::string_view attribute) override;
    AXResult<bool> isAttributeSettable(const AXElementRef& element,
                                       std::string_view attribute) override;
    AXError setAttributeValue(const AXElementRef& element, std::string_view attribute,
                              const AXValue& value) override;
    AXResult<AXValue> copyParameterizedAttributeValue(const AXElementRef& element,
                                                      std::string_view attribute,
                                                      const AXValue& parameter) override;

private:
    using Element = std::shared_ptr<const AtspiElement>;

    // Runs job on the worker within the timeout; cannotComplete when it did not answer.
    template <class T>
    AXResult<T> ask(const AXElementRef& element, std::function<AXResult<T>(const Element&)> job);

    void setTimeoutOnWorker(std::int64_t milliseconds);

    // The element last found focused, and its application; used on the worker only.
    struct LastFocus {
        Element application;
        std::shared_ptr<AtspiElement> focused;
    };

    std::shared_ptr<AtspiWorker> worker_;
    WindowOrigin activeWindowOrigin_;
    std::shared_ptr<LastFocus> lastFocus_ = std::make_shared<LastFocus>();
    std::atomic<std::int64_t> timeoutMilliseconds_;
};

}  // namespace tervala::atspi
