#pragma once

namespace tervala::wayland {

// Asks the desktop portal, without waiting, which of the interfaces a desktop without wlroots'
// protocols would need it offers, and at which version, and logs what it answers. The program
// does not use them yet; the log says what this desktop could give.
class PortalInterfaces {
public:
    static void logOffered();
};

}  // namespace tervala::wayland
