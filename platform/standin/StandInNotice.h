#pragma once

#include "Tervala/support/Logger.h"

namespace tervala::standin {

// Says in the log that a port is only stood in for on this desktop; each stand-in says it
// once, when it is made.
inline void announceStandIn(const char* port, const char* meanwhile) {
    appLog().log("stand-in for %{public}s: not provided on this desktop yet; %{public}s", port,
                 meanwhile);
}

}  // namespace tervala::standin
