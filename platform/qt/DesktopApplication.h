#pragma once

#include <memory>
#include <string>

class QApplication;

namespace tervala::qt {

// Qt's application object for the program on the desktop: made first and gone last, since
// every part of the backend needs it. The program lives in its status item, so closing the
// settings window does not end it.
class DesktopApplication {
public:
    DesktopApplication();
    DesktopApplication(const DesktopApplication&) = delete;
    DesktopApplication& operator=(const DesktopApplication&) = delete;
    ~DesktopApplication();

    // The running program's own file, for what starts it again (the login item).
    static std::string programPath();
    // Whether Qt draws on a native Wayland session: a compositor is named and Qt is not on
    // XWayland.
    static bool onWayland();

private:
    std::unique_ptr<QApplication> application_;
};

}  // namespace tervala::qt
