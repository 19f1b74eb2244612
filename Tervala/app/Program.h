#pragma once

#include "platform/Platform.h"

namespace tervala {

// The running program: the one instance of every shared service, built from a platform's
// ports by the composition root (the entry point, the scenario runner, a test fixture).
class Program {
public:
    explicit Program(Platform& platform);

    // Starts the program as the entry point does: an accessory application whose launch runs.
    void launch();

private:
    Platform& platform_;
};

}  // namespace tervala
