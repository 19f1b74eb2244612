#pragma once

#include <memory>
#include <optional>

#include "Tervala/settings/SettingsModel.h"
#include "Tervala/settings/SettingsView.h"
#include "Tervala/settings/TranslationConfiguration.h"
#include "platform/Application.h"
#include "platform/Windows.h"
#include "platform/Workspace.h"
#include "support/Liveness.h"

namespace tervala {

// The one settings window of the program and the model behind it. While it is open the
// program is an ordinary application with a Dock icon; closed, it is an accessory again.
class SettingsWindow {
public:
    struct Ports {
        Windows& windows;
        Application& application;
        Workspace& workspace;
        StatusBar& statusBar;
    };

    static constexpr const char* titleSuffix = " 설정";

    SettingsWindow(SettingsModel::Ports modelPorts, Ports ports, SettingsView::Host host);
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    SettingsModel& model() { return model_; }

    // Makes the window on first use; every call refreshes, looks for the AI tools again and
    // brings the window to the front.
    void show();
    // The window's close hook.
    void windowWillClose();

private:
    void makeWindow();
    void setNeedsRender();
    void render();
    void runTranslationTask();

    Ports ports_;
    std::string title_;
    EventLoop& loop_;
    SettingsModel model_;
    SettingsView view_;
    Window* window_ = nullptr;
    bool renderPending_ = false;
    // The configuration the last session was handed over for.
    std::optional<TranslationConfiguration> handedOver_;
    // Held weakly by the posted renders, which may outlive the window object.
    Liveness<SettingsWindow> liveness_{*this};
};

}  // namespace tervala
