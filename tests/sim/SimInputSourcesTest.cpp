/*
 * Checks the simulated keyboard layouts and the switching between input sources. A key code and
 * modifier state become text through the named layout, so one key gives different letters under
 * different sources. Selecting a source updates the current one and reports the old and new
 * identifiers through onSelect.
 */
#include <gtest/gtest.h>

#include "platform/sim/SimInputSources.h"

using tervala::InputSources;
using tervala::sim::SimInputSources;

namespace {

TEST(SimInputSources, LayoutsTypeTheirOwnLetters) {
    SimInputSources sources;
    EXPECT_EQ(sources.translateKey(SimInputSources::us, 8, 0), u"c");
    EXPECT_EQ(sources.translateKey(SimInputSources::us, 0, 0x02), u"A");
    EXPECT_EQ(sources.translateKey(SimInputSources::dvorak, 8, 0), u"j");
    EXPECT_EQ(sources.translateKey(SimInputSources::dvorak, 9, 0), u"k");
    EXPECT_EQ(sources.translateKey(SimInputSources::dvorak, 34, 0), u"c");
    // An empty string means the key types nothing, while nullopt below means the source has no
    // layout data to translate with.
    EXPECT_EQ(sources.translateKey(SimInputSources::us, 56, 0), u"");  // a modifier key
    EXPECT_EQ(sources.translateKey(SimInputSources::korean, 8, 0), std::nullopt);
    sources.layoutDataAvailable = false;
    EXPECT_EQ(sources.translateKey(SimInputSources::us, 8, 0), std::nullopt);
}

TEST(SimInputSources, SelectionIsRecordedAndReported) {
    SimInputSources sources;
    sources.current = SimInputSources::korean;
    std::vector<std::pair<std::string, std::string>> switches;
    // Hooked up after current is set, so the list holds just the switch made by selectInputSource.
    sources.onSelect = [&](const std::string& from, const std::string& to) {
        switches.emplace_back(from, to);
    };
    EXPECT_EQ(sources.inputSourceType(SimInputSources::korean), SimInputSources::inputModeType);
    EXPECT_EQ(sources.inputSourceType(SimInputSources::us), InputSources::keyboardLayoutType);
    sources.selectInputSource(SimInputSources::us);
    EXPECT_EQ(sources.currentKeyboardInputSource(), SimInputSources::us);
    EXPECT_EQ(switches, (std::vector<std::pair<std::string, std::string>>{
                            {SimInputSources::korean, SimInputSources::us}}));
}

}  // namespace
