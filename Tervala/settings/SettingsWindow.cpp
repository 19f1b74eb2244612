#include "Tervala/settings/SettingsWindow.h"

#include "support/Spawn.h"

namespace tervala {

SettingsWindow::SettingsWindow(SettingsModel::Ports modelPorts, Ports ports,
                               SettingsView::Host host)
    : ports_(ports),
      title_(host.appName + titleSuffix),
      loop_(modelPorts.loop),
      model_(modelPorts),
      view_(model_, std::move(host),
            {modelPorts.inputSources, ports.workspace, modelPorts.conventions, ports.statusBar}) {
    model_.addObserver([this] { setNeedsRender(); });
    view_.willChange = [this] { setNeedsRender(); };
}

void SettingsWindow::show() {
    if (!window_) {
        makeWindow();
    }
    model_.startPolling();
    model_.detectAI();
    ports_.application.setActivationPolicy(Application::ActivationPolicy::regular);
    ports_.application.activate();
    window_->makeKeyAndOrderFront();
    window_->orderFrontRegardless();
}

void SettingsWindow::makeWindow() {
    window_ = &ports_.windows.makeWindow();
    window_->setTitle(title_);
    window_->setStyle(
        {.titled = true, .closable = true, .miniaturizable = true, .resizable = false});
    window_->setWillClose([this] { windowWillClose(); });
    render();
    // Only once: later shows keep wherever the user moved it.
    window_->center();
}

void SettingsWindow::windowWillClose() {
    model_.stopPolling();
    model_.cancelRecording();
    ports_.application.setActivationPolicy(Application::ActivationPolicy::accessory);
}

// Observers hear of a change before it is made, so the new tree is built on a later turn,
// once for any number of changes.
void SettingsWindow::setNeedsRender() {
    if (renderPending_) {
        return;
    }
    renderPending_ = true;
    loop_.post([alive = liveness_.watch()] {
        if (SettingsWindow* window = alive.get()) {
            window->render();
        }
    });
}

void SettingsWindow::render() {
    renderPending_ = false;
    if (!window_) {
        return;
    }
    window_->setContent(view_.body());
    runTranslationTask();
}

// The view's translation task: a configuration that appeared or was invalidated is handed a
// session, which prepares the language pair.
void SettingsWindow::runTranslationTask() {
    const auto& config = model_.downloadConfig();
    if (!config || config == handedOver_) {
        return;
    }
    handedOver_ = config;
    spawn(loop_, model_.download(*config));
}

}  // namespace tervala
