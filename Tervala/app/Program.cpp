#include "Tervala/app/Program.h"

namespace tervala {

Program::Program(Platform& platform) : platform_(platform) {}

void Program::launch() { platform_.application().setActivationPolicy(Application::ActivationPolicy::accessory); }

}  // namespace tervala
