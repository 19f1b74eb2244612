#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace tervala::wayland {

// The desktop portal's interfaces this program can use, with the version of each, read once at
// start by introspection.
class PortalInterfaces {
public:
    static constexpr const char* globalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
    static constexpr const char* remoteDesktop = "org.freedesktop.portal.RemoteDesktop";
    static constexpr const char* clipboard = "org.freedesktop.portal.Clipboard";
    // Where hosted programs give their application id (xdg-desktop-portal 1.19.3 and later).
    static constexpr const char* registry = "org.freedesktop.host.portal.Registry";

    // Asks the portal, started by the bus where it is not running, at most until deadline, and
    // logs what it offers; none where no portal answers in time.
    static PortalInterfaces read(std::chrono::milliseconds deadline);
    // What a desktop without a portal has.
    PortalInterfaces() = default;

    // The interface's version; 0 where it is not offered.
    std::uint32_t version(const char* interface) const;
    bool has(const char* interface) const { return version(interface) > 0; }

private:
    std::map<std::string, std::uint32_t> versions_;
};

}  // namespace tervala::wayland
