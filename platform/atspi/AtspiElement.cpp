#include "platform/atspi/AtspiElement.h"

#include <atspi/atspi.h>

namespace tervala::atspi {

AtspiElement::AtspiElement(std::shared_ptr<AtspiWorker> worker, AtspiAccessible* accessible,
                           std::string toolkit)
    : worker_(std::move(worker)), accessible_(accessible), toolkit_(std::move(toolkit)) {}

AtspiElement::~AtspiElement() {
    worker_->post([accessible = accessible_] { g_object_unref(accessible); });
}

}  // namespace tervala::atspi
