/*
 * Builds a tree of view nodes, puts it into a simulated window and compares the window's text
 * outline with an expected string. everyKind() makes the tree; the test hands it to setContent()
 * and reads it back through outline(), where nesting becomes two spaces of indentation per level
 * and decorations follow in square brackets. A change to a node's defaults, its place among its
 * siblings or the outline's wording therefore shows up as a plain text difference.
 */
#include <gtest/gtest.h>

#include "platform/ViewNode.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimInputSources.h"
#include "platform/sim/SimLocalKeyMonitors.h"
#include "platform/sim/SimWindowSystem.h"

using namespace tervala;

namespace {

// Every kind of node, with the decorations a settings screen uses.
ViewNode everyKind() {
    // Some values are set and others left to their defaults, and the outline shows both: the
    // shortcut label sets a corner radius and an opacity of 0.15 but no fill, and reads "rounded 6
    // secondary 15%"; the editor sets no stroke width and reads "width 1". The button actions do
    // nothing because no button is clicked. A value changed here needs the matching line of the
    // expected outline changed too.
    return vstack(
               Alignment::leading, 18,
               {
                   hstack(Alignment::center, 12,
                          {ViewNode(AppIcon{}).frame(44, 44),
                           vstack(Alignment::leading, 2,
                                  {text("온다라",
                                        {.font = TextFont::title2, .weight = FontWeight::bold}),
                                   text("두 줄\n\"인용\"", {.color = ViewColor::secondary})}),
                           Spacer{}}),
                   hstack(Alignment::top, 10,
                          {ViewNode(Symbol{"checkmark",
                                           {.font = TextFont::caption,
                                            .weight = FontWeight::bold,
                                            .color = ViewColor::white}})
                               .frame(24, 24)
                               .background({.kind = Shape::Kind::circle, .fill = ViewColor::green}),
                           Button{.title = "받기", .action = [] {}},
                           Button{.title = "연결 확인", .action = [] {}, .enabled = false},
                           Button{.title = "시스템 설정에서 받기",
                                  .action = [] {},
                                  .kind = Button::Kind::link},
                           ProgressIndicator{}}),
                   Divider{},
                   text("⌥ Tab", {.weight = FontWeight::semibold, .design = FontDesign::rounded})
                       .padding(EdgeInsets::symmetric(10, 3))
                       .background({.cornerRadius = 6, .fillOpacity = 0.15}),
                   Picker{.title = "쓸 AI",
                          .items = {{.title = "Claude Code · Claude Haiku", .tag = "claude"},
                                    {.title = "Codex (ChatGPT) (설치되어 있지 않음)",
                                     .tag = "codex",
                                     .enabled = false},
                                    PickerItem::divider(),
                                    {.title = "쓰지 않음", .tag = ""}},
                          .selection = "claude"},
                   overlay(Alignment::topLeading,
                           {ViewNode(TextEditor{.text = {}, .placeholder = "써 보십시오"})
                                .frame({}, 44)
                                .padding(EdgeInsets::all(4))
                                .background({.cornerRadius = 6,
                                             .fill = ViewColor::textBackground,
                                             .stroke = ViewColor::secondary,
                                             .strokeOpacity = 0.3})}),
                   text("들여쓴 줄", {.font = TextFont::callout})
                       .padding({.leading = 34})
                       .fillWidth(),
                   Toggle{.title = "로그인할 때 자동 실행", .isOn = true},
               })
        .padding(EdgeInsets::all(20))
        .frame(500);
}

TEST(ViewNode, OutlineReadsEveryKindInScreenOrder) {
    // These three are declared before the window system that takes them, so they are destroyed
    // after it.
    sim::SimLocalKeyMonitors monitors;
    const sim::SimApplication application;
    const sim::SimInputSources inputSources;
    sim::SimWindowSystem windows(monitors, application, inputSources);
    // outline() is called on the simulated window type, hence the downcast. Casting to a reference
    // throws std::bad_cast on a mismatch instead of giving a null pointer.
    auto& window = dynamic_cast<sim::SimWindow&>(windows.makeWindow());
    window.setTitle("온다라 설정");
    // The expected text is a raw string, so its \n and \" are literal backslash sequences:
    // outline() has to escape the line break and the quotes to keep the node on one line.
    // Decorations do not follow the order of the calls; the editor sets its frame before its
    // padding, yet padding 4 is printed before height 44.
    window.setContent(everyKind());

    // clang-format off
    const char* expected = R"outline(window "온다라 설정"
  vstack leading spacing 18 [padding 20, width 500]
    hstack center spacing 12
      app icon [width 44, height 44]
      vstack leading spacing 2
        text "온다라" title2 bold
        text "두 줄\n\"인용\"" secondary
      spacer
    hstack top spacing 10
      symbol "checkmark" caption bold white [width 24, height 24, circle green]
      button "받기"
      button "연결 확인" disabled
      link "시스템 설정에서 받기"
      progress
    divider
    text "⌥ Tab" semibold rounded [padding h10 v3, rounded 6 secondary 15%]
    picker "쓸 AI" = "claude"
      item "Claude Code · Claude Haiku" = "claude"
      item "Codex (ChatGPT) (설치되어 있지 않음)" = "codex" disabled
      separator
      item "쓰지 않음" = ""
    overlay topLeading
      editor "" placeholder "써 보십시오" [padding 4, height 44, rounded 6 textBackground stroke secondary 30% width 1]
    text "들여쓴 줄" callout [padding leading 34, fill width]
    toggle "로그인할 때 자동 실행" on
)outline";
    // clang-format on
    EXPECT_EQ(window.outline(), expected);
}

}  // namespace
