#pragma once

#include "platform/Accessibility.h"
#include "platform/sim/SimAccessibilityPermission.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimEventLoop.h"

namespace tervala::sim {

// The accessibility interface of the simulated applications, answering as each one would, and
// only to a program that holds the permission.
class SimAccessibility final : public Accessibility {
public:
    // How long a question to a hung application takes when no messaging timeout was set.
    static constexpr std::chrono::seconds systemMessagingTimeout{6};

    SimAccessibility(SimDesktop& desktop, SimEventLoop& loop,
                     const SimAccessibilityPermission& permission)
        : desktop_(desktop), loop_(loop), permission_(permission) {}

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

    int calls = 0;  // every question asked, to show that a test touched nothing

private:
    struct Target {
        SimDesktopApp* application = nullptr;
        SimElement* element = nullptr;  // absent for the application element itself
    };
    // The application an element belongs to, when it is running and answering.
    std::optional<Target> answering(const AXElementRef& element, AXError& status);

    AXResult<AXValue> applicationAttribute(SimDesktopApp& app, std::string_view attribute);
    AXResult<AXValue> elementAttribute(const SimElement& element, std::string_view attribute);
    AXError setElementAttribute(SimDesktopApp& app, SimElement& element, std::string_view attribute,
                                const AXValue& value);

    SimDesktop& desktop_;
    SimEventLoop& loop_;
    const SimAccessibilityPermission& permission_;
};

}  // namespace tervala::sim
