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

public Q_SLOTS:
    Q_SCRIPTABLE void Reopen();
    Q_SCRIPTABLE void Post(const QString& name);
};

}  // namespace tervala::qt
