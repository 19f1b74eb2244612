#pragma once

#include <glib.h>

#include <functional>
#include <optional>
#include <string>

namespace tervala::ime {

// How one input method framework is spoken to over D-Bus: where its bus is, how its current
// engine is read and switched, and which engines are plain keyboard layouts.
struct InputMethodProtocol {
    // The framework's name, which also prefixes its engines' input source names ("ibus:hangul").
    std::string name;
    // The address of the bus the framework is on; absent while it does not run.
    std::function<std::optional<std::string>()> busAddress;
    std::string service;
    std::string path;
    std::string interface;
    // The method that switches the engine; it takes the engine's name.
    std::string switchMethod;
    // The call that reads the current engine, and the engine its reply names (absent for none).
    std::string readInterface;
    std::string readMethod;
    std::function<GVariant*()> readParameters;
    // The reply's type, checked before engineOfReply sees it.
    std::string readReplyType;
    std::function<std::optional<std::string>(GVariant* reply)> engineOfReply;
    // A signal of interface carrying the new engine's name; empty where the framework has none.
    std::string changeSignal;
    // Plain keyboard layouts are the engines named with this prefix; a composition is committed
    // by switching to plainEngine.
    std::string plainPrefix;
    std::string plainEngine;

    // IBus on its own bus, found as the `ibus address` command finds it.
    static InputMethodProtocol ibus();
    // fcitx5 on the session bus, through its controller.
    static InputMethodProtocol fcitx5();
};

}  // namespace tervala::ime
