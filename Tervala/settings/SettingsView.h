#pragma once

#include <functional>
#include <string>

#include "Tervala/settings/SettingsModel.h"
#include "platform/DesktopConventions.h"
#include "platform/InputSources.h"
#include "platform/StatusBar.h"
#include "platform/ViewNode.h"
#include "platform/Workspace.h"

namespace tervala {

// The setup screen as a function of the model and the try-out text: the header, the ready line
// or the setup steps, the shortcuts and the AI tool, the try-out field and the login toggle.
class SettingsView {
public:
    struct Ports {
        InputSources& inputSources;
        Workspace& workspace;
        const DesktopConventions& conventions;
        StatusBar& statusBar;
    };
    // What the screen takes from the application around it, handed in by the composition root.
    struct Host {
        std::string appName;
        std::function<void()> openAccessibilitySettings;
    };

    SettingsView(SettingsModel& model, Host host, Ports ports);

    // Told before the try-out text changes, as the model tells its observers.
    std::function<void()> willChange;

    const std::u16string& tryText() const { return tryText_; }

    ViewNode body();

private:
    bool ready() const;
    std::string packDetail() const;
    // The permission step's way to switch accessibility on, with the program's name.
    std::string permissionHowTo() const;

    ViewNode header() const;
    ViewNode readyLine() const;
    ViewNode noStatusAreaLine() const;
    static ViewNode warningLine(const std::string& line);
    ViewNode steps();
    ViewNode downloadLinkRow();
    std::string downloadingText() const;
    ViewNode shortcutRow();
    ViewNode modelFolderRow();
    ViewNode shortcutLine(Shortcut::Slot slot, const std::string& detail);
    ViewNode aiPicker();
    ViewNode tryOut();
    std::string undoKeys() const;
    ViewNode loginToggle();
    static ViewNode section(const std::string& title, ViewNode content);

    void setTryText(const std::u16string& text);

    SettingsModel& model_;
    std::u16string tryText_;
    Host host_;
    Ports ports_;
};

}  // namespace tervala
