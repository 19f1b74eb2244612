#pragma once

#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <functional>
#include <string>

namespace tervala::wayland {

// The tests' own desktop portal (fake_portal.py) on the private session bus the test runs in,
// started with the switches given and stopped with the object; it records every call.
class FakePortal {
public:
    explicit FakePortal(const QStringList& switches);
    ~FakePortal();
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    // Every call so far: [interface, method, arguments].
    QJsonArray calls() const;
    // The calls of one method, their arguments.
    QJsonArray argumentsOf(const char* method) const;
    // The desktop presses and lets go a shortcut by id.
    void press(const char* id) const;
    // The desktop says a shortcut went down and never says it was let go.
    void hold(const char* id) const;
    // The desktop ends the RemoteDesktop session.
    void closeSession() const;
    // The desktop ends the GlobalShortcuts session.
    void closeShortcuts() const;
    // Another program takes the clipboard: type -> bytes.
    void own(const std::map<std::string, std::string>& contents) const;
    // Another program pastes a type of the program's clipboard; its bytes, absent when none came.
    std::optional<std::string> paste(const char* type) const;
    // The same paste asked for without waiting: the program sees it when its loop next runs.
    void askPaste(const char* type) const;

    // Runs the Qt loop until the condition holds, at most until the deadline.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds deadline = std::chrono::seconds(5));

private:
    QProcess process_;
};

}  // namespace tervala::wayland
