#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Tervala/desktop/ClipboardSnapshot.h"
#include "Tervala/desktop/FocusedText.h"
#include "Tervala/desktop/Keyboard.h"
#include "Tervala/desktop/Toast.h"
#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/Translator.h"
#include "Tervala/run/TranslateAction.h"
#include "platform/sim/SimPlatform.h"
#include "support/CapturingLogSink.h"
#include "support/Logger.h"

namespace tervala::testing {

using namespace std::chrono_literals;

// The whole program's run on a simulated desktop, and what a user would see of it.
class RunScene : public ::testing::Test {
protected:
    struct Shown {
        Duration time;
        std::string text;
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& shown, std::ostream* out) {
            *out << std::chrono::duration_cast<std::chrono::milliseconds>(shown.time).count()
                 << "ms \"" << shown.text << "\"";
        }
    };

    static constexpr int notesPid = 501;
    static constexpr const char* notes = "com.example.notes";

    RunScene() {
        sim.simPermission.trusted = true;
        sim.simPasteboard.setContents(userClipboard());
        action.onBusyChange = [this](bool busy) { busyChanges.push_back(busy); };
        action.showSettings = [this] { settingsShown.push_back(sim.simLoop.now()); };
        appLog().addSink(log);
    }
    ~RunScene() override { appLog().removeSink(log); }

    // What the user had copied before pressing: two items with several types each.
    static std::vector<PasteboardItem> userClipboard() {
        return {
            {{Pasteboard::plainTextType, dataOf("메모")}, {"public.html", dataOf("<p>메모</p>")}},
            {{"public.png", Data{0x89, 'P', 'N', 'G', 0x00, 0xFF}},
             {"public.tiff", Data{'I', 'I', 0x2A, 0x00}}}};
    }

    // What a clipboard manager writes while a run goes on.
    static std::vector<PasteboardItem> managersCopy() {
        return {{{Pasteboard::plainTextType, dataOf("기록")}}};
    }

    // The pasteboard's items with the program's transient markers left out.
    std::vector<PasteboardItem> clipboardWithoutMarkers() const {
        std::vector<PasteboardItem> items = sim.simPasteboard.contents;
        for (PasteboardItem& item : items) {
            std::erase_if(item, [](const PasteboardEntry& entry) {
                return std::ranges::find(ClipboardSnapshot::transientTypes, entry.type) !=
                       ClipboardSnapshot::transientTypes.end();
            });
        }
        return items;
    }

    // Presses the slot's shortcut now and lets the run go to its end.
    void press(Shortcut::Slot slot = Shortcut::Slot::quick) {
        pressedAt = sim.simLoop.now();
        action.run(slot);
        sim.simLoop.runUntil([this] { return !action.isBusy(); }, std::chrono::hours(1));
    }

    // Every text the toast put on screen, with its time since the press.
    std::vector<Shown> toasts() const {
        std::vector<Shown> shown;
        for (const auto& event : sim.simToastPanel.events) {
            if (event.change == sim::SimToastPanel::Change::text) {
                shown.push_back({event.time - pressedAt, event.text});
            }
        }
        return shown;
    }

    // The log lines written since the press, with their times since the press.
    std::vector<Shown> logLines() const {
        std::vector<Shown> lines;
        for (const auto& line : log->lines()) {
            lines.push_back({line.time - pressedAt, line.message});
        }
        return lines;
    }

    std::string doneLine(int ms, const std::string& route, int mode = 1,
                         const std::string& app = notes) const {
        return "done in " + std::to_string(ms) + "ms mode=" + std::to_string(mode) + " app=" + app +
               " route=" + route;
    }

    // The key codes the program posted as key-downs, in order.
    std::vector<std::uint16_t> keyDowns() const {
        std::vector<std::uint16_t> codes;
        for (const auto& posted : sim.simKeyboard.posted) {
            if (posted.event.type == KeyEvent::keyDown) {
                codes.push_back(posted.event.keyCode);
            }
        }
        return codes;
    }

    void chooseTool(const std::string& answer, Duration delay) {
        sim::SimTool tool;
        tool.answer = answer;
        tool.delay = delay;
        sim.simProcesses.install(sim.simFiles.home + "/.local/bin/claude", tool);
        AIProvider::setSelected(sim.defaults(), AIProvider::claude);
    }

    sim::SimPlatform sim;
    std::shared_ptr<CapturingLogSink> log =
        std::make_shared<CapturingLogSink>([this] { return sim.simLoop.now(); });
    FocusedText::Source focusedText{sim.accessibility(), sim.screens()};
    Keyboard keyboard{sim.keyEventPoster(), sim.inputSources()};
    Toast toast{sim.toastPanel(), sim.screens(), sim.loop()};
    Translator translator{sim.translationService(), sim.defaults(), sim.loop()};
    AITranslator aiTranslator{sim.childProcesses(), sim.fileSystem()};
    TranslateAction action{{sim.loop(), sim.defaults(), sim.accessibilityPermission(),
                            sim.secureEventInput(), sim.workspace(), sim.windows(),
                            sim.accessibility(), focusedText, sim.pasteboard(),
                            sim.keyEventPoster(), sim.inputSources(), keyboard, toast, translator,
                            aiTranslator, sim.conventions()}};

    Duration pressedAt{0};
    std::vector<bool> busyChanges;
    std::vector<Duration> settingsShown;
};

}  // namespace tervala::testing
