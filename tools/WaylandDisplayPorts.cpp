#include "platform/atspi/AtspiWorkspace.h"
#include "platform/qt/NotificationToastPanel.h"
#include "platform/wayland/CommandHotKeys.h"
#include "platform/wayland/DataControlPasteboard.h"
#include "platform/wayland/LayerShellToastPanel.h"
#include "platform/wayland/MissingKeyEventPoster.h"
#include "platform/wayland/MissingPasteboard.h"
#include "platform/wayland/MissingToastPanel.h"
#include "platform/wayland/PortalHotKeys.h"
#include "platform/wayland/PortalInterfaces.h"
#include "platform/wayland/PortalKeyEventPoster.h"
#include "platform/wayland/PortalPasteboard.h"
#include "platform/wayland/RemoteDesktopSession.h"
#include "platform/wayland/SeatKeymap.h"
#include "platform/wayland/SessionNotes.h"
#include "platform/wayland/UnseenSecureInput.h"
#include "platform/wayland/VirtualKeyboardPoster.h"
#include "platform/wayland/WaylandKeyLayouts.h"
#include "support/Logger.h"
#include "tools/DisplayPorts.h"

#include <cstdlib>
#include <stdexcept>

namespace tervala::tools {

namespace {

using wayland::PortalInterfaces;
using wayland::WaylandConnection;

// A port the compositor could not give: said in the log, and to the user in the settings.
struct Lack {
    const char* logLine;
    const char* userLine;
};

constexpr Lack noKeys{
    "wayland: no zwp_virtual_keyboard_manager_v1 and no RemoteDesktop portal: no synthetic keys, "
    "so no paste",
    "이 데스크톱은 가상 키보드(virtual-keyboard)도 원격 제어 포털도 주지 않아 붙여 넣을 수 "
    "없습니다."};
constexpr Lack noClipboard{
    "wayland: no zwlr_data_control_manager_v1 and no Clipboard portal: the clipboard cannot be "
    "saved, so no paste",
    "이 데스크톱은 백그라운드 클립보드(data-control도 클립보드 포털도)를 주지 않아 붙여 넣지 "
    "않습니다."};
constexpr Lack noLayerShell{
    "wayland: no zwlr_layer_shell_v1 and no notification server: the toast is not shown",
    "이 컴포지터는 레이어 셸(layer-shell)을 주지 않고 알림 서버도 없어 알림 말풍선을 보여 주지 "
    "못합니다."};

// The application id the desktops know the program by: its desktop file's name.
constexpr const char* applicationId = "com.tolka.tervala";
// A portal that is not up by then is taken as missing rather than holding the start.
constexpr std::chrono::seconds portalDeadline{3};

template <class Port, class Found>
std::unique_ptr<Port> orMissing(Found found, std::unique_ptr<Port> missing, const Lack& lack,
                                std::vector<std::string>& limits) {
    if (found) {
        return found;
    }
    appLog().error("%{public}s", lack.logLine);
    limits.emplace_back(lack.userLine);
    return missing;
}

void logGlobals(const WaylandConnection& connection) {
    std::string offered;
    for (const WaylandConnection::Global& global : connection.globals()) {
        offered +=
            (offered.empty() ? "" : ", ") + global.interface + " " + std::to_string(global.version);
    }
    appLog().log("wayland: the compositor offers %{public}s", offered);
}

// The program's keymap: the compositor's where it hands one over, else the environment's.
std::unique_ptr<wayland::WaylandKeyLayouts> programKeyLayouts(
    std::vector<std::shared_ptr<void>>& parts) {
    std::unique_ptr<wayland::XkbKeymap> keymap = wayland::XkbKeymap::fromEnvironment();
    if (!keymap) {
        throw std::runtime_error("xkbcommon cannot make a keymap for the program's keyboard");
    }
    std::shared_ptr<wayland::SeatKeymap> seat =
        wayland::SeatKeymap::open(WaylandConnection::open(), *keymap);
    if (!seat) {
        appLog().log(
            "wayland: the compositor gave the program no keymap: keys are typed and named in "
            "%{public}s",
            keymap->layoutName());
    }
    auto layouts = std::make_unique<wayland::WaylandKeyLayouts>(std::move(keymap));
    // The seat writes into the layouts' keymap: it goes first.
    if (seat) {
        parts.push_back(std::move(seat));
    }
    return layouts;
}

}  // namespace

DisplayPorts DisplayPorts::wayland(const Context& context) {
    std::unique_ptr<WaylandConnection> probe = WaylandConnection::open();
    if (!probe) {
        throw std::runtime_error("no Wayland compositor answers at WAYLAND_DISPLAY");
    }
    logGlobals(*probe);
    const PortalInterfaces portals = PortalInterfaces::read(portalDeadline);
    std::vector<std::shared_ptr<void>> parts;
    std::unique_ptr<wayland::WaylandKeyLayouts> layouts = programKeyLayouts(parts);
    std::vector<std::string> limits;
    auto notes = std::make_shared<wayland::SessionNotes>();
    std::shared_ptr<wayland::RemoteDesktopSession> session;
    auto remoteDesktop = [&](bool withClipboard) -> wayland::RemoteDesktopSession& {
        if (!session) {
            session = std::make_shared<wayland::RemoteDesktopSession>(
                context.defaults, *notes, portals.version(PortalInterfaces::remoteDesktop),
                withClipboard, wayland::RemoteDesktopSession::Deadlines{});
        }
        return *session;
    };
    const bool portalClipboard =
        portals.has(PortalInterfaces::clipboard) && portals.has(PortalInterfaces::remoteDesktop);

    std::unique_ptr<Pasteboard> pasteboard =
        wayland::DataControlPasteboard::open(WaylandConnection::open());
    if (!pasteboard && portalClipboard) {
        appLog().log("wayland: no zwlr_data_control_manager_v1: the clipboard is the portal's");
        pasteboard = std::make_unique<wayland::PortalPasteboard>(remoteDesktop(true));
    }
    pasteboard = orMissing<Pasteboard>(
        std::move(pasteboard), std::make_unique<wayland::MissingPasteboard>(), noClipboard, limits);
    // Every key route pastes: without a clipboard of its own to paste from, the program would
    // paste the user's, so it sends no keys at all, and asks for none.
    std::unique_ptr<KeyEventPoster> keyboard = std::make_unique<wayland::MissingKeyEventPoster>();
    if (dynamic_cast<wayland::MissingPasteboard*>(pasteboard.get()) == nullptr) {
        std::unique_ptr<KeyEventPoster> found =
            wayland::VirtualKeyboardPoster::open(WaylandConnection::open(), layouts->keymap());
        if (!found && portals.has(PortalInterfaces::remoteDesktop)) {
            appLog().log(
                "wayland: no zwp_virtual_keyboard_manager_v1: keys go through the "
                "RemoteDesktop portal");
            // The session is the portal clipboard's where that is the program's clipboard.
            found = std::make_unique<wayland::PortalKeyEventPoster>(remoteDesktop(false));
        }
        keyboard = orMissing<KeyEventPoster>(std::move(found), std::move(keyboard), noKeys, limits);
    }
    std::unique_ptr<ToastPanel> toast =
        wayland::LayerShellToastPanel::open(WaylandConnection::open());
    if (!toast && qt::NotificationToastPanel::available()) {
        appLog().log("wayland: no zwlr_layer_shell_v1: the toast is a desktop notification");
        toast = std::make_unique<qt::NotificationToastPanel>();
    }
    toast = orMissing<ToastPanel>(std::move(toast), std::make_unique<wayland::MissingToastPanel>(),
                                  noLayerShell, limits);

    // sway names its socket to the programs it starts, this one included; wlroots has no
    // shortcuts portal.
    const bool onSway = std::getenv("SWAYSOCK") != nullptr;  // NOLINT(concurrency-mt-unsafe)
    std::unique_ptr<HotKeys> hotKeys;
    std::function<bool(const std::string&)> press;
    if (!onSway && portals.has(PortalInterfaces::globalShortcuts)) {
        appLog().log("wayland: shortcuts are bound through the GlobalShortcuts portal");
        hotKeys = std::make_unique<wayland::PortalHotKeys>(layouts->keymap(), applicationId,
                                                           portals.has(PortalInterfaces::registry));
    } else {
        auto commands = std::make_unique<wayland::CommandHotKeys>(
            layouts->keymap(), context.programPath,
            onSway ? wayland::CommandHotKeys::Syntax::sway
                   : wayland::CommandHotKeys::Syntax::plain);
        appLog().log(
            "wayland: shortcuts come from the compositor's bindings running `%{public}s "
            "press quick|quality`",
            context.programPath);
        press = [&bound = *commands](const std::string& word) {
            const std::optional<std::uint32_t> number =
                wayland::CommandHotKeys::pressedNumber(word);
            return number && bound.press(*number);
        };
        hotKeys = std::move(commands);
    }
    if (session) {
        session->start();
        parts.push_back(session);
    }
    for (std::string& limit : limits) {
        notes->addLasting(std::move(limit));
    }
    parts.push_back(notes);
    DisplayPorts ports{
        .sharedParts = std::move(parts),
        .keyLayouts = std::move(layouts),
        .secureInput = std::make_unique<wayland::UnseenSecureInput>(),
        .hotKeys = std::move(hotKeys),
        .keyboard = std::move(keyboard),
        .pasteboard = std::move(pasteboard),
        .toastPanel = std::move(toast),
        .workspace = std::make_unique<atspi::AtspiWorkspace>(
            context.accessibility, context.desktopWorkspace, [notes] { return notes->lines(); }),
        .activeWindowOrigin = {},
        .applicationsWithWindows = {},
        .press = std::move(press)};
    return ports;
}

}  // namespace tervala::tools
