#pragma once

#include <functional>
#include <string>

#include <QObject>
#include <QString>

namespace tervala::qt {

// The program's name and object on the session bus: the first start owns the name and
// answers there; a later start hands over to it and ends. Other programs reach the running
// one through it too (named notifications such as the debug trigger).
class SessionBusService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tolka.tervala")

public:
    static constexpr const char* serviceName = "com.tolka.tervala";
    static constexpr const char* objectPath = "/com/tolka/tervala";

    enum class Claim {
        owner,       // this start owns the name and serves it
        handedOver,  // another start owns it and was told to open again
        noBus,       // no session bus: the program runs on its own, unreachable
    };

    // Takes the name, or hands over to whoever has it. Logs what happened.
    Claim claim();

    // Called on the main thread when a later start hands over.
    std::function<void()> onReopen;
    // Called on the main thread with the name another program posted.
    std::function<void(const std::string& name)> onPost;
    // Called on the main thread with the shortcut a `press` command names ("quick", "quality");
    // tells whether a press was taken.
    std::function<bool(const std::string& word)> onPress;

    // Asks the running program to press a shortcut, as the desktop's own key binding does;
    // tells whether it took the press, with the reason when it did not. For a process of its
    // own, which has no application object yet.
    static bool press(const std::string& word, std::string& reason);

public Q_SLOTS:
    Q_SCRIPTABLE void Reopen();
    Q_SCRIPTABLE void Post(const QString& name);
    Q_SCRIPTABLE bool Press(const QString& word);
};

}  // namespace tervala::qt
