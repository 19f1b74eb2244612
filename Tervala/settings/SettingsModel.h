#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tervala/engines/AIProvider.h"
#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/settings/TranslationConfiguration.h"
#include "Tervala/shortcuts/HotKeyCenter.h"
#include "Tervala/shortcuts/Shortcut.h"
#include "platform/AccessibilityPermission.h"
#include "platform/DesktopConventions.h"
#include "platform/FolderChooser.h"
#include "platform/InputSources.h"
#include "platform/KeyEvent.h"
#include "platform/LocalKeyMonitors.h"
#include "platform/LoginItemService.h"
#include "platform/RepeatingTimers.h"
#include "platform/TranslationService.h"
#include "platform/Workspace.h"
#include "support/Defaults.h"
#include "support/EventLoop.h"
#include "support/Liveness.h"
#include "support/Task.h"

namespace tervala {

// The setup state behind the settings window and its actions: the permission, the language
// pack and its download, the shortcuts and their recording, the AI tool and the login item.
// Observers are told before every change of the state they read.
class SettingsModel {
public:
    struct Ports {
        EventLoop& loop;
        Defaults& defaults;
        AccessibilityPermission& permission;
        LoginItemService& loginItems;
        RepeatingTimers& timers;
        TranslationService& translationService;
        FolderChooser& folderChooser;
        LocalKeyMonitors& keyMonitors;
        Translator& translator;
        AITranslator& aiTranslator;
        HotKeyCenter& hotKeys;
        InputSources& inputSources;
        const DesktopConventions& conventions;
        Workspace& workspace;
    };

    struct ShortcutMessage {
        Shortcut::Slot slot;
        std::string text;
        bool operator==(const ShortcutMessage&) const = default;
    };
    struct AIMessage {
        bool ok = false;
        std::string text;
        bool operator==(const AIMessage&) const = default;
    };

    static constexpr Duration pollingInterval = std::chrono::milliseconds(1500);
    static constexpr const char* aiCheckText = "연결되었습니다";
    static constexpr std::uint16_t escapeKeyCode = 53;

    explicit SettingsModel(Ports ports);
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;
    ~SettingsModel();

    // Called after the pack or the permission changed, a shortcut was accepted or an AI tool
    // was chosen.
    std::function<void()> onChange;

    // Told before every change of an observable property.
    void addObserver(std::function<void()> willChange);

    // The observable properties.
    bool trusted() const { return trusted_; }
    const std::optional<Translator::PackState>& pack() const { return pack_; }
    const std::optional<Shortcut::Slot>& recordingSlot() const { return recordingSlot_; }
    const std::optional<ShortcutMessage>& shortcutMessage() const { return shortcutMessage_; }
    const std::optional<AIProvider>& aiProvider() const { return aiProvider_; }
    const std::map<AIProvider::Value, bool>& aiInstalled() const { return aiInstalled_; }
    bool aiChecking() const { return aiChecking_; }
    const std::optional<AIMessage>& aiMessage() const { return aiMessage_; }
    const std::optional<TranslationConfiguration>& downloadConfig() const {
        return downloadConfig_;
    }
    const std::optional<std::string>& downloadMessage() const { return downloadMessage_; }
    // Why the last download failed, in the service's words.
    const std::optional<std::string>& downloadReason() const { return downloadReason_; }
    // How far the running download is, as the service last told it.
    const std::optional<LanguagePackProgress>& downloadProgress() const {
        return downloadProgress_;
    }
    bool downloading() const { return downloading_; }
    // The model folder the user chose; absent while the service's own places serve.
    const std::optional<std::string>& modelFolder() const { return modelFolder_; }
    // While a folder's model is checked before it is taken.
    bool checkingModelFolder() const { return checkingModelFolder_; }
    // Why the folder last picked was not taken.
    const std::optional<std::string>& modelFolderMessage() const { return modelFolderMessage_; }
    bool launchAtLogin() const { return launchAtLogin_; }

    Task<void> refresh();
    void startPolling();
    void stopPolling();

    void startDownload();
    // The settings view's translation task, with the session it was handed for the
    // configuration.
    Task<void> download(TranslationConfiguration session);

    // Where the service lets the user pick a model folder of their own.
    bool offersModelFolder() const { return ports_.translationService.offersModelFolder(); }
    // Opens the folder dialog; a folder picked is checked and, holding a model, used at once.
    void chooseModelFolder();
    // Back to the service's own places.
    void useDefaultModelFolder();

    void detectAI();
    void chooseAI(std::optional<AIProvider> provider);
    void checkAI();

    void setLaunchAtLogin(bool on);
    // Nothing is opened where the desktop has no language settings.
    static void openLanguageSettings(Workspace& workspace, const DesktopConventions& conventions);

    // Shortcut recording.
    void toggleRecording(Shortcut::Slot slot);
    void cancelRecording();
    void resetShortcut(Shortcut::Slot slot);
    Shortcut shortcut(Shortcut::Slot slot) const;
    Shortcut shortcut() const { return shortcut(Shortcut::Slot::quick); }
    // The system refused the slot's shortcut, so pressing it does nothing.
    bool isShortcutRefused(Shortcut::Slot slot) const { return ports_.hotKeys.isRefused(slot); }
    // The line to bind the slot's shortcut in the desktop's own configuration, where it takes one.
    std::optional<std::string> bindingLine(Shortcut::Slot slot) const {
        return ports_.hotKeys.bindingLine(shortcut(slot), slot);
    }
    // What the desktop says it made of the slot's shortcut, where it binds keys itself.
    std::optional<std::string> desktopNote(Shortcut::Slot slot) const {
        return ports_.hotKeys.desktopNote(shortcut(slot), slot);
    }
    // What the desktop lacks or refused, as it stood at the last refresh.
    const std::vector<std::string>& desktopLimits() const { return desktopLimits_; }
    static std::string slotTitle(Shortcut::Slot slot);

private:
    // Tells the observers first, then changes the property; an equal value changes nothing.
    template <typename Value>
    void set(Value& property, Value value) {
        if (property == value) {
            return;
        }
        for (const auto& willChange : observers_) {
            willChange();
        }
        property = std::move(value);
    }
    void changed() const;
    bool loginItemIsOn() const;

    Task<void> pickModelFolder();
    Task<void> switchModelFolder(std::optional<std::string> folder);

    Task<void> detectAIInOrder();
    void noticeInstalledAI();
    Task<void> runAICheck(AIProvider provider);

    void startRecording(Shortcut::Slot slot);
    void finishRecording(Shortcut shortcut, Shortcut::Slot slot);
    void endMonitor();
    // What a key-down means while a slot is recorded; every key is swallowed.
    void recordKey(const KeyEvent& event, Shortcut::Slot slot);
    void refuse(Shortcut::Slot slot, std::string text);

    Ports ports_;
    std::vector<std::function<void()>> observers_;

    bool trusted_;
    // The layout the shortcuts were last named in: they are named again when it changes.
    std::optional<std::string> layout_;
    // Of the quick and the quality shortcut; a desktop that binds none itself says nothing.
    std::vector<std::optional<std::string>> desktopNotes_{std::nullopt, std::nullopt};
    // A desktop's session may be refused or closed while the window is open.
    std::vector<std::string> desktopLimits_;
    std::optional<Translator::PackState> pack_;
    std::map<Shortcut::Slot, Shortcut> shortcuts_;
    std::optional<Shortcut::Slot> recordingSlot_;
    std::optional<ShortcutMessage> shortcutMessage_;
    std::optional<AIProvider> aiProvider_;
    std::map<AIProvider::Value, bool> aiInstalled_;
    bool aiChecking_ = false;
    std::optional<AIMessage> aiMessage_;
    std::optional<TranslationConfiguration> downloadConfig_;
    std::optional<std::string> downloadMessage_;
    std::optional<std::string> downloadReason_;
    std::optional<LanguagePackProgress> downloadProgress_;
    bool downloading_ = false;
    std::optional<std::string> modelFolder_;
    bool checkingModelFolder_ = false;
    std::optional<std::string> modelFolderMessage_;
    bool folderDialogOpen_ = false;
    bool launchAtLogin_;

    std::optional<TimerHandle> timer_;
    std::optional<LocalKeyMonitors::Token> keyMonitor_;
    // Held weakly by the timer and the key monitor, which must do nothing once the model is gone.
    Liveness<SettingsModel> liveness_{*this};
};

}  // namespace tervala
