#include "platform/atspi/AtspiElement.h"

#include <atspi/atspi.h>

namespace tervala::atspi {

AtspiElement::AtspiElement(std::shared_ptr<AtspiWorker> worker, AtspiAccessible* accessible,
                           std::string toolkit)
    : worker_(std::move(worker)), accessible_(accessible), toolkit_(std::move(toolkit)) {}

AtspiElement::~AtspiElement() {
    if (accessible_ != nullptr) {
        worker_->post([accessible = accessible_] { g_object_unref(accessible); });
    }
}

bool AtspiElement::isSameElement(const AXElement& other) const {
    const auto* atspi = dynamic_cast<const AtspiElement*>(&other);
    return atspi != nullptr && accessible_ != nullptr && atspi->accessible_ == accessible_;
}

}  // namespace tervala::atspi
