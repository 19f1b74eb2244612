#pragma once

#include "platform/Accessibility.h"
#include "platform/standin/StandInNotice.h"

namespace tervala::standin {

// No accessibility interface yet: every question is answered as by a disabled interface, so
// the program takes its keyboard route or tells the user.
class StandInAccessibility final : public Accessibility {
public:
    StandInAccessibility() {
        announceStandIn("the accessibility interface", "other programs' fields cannot be read");
    }

    AXElementRef createApplication(int /*pid*/) override { return std::make_shared<AXElement>(); }
    AXError setMessagingTimeout(const AXElementRef& /*element*/, float /*seconds*/) override {
        return AXError::apiDisabled;
    }
    AXResult<AXValue> copyAttributeValue(const AXElementRef& /*element*/,
                                         std::string_view /*attribute*/) override {
        return {AXError::apiDisabled, std::nullopt};
    }
    AXResult<bool> isAttributeSettable(const AXElementRef& /*element*/,
                                       std::string_view /*attribute*/) override {
        return {AXError::apiDisabled, std::nullopt};
    }
    AXError setAttributeValue(const AXElementRef& /*element*/, std::string_view /*attribute*/,
                              const AXValue& /*value*/) override {
        return AXError::apiDisabled;
    }
    AXResult<AXValue> copyParameterizedAttributeValue(const AXElementRef& /*element*/,
                                                      std::string_view /*attribute*/,
                                                      const AXValue& /*parameter*/) override {
        return {AXError::apiDisabled, std::nullopt};
    }
};

}  // namespace tervala::standin
