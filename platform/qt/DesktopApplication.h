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

    // What a login should start: the program installed on the PATH where there is one, since
    // the running copy may be a build folder's, else the running one.
    static std::string launchPath();
    // Whether Qt draws on a native Wayland session: a compositor is named and Qt is not on
    // XWayland.
    static bool onWayland();

private:
    std::unique_ptr<QApplication> application_;
};

}  // namespace tervala::qt
