#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tervala {

// System-wide hot keys, registered with the Carbon event manager. They need no permission; the
// system refuses a combination that is already taken.
class HotKeys {
public:
    using Status = std::int32_t;
    // The status the system gives for a combination that is already registered.
    static constexpr Status eventHotKeyExistsErr = -9878;

    // A hot key's identifier: a four-character signature and a number.
    struct EventHotKeyID {
        std::uint32_t signature = 0;
        std::uint32_t id = 0;
        bool operator==(const EventHotKeyID&) const = default;
    };
    enum class EventHotKeyRef : std::uint64_t {};
    struct Registration {
        Status status = 0;
        std::optional<EventHotKeyRef> ref;
    };
    // Called on the main thread with the identifier read from each hot-key-pressed event; gives
    // the handler's status.
    using Handler = std::function<Status(EventHotKeyID pressed)>;

    virtual ~HotKeys() = default;

    // Installs a handler on the application event target for hot-key-pressed events.
    virtual void installEventHandler(Handler handler) = 0;
    // Registers a combination (Carbon modifier mask) on the application event target, options 0.
    virtual Registration registerEventHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                             EventHotKeyID id) = 0;
    virtual Status unregisterEventHotKey(EventHotKeyRef ref) = 0;

    // Where the desktop binds the keys itself, the line the user adds to its configuration for
    // a combination; absent where the registration is the binding.
    virtual std::optional<std::string> bindingLine(std::uint32_t /*keyCode*/,
                                                   std::uint32_t /*modifiers*/,
                                                   EventHotKeyID /*id*/) const {
        return std::nullopt;
    }
    // Where the desktop binds the keys through its own settings or dialog, what it made of a
    // combination for the user to read: other keys than the ones asked for, or none; absent
    // where it bound what was asked.
    virtual std::optional<std::string> desktopNote(std::uint32_t /*keyCode*/,
                                                   std::uint32_t /*modifiers*/,
                                                   EventHotKeyID /*id*/) const {
        return std::nullopt;
    }
};

}  // namespace tervala
