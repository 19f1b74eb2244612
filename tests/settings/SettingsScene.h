#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Tervala/app/AppInfo.h"
#include "Tervala/app/Permission.h"
#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/settings/SettingsWindow.h"
#include "Tervala/shortcuts/HotKeyCenter.h"
#include "platform/sim/SimPlatform.h"
#include "support/CapturingLogSink.h"
#include "support/Logger.h"
#include "support/Spawn.h"

namespace tervala::testing {

// A program with its settings window on a fresh simulated desktop, wired as the composition
// root wires it, with the log captured.
class SettingsScene : public ::testing::Test {
protected:
    static constexpr std::uint16_t tab = 48;
    static constexpr std::uint16_t keyA = 0;
    static constexpr std::uint16_t keyK = 40;
    static constexpr std::uint16_t keyQ = 12;

    void SetUp() override {
        appLog().addSink(log);
        desktop.simPermission.trusted = true;
        hotKeys.registerAll();
    }
    void TearDown() override { appLog().removeSink(log); }

    SettingsModel& model() { return settings.model(); }
    sim::SimWindow& window() {
        return dynamic_cast<sim::SimWindow&>(*desktop.simWindows.visibleWindows().at(0));
    }
    // Runs what the last action set going, without moving the clock.
    void settle() { desktop.simLoop.runUntilIdle(); }
    std::string outline() {
        settle();
        return desktop.simWindows.outline();
    }
    bool shows(const std::string& line) { return outline().find(line) != std::string::npos; }

    void press(std::uint16_t keyCode, std::uint64_t flags = 0) {
        desktop.simWindows.keyDown({.keyCode = keyCode, .flags = flags});
        settle();
    }
    void installTool(const std::string& name, sim::SimTool tool) {
        desktop.simProcesses.install("/opt/homebrew/bin/" + name, std::move(tool));
    }
    std::string spoken(Shortcut shortcut) {
        return shortcut.spokenString(desktop.desktopConventions, desktop.simInputSources);
    }

    sim::SimPlatform desktop;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    Translator translator{desktop.simTranslation, desktop.memoryDefaults, desktop.simLoop};
    AITranslator aiTranslator{desktop.simProcesses, desktop.simFiles};
    HotKeyCenter hotKeys{desktop.simHotKeys,        desktop.simEventTaps,  desktop.memoryDefaults,
                         desktop.simLoop,           desktop.simPermission, desktop.simInputSources,
                         desktop.desktopConventions};
    Permission permission{{desktop.simLoop, desktop.simPermission,
                           desktop.simDistributedNotifications, desktop.simTimers,
                           desktop.simWorkspace, desktop.desktopConventions}};
    // What the composition root gives a settings window, for a test that makes another one.
    SettingsModel::Ports modelPorts() {
        return {desktop.simLoop,
                desktop.memoryDefaults,
                desktop.simPermission,
                desktop.simLoginItems,
                desktop.simTimers,
                desktop.simTranslation,
                desktop.simFolderChooser,
                desktop.simKeyMonitors,
                translator,
                aiTranslator,
                hotKeys,
                desktop.simInputSources,
                desktop.desktopConventions,
                desktop.simWorkspace};
    }
    SettingsWindow::Ports windowPorts() {
        return {desktop.simWindows, desktop.simApplication, desktop.simWorkspace,
                desktop.simStatusBar};
    }
    SettingsView::Host host() {
        return {AppInfo::name(desktop.simBundleInfo), [this] { permission.openSettings(); }};
    }
    SettingsWindow settings{modelPorts(), windowPorts(), host()};
};

}  // namespace tervala::testing
