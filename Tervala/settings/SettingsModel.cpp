#include "Tervala/settings/SettingsModel.h"

#include <exception>

#include "Tervala/engines/AIError.h"
#include "support/Logger.h"
#include "support/Spawn.h"

namespace tervala {

namespace {

// The timer may fire a little late; a tenth of the interval keeps the screen fresh enough.
constexpr Duration pollingTolerance = std::chrono::milliseconds(150);

}  // namespace

SettingsModel::SettingsModel(Ports ports)
    : ports_(ports),
      trusted_(ports.permission.isProcessTrusted()),
      desktopLimits_(ports.workspace.desktopLimits()),
      shortcuts_{{Shortcut::Slot::quick,
                  Shortcut::stored(Shortcut::Slot::quick, ports.defaults, ports.conventions)},
                 {Shortcut::Slot::quality,
                  Shortcut::stored(Shortcut::Slot::quality, ports.defaults, ports.conventions)}},
      aiProvider_(AIProvider::selected(ports.defaults)),
      modelFolder_(ports.defaults.string(TranslationService::modelFolderKey)),
      launchAtLogin_(loginItemIsOn()) {}

SettingsModel::~SettingsModel() {
    stopPolling();
    if (keyMonitor_) {
        ports_.keyMonitors.removeMonitor(*keyMonitor_);
    }
}

void SettingsModel::addObserver(std::function<void()> willChange) {
    observers_.push_back(std::move(willChange));
}

void SettingsModel::changed() const {
    if (onChange) {
        onChange();
    }
}

bool SettingsModel::loginItemIsOn() const {
    return ports_.loginItems.status() == LoginItemService::Status::enabled;
}

Task<void> SettingsModel::refresh() {
    const Translator::PackState newPack = co_await ports_.translator.packState();
    const bool trustedNow = ports_.permission.isProcessTrusted();
    const bool loginItemOn = loginItemIsOn();
    std::optional<std::string> layoutNow = ports_.inputSources.currentASCIICapableKeyboardLayout();
    // A desktop that binds the shortcuts itself answers later.
    std::vector<std::optional<std::string>> notesNow{desktopNote(Shortcut::Slot::quick),
                                                     desktopNote(Shortcut::Slot::quality)};
    std::vector<std::string> limitsNow = ports_.workspace.desktopLimits();
    if (!pack_ || *pack_ != newPack || trusted_ != trustedNow || layoutNow != layout_ ||
        notesNow != desktopNotes_ || limitsNow != desktopLimits_) {
        set(layout_, std::move(layoutNow));
        set(desktopNotes_, std::move(notesNow));
        set(desktopLimits_, std::move(limitsNow));
        // Only a pack that arrives while we watch is warmed up here; launch warms up the rest.
        if (newPack == Translator::PackState::installed && pack_ &&
            *pack_ != Translator::PackState::installed) {
            ports_.translator.warmUp();
        }
        set(pack_, std::optional(newPack));
        set(trusted_, trustedNow);
        changed();
    }
    if (newPack == Translator::PackState::installed) {
        set(downloading_, false);
    }
    set(downloadProgress_, downloading_ ? ports_.translationService.downloadProgress()
                                        : std::optional<LanguagePackProgress>());
    set(launchAtLogin_, loginItemOn);
    noticeInstalledAI();
}

// A tool installed while the window is open shows up without a login shell at every refresh.
void SettingsModel::noticeInstalledAI() {
    for (const AIProvider provider : AIProvider::allCases) {
        const auto found = aiInstalled_.find(provider.value());
        if (found != aiInstalled_.end() && !found->second &&
            ports_.aiTranslator.isInInstallFolder(provider)) {
            auto installed = aiInstalled_;
            installed[provider.value()] = true;
            set(aiInstalled_, std::move(installed));
        }
    }
}

void SettingsModel::startPolling() {
    spawn(ports_.loop, refresh());
    if (timer_) {
        return;
    }
    timer_ = ports_.timers.scheduledTimer(pollingInterval, pollingTolerance,
                                          [alive = liveness_.watch()] {
                                              if (SettingsModel* model = alive.get()) {
                                                  spawn(model->ports_.loop, model->refresh());
                                              }
                                          });
}

void SettingsModel::stopPolling() {
    if (timer_) {
        timer_->cancel();
    }
    timer_.reset();
}

void SettingsModel::startDownload() {
    set(downloadMessage_, std::optional<std::string>());
    set(downloadReason_, std::optional<std::string>());
    set(downloading_, true);
    if (!downloadConfig_) {
        set(downloadConfig_,
            std::optional(TranslationConfiguration{Translator::source, Translator::target}));
        return;
    }
    // Asks the view for a session again, so a second press retries.
    auto invalidated = *downloadConfig_;
    invalidated.invalidate();
    set(downloadConfig_, std::optional(invalidated));
}

Task<void> SettingsModel::download(TranslationConfiguration session) {
    try {
        co_await ports_.translationService.prepareTranslation(session.source, session.target);
    } catch (const std::exception& error) {
        appLog().error("prepareTranslation failed: %{public}s", error.what());
        set(downloadMessage_, std::optional<std::string>(ports_.conventions.texts.downloadFailed));
        set(downloadReason_, std::optional<std::string>(error.what()));
        set(downloading_, false);
    }
    // The pack may still be on its way; the polling ticks clear `downloading` when it lands.
    co_await refresh();
}

void SettingsModel::openLanguageSettings(Workspace& workspace,
                                         const DesktopConventions& conventions) {
    if (!conventions.languageSettings.empty()) {
        workspace.openURL(conventions.languageSettings);
    }
}

void SettingsModel::detectAI() {
    spawn(ports_.loop, detectAIInOrder());
}

Task<void> SettingsModel::detectAIInOrder() {
    for (const AIProvider provider : AIProvider::allCases) {
        const std::optional<std::string> path = co_await ports_.aiTranslator.path(provider);
        auto installed = aiInstalled_;
        installed[provider.value()] = path.has_value();
        set(aiInstalled_, std::move(installed));
    }
}

void SettingsModel::chooseAI(std::optional<AIProvider> provider) {
    AIProvider::setSelected(ports_.defaults, provider);
    set(aiProvider_, provider);
    set(aiMessage_, std::optional<AIMessage>());
    changed();
    if (provider) {
        checkAI();
    }
}

void SettingsModel::checkAI() {
    if (!aiProvider_) {
        return;
    }
    set(aiChecking_, true);
    set(aiMessage_, std::optional<AIMessage>());
    spawn(ports_.loop, runAICheck(*aiProvider_));
}

Task<void> SettingsModel::runAICheck(AIProvider provider) {
    AIMessage message;
    try {
        const std::string answer =
            co_await ports_.aiTranslator.run(provider, aiCheckText, AITranslator::checkTimeout);
        message = {true, std::string("연결되었습니다. 시험 번역: “") + aiCheckText + "” → “" +
                             answer + "”"};
    } catch (const std::exception& error) {
        // AIError's text is its Korean message; any other error gives its own description.
        message = {false, error.what()};
    }
    set(aiMessage_, std::optional(std::move(message)));
    set(aiChecking_, false);
}

void SettingsModel::setLaunchAtLogin(bool on) {
    const std::optional<std::string> error =
        on ? ports_.loginItems.registerService() : ports_.loginItems.unregisterService();
    if (error) {
        appLog().error("login item: %{public}s", *error);
    }
    // Read back, so that a refused switch puts the toggle back.
    set(launchAtLogin_, loginItemIsOn());
}

}  // namespace tervala
