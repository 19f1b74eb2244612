#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/AXNames.h"
#include "support/Geometry.h"
#include "support/TextRange.h"

namespace tervala {

// An element of another application's accessibility tree; each backend derives its own.
class AXElement {
public:
    virtual ~AXElement() = default;
    // Whether both stand for one element of the tree; a backend whose handles are proxies that
    // may be made afresh for the same element compares what they point at.
    virtual bool isSameElement(const AXElement& other) const { return this == &other; }
};
using AXElementRef = std::shared_ptr<AXElement>;

// A value whose kind the system does not use (an attributed text, an array, ...), named by its
// type so that logs and tests can tell what it was.
struct AXOtherValue {
    std::string typeName;
    bool operator==(const AXOtherValue&) const = default;
};

// An attribute value with its kind kept apart: plain text, element, range, rectangle, boolean,
// integer number, or something else.
using AXValue =
    std::variant<std::u16string, AXElementRef, TextRange, Rect, bool, std::int64_t, AXOtherValue>;

// The statuses of the accessibility interface; success is 0.
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    notImplemented = -25208,
    apiDisabled = -25211,
    noValue = -25212,
};

template <class T>
struct AXResult {
    AXError status = AXError::failure;
    std::optional<T> value;  // may be absent even on success ("gives nothing")
};

// The accessibility interface of the desktop (AXUIElement on macOS, AT-SPI on Linux). Ranges
// are in UTF-16 units; rectangles are in its own top-left-origin screen space.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual AXElementRef createApplication(int pid) = 0;
    virtual AXError setMessagingTimeout(const AXElementRef& element, float seconds) = 0;
    virtual AXResult<AXValue> copyAttributeValue(const AXElementRef& element,
                                                 std::string_view attribute) = 0;
    virtual AXResult<bool> isAttributeSettable(const AXElementRef& element,
                                               std::string_view attribute) = 0;
    virtual AXError setAttributeValue(const AXElementRef& element, std::string_view attribute,
                                      const AXValue& value) = 0;
    virtual AXResult<AXValue> copyParameterizedAttributeValue(const AXElementRef& element,
                                                              std::string_view attribute,
                                                              const AXValue& parameter) = 0;
};

}  // namespace tervala
