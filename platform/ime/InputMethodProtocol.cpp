#include "platform/ime/InputMethodProtocol.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/linux/UserFolders.h"

namespace tervala::ime {

namespace {

// The program never changes its environment, and getenv races only with setenv.
std::string environment(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
    return value != nullptr ? value : "";
}

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::string line;
    std::getline(stream, line);
    return line;
}

std::string machineId() {
    for (const char* file : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        if (std::string id = firstLine(file); !id.empty()) {
            return id;
        }
    }
    return "";
}

// ibus-daemon names its address file after the machine, the display's host ("unix" when
// local) and the display's number: "<machine-id>-unix-0" for ":0.0".
std::filesystem::path ibusAddressFile() {
    const std::string display = environment("DISPLAY").empty() ? ":0.0" : environment("DISPLAY");
    const std::size_t colon = display.rfind(':');
    std::string host = colon == std::string::npos ? "" : display.substr(0, colon);
    std::string number = colon == std::string::npos ? display : display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (host.empty()) {
        host = "unix";
    }
    const std::string config = linuxdesktop::UserFolders::xdg(
        "XDG_CONFIG_HOME", linuxdesktop::UserFolders::home() + "/.config");
    return std::filesystem::path(config) / "ibus" / "bus" /
           (machineId() + "-" + host + "-" + number);
}

// The file's address, if the daemon that wrote it is still alive.
std::optional<std::string> ibusAddress() {
    if (std::string address = environment("IBUS_ADDRESS"); !address.empty()) {
        return address;
    }
    std::ifstream file(ibusAddressFile());
    std::string line;
    std::optional<std::string> address;
    long pid = 0;
    while (std::getline(file, line)) {
        if (line.starts_with("IBUS_ADDRESS=")) {
            address = line.substr(std::string_view("IBUS_ADDRESS=").size());
        } else if (line.starts_with("IBUS_DAEMON_PID=")) {
            pid = std::strtol(line.c_str() + std::string_view("IBUS_DAEMON_PID=").size(), nullptr,
                              10);
        }
    }
    if (!address || pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0) {
        return std::nullopt;
    }
    return address;
}

// Only the user's own bus, never one that an "autolaunch:" address would start.
std::optional<std::string> sessionBusAddress() {
    if (std::string address = environment("DBUS_SESSION_BUS_ADDRESS"); !address.empty()) {
        return address;
    }
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (!runtime.empty() && std::filesystem::exists(runtime + "/bus")) {
        return "unix:path=" + runtime + "/bus";
    }
    return std::nullopt;
}

std::optional<std::string> nonEmpty(const gchar* name) {
    if (name == nullptr || *name == '\0') {
        return std::nullopt;
    }
    return std::string(name);
}

// The GlobalEngine property: a variant holding the serialized engine description, whose third
// field is the engine's name.
std::optional<std::string> ibusEngineOf(GVariant* reply) {
    GVariant* boxed = nullptr;
    g_variant_get(reply, "(v)", &boxed);
    GVariant* description = g_variant_get_variant(boxed);
    std::optional<std::string> name;
    if (g_variant_is_container(description) && g_variant_n_children(description) > 2) {
        GVariant* field = g_variant_get_child_value(description, 2);
        if (g_variant_is_of_type(field, G_VARIANT_TYPE_STRING)) {
            name = nonEmpty(g_variant_get_string(field, nullptr));
        }
        g_variant_unref(field);
    }
    g_variant_unref(description);
    g_variant_unref(boxed);
    return name;
}

std::optional<std::string> fcitx5EngineOf(GVariant* reply) {
    const gchar* name = nullptr;
    g_variant_get(reply, "(&s)", &name);
    return nonEmpty(name);
}

}  // namespace

InputMethodProtocol InputMethodProtocol::ibus() {
    return {
        .name = "ibus",
        .busAddress = ibusAddress,
        .service = "org.freedesktop.IBus",
        .path = "/org/freedesktop/IBus",
        .interface = "org.freedesktop.IBus",
        .switchMethod = "SetGlobalEngine",
        .readInterface = "org.freedesktop.DBus.Properties",
        .readMethod = "Get",
        .readParameters =
            [] { return g_variant_new("(ss)", "org.freedesktop.IBus", "GlobalEngine"); },
        .readReplyType = "(v)",
        .engineOfReply = ibusEngineOf,
        .changeSignal = "GlobalEngineChanged",
        .plainPrefix = "xkb:",
        .plainEngine = "xkb:us::eng",
        .commitsOnFocusLoss = true,
    };
}

InputMethodProtocol InputMethodProtocol::fcitx5() {
    return {
        .name = "fcitx5",
        .busAddress = sessionBusAddress,
        .service = "org.fcitx.Fcitx5",
        .path = "/controller",
        .interface = "org.fcitx.Fcitx.Controller1",
        .switchMethod = "SetCurrentIM",
        .readInterface = "org.fcitx.Fcitx.Controller1",
        .readMethod = "CurrentInputMethod",
        .readParameters = [] { return static_cast<GVariant*>(nullptr); },
        .readReplyType = "(s)",
        .engineOfReply = fcitx5EngineOf,
        .changeSignal = "",
        .plainPrefix = "keyboard-",
        .plainEngine = "keyboard-us",
    };
}

}  // namespace tervala::ime
