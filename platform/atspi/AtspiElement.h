#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Accessibility.h"
#include "platform/atspi/AtspiWorker.h"
#include "support/TextRange.h"

// libatspi's own name for an object.
// NOLINTNEXTLINE(bugprone-reserved-identifier,modernize-use-using)
typedef struct _AtspiAccessible AtspiAccessible;

namespace tervala::atspi {

// An object of another application's accessibility tree. It holds a reference that is let go
// on the worker, and the name of the toolkit that drew it, which decides its offset unit. An
// element without an object stands for an application that did not answer in time.
class AtspiElement final : public AXElement {
public:
    // Takes over the reference, if any.
    AtspiElement(std::shared_ptr<AtspiWorker> worker, AtspiAccessible* accessible,
                 std::string toolkit);
    ~AtspiElement() override;
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;

    // libatspi keeps one proxy per remote object while it is referenced, so two elements
    // naming the same object hold the same proxy.
    bool isSameElement(const AXElement& other) const override;

    // For the worker's jobs only.
    AtspiAccessible* accessible() const { return accessible_; }
    const std::string& toolkit() const { return toolkit_; }
    // The selection last set through this element (UTF-16), for toolkits whose selection
    // reads cannot be believed; kept on the worker, like every call on the object.
    const std::optional<TextRange>& selectionSet() const { return selectionSet_; }
    void rememberSelectionSet(TextRange range) const { selectionSet_ = range; }

private:
    std::shared_ptr<AtspiWorker> worker_;
    AtspiAccessible* accessible_;
    std::string toolkit_;
    mutable std::optional<TextRange> selectionSet_;
};

}  // namespace tervala::atspi
