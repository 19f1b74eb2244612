#include "Tervala/settings/SettingsView.h"

#include <iomanip>
#include <sstream>
#include <utility>

#include "Tervala/settings/StepRow.h"

namespace tervala {

namespace {

using PackState = Translator::PackState;

// The toolkit's usual room between the elements of a row where the screen names none.
constexpr double rowSpacing = 8;

constexpr TextStyle callout{.font = TextFont::callout};
constexpr TextStyle calloutSecondary{.font = TextFont::callout, .color = ViewColor::secondary};
constexpr TextStyle calloutOrange{.font = TextFont::callout, .color = ViewColor::orange};

// A long path wraps at its slashes (after a zero-width space) instead of widening the window.
std::string breakableAtSlashes(const std::string& path) {
    std::string breakable;
    for (const char c : path) {
        breakable += c;
        if (c == '/') {
            breakable += "\u200B";
        }
    }
    return breakable;
}

std::string modelName(AIProvider provider) {
    return provider == AIProvider::claude ? "Claude Haiku" : "GPT-6-Luna";
}

}  // namespace

SettingsView::SettingsView(SettingsModel& model, Host host, Ports ports)
    : model_(model), host_(std::move(host)), ports_(ports) {}

bool SettingsView::ready() const {
    return model_.trusted() && model_.pack() == PackState::installed;
}

std::string SettingsView::packDetail() const {
    if (!model_.pack()) {
        return "확인하는 중…";
    }
    switch (*model_.pack()) {
        case PackState::installed:
            return "받아 두었습니다.";
        case PackState::needsDownload:
            return model_.downloading()
                       ? "받고 있습니다(보통 1~2분).\n이 창을 닫아도 계속 받습니다."
                       : ports_.conventions.texts.packOffer;
        case PackState::unsupported:
            break;
    }
    return ports_.conventions.texts.packUnsupported;
}

std::string SettingsView::permissionHowTo() const {
    std::string howTo = ports_.conventions.texts.permissionHowTo;
    constexpr std::string_view placeholder = "{app}";
    if (const std::size_t at = howTo.find(placeholder); at != std::string::npos) {
        howTo.replace(at, placeholder.size(), host_.appName);
    }
    return howTo;
}

ViewNode SettingsView::body() {
    std::vector<ViewNode> parts{header()};
    if (!ports_.statusBar.showsItems()) {
        parts.push_back(noStatusAreaLine());
    }
    for (const std::string& limit : model_.desktopLimits()) {
        parts.push_back(warningLine(limit));
    }
    parts.push_back(ready() ? readyLine() : section("시작하기", steps()));
    parts.push_back(section("단축키", shortcutRow()));
    parts.push_back(section("써 보기", tryOut()));
    parts.push_back(loginToggle());
    return vstack(Alignment::leading, 18, std::move(parts)).padding(EdgeInsets::all(20)).frame(500);
}

ViewNode SettingsView::header() const {
    return hstack(
        Alignment::center, 12,
        {ViewNode(AppIcon{}).frame(44, 44),
         vstack(Alignment::leading, 2,
                {text(host_.appName, {.font = TextFont::title2, .weight = FontWeight::bold}),
                 text("한글로 쓰고 단축키를 누르면 그 자리에서 영어로 바뀝니다.",
                      {.color = ViewColor::secondary})}),
         Spacer{}});
}

ViewNode SettingsView::readyLine() const {
    return hstack(Alignment::center, 6,
                  {Symbol{"checkmark.circle.fill",
                          {.font = TextFont::callout, .color = ViewColor::green}},
                   text("권한과 언어팩이 준비되었습니다.", callout), Spacer{}})
        .padding(EdgeInsets::symmetric(4, 0));
}

// Without a status area the menu cannot be reached, so the way back to this window is said here.
ViewNode SettingsView::noStatusAreaLine() const {
    return warningLine(
        "이 데스크톱에는 상태 항목을 보여 줄 곳이 없습니다.\n프로그램을 다시 실행하면 이 창이 "
        "열립니다.");
}

ViewNode SettingsView::warningLine(const std::string& line) {
    return hstack(Alignment::center, 6,
                  {Symbol{"exclamationmark.triangle.fill",
                          {.font = TextFont::callout, .color = ViewColor::orange}},
                   text(line, callout), Spacer{}})
        .padding(EdgeInsets::symmetric(4, 0));
}

// A titled box; its content gets the box's inner padding here.
ViewNode SettingsView::section(const std::string& title, ViewNode content) {
    return vstack(Alignment::leading, 6,
                  {text(title, {.font = TextFont::headline}),
                   std::move(content)
                       .padding(EdgeInsets::symmetric(14, 12))
                       .fillWidth()
                       .background({.cornerRadius = 10, .fillOpacity = 0.07})});
}

ViewNode SettingsView::steps() {
    const bool trusted = model_.trusted();
    StepRow permission{
        .number = 1,
        .done = trusted,
        .title = "손쉬운 사용 권한 켜기",
        .detail = trusted ? "켜져 있습니다."
                          : "다른 앱의 글을 읽고 바꾸는 데 필요합니다.\n" + permissionHowTo()};
    if (!trusted) {
        permission.accessory =
            Button{.title = "설정 열기", .action = [this] { host_.openAccessibilitySettings(); }};
    }

    const bool needsDownload = model_.pack() == PackState::needsDownload;
    StepRow pack{.number = 2,
                 .done = model_.pack() == PackState::installed,
                 .title = "영어 번역 언어팩 받기",
                 .detail = packDetail()};
    if (needsDownload && model_.downloading()) {
        pack.accessory = hstack(Alignment::center, 6,
                                {ProgressIndicator{}, text(downloadingText(), calloutSecondary)});
    } else if (needsDownload) {
        pack.accessory = Button{.title = "받기", .action = [this] { model_.startDownload(); }};
    }

    std::vector<ViewNode> rows{permission.body(), Divider{}, pack.body()};
    if (needsDownload) {
        rows.push_back(downloadLinkRow());
    }
    if (const auto& reason = model_.downloadReason(); needsDownload && reason) {
        rows.push_back(text(*reason, calloutSecondary).padding({.leading = 34}));
    }
    return vstack(Alignment::leading, 14, std::move(rows));
}

// "받는 중…", with the share and the sizes once the download tells them.
std::string SettingsView::downloadingText() const {
    const auto& progress = model_.downloadProgress();
    if (!progress || progress->total == 0) {
        return "받는 중…";
    }
    const auto megabytes = [](std::uint64_t bytes) {
        std::ostringstream shown;
        shown << std::fixed << std::setprecision(1) << static_cast<double>(bytes) / 1e6 << " MB";
        return shown.str();
    };
    return "받는 중… " + std::to_string(progress->done * 100 / progress->total) + "% (" +
           megabytes(progress->done) + " / " + megabytes(progress->total) + ")";
}

// Indented to line up with the step texts, past the circle.
ViewNode SettingsView::downloadLinkRow() {
    std::vector<ViewNode> children;
    if (const auto& message = model_.downloadMessage()) {
        children.push_back(text(*message, calloutOrange));
    }
    // A desktop whose language pack is the program's own download has no page to open.
    if (!ports_.conventions.languageSettings.empty()) {
        children.emplace_back(Button{.title = "시스템 설정에서 받기",
                                     .action =
                                         [this] {
                                             SettingsModel::openLanguageSettings(
                                                 ports_.workspace, ports_.conventions);
                                         },
                                     .kind = Button::Kind::link});
    }
    return hstack(Alignment::center, 4, std::move(children)).padding({.leading = 34});
}

ViewNode SettingsView::shortcutRow() {
    std::vector<ViewNode> rows{
        shortcutLine(Shortcut::Slot::quick, ports_.conventions.texts.quickDetail)};
    if (model_.offersModelFolder()) {
        rows.push_back(modelFolderRow());
    }
    rows.emplace_back(Divider{});
    rows.push_back(
        shortcutLine(Shortcut::Slot::quality, "구독 중인 AI가 다듬어 번역합니다(4~8초)."));
    rows.push_back(aiPicker());
    return vstack(Alignment::leading, 10, std::move(rows));
}

// Where the quick translation's model comes from, on a desktop that lets the user pick it.
ViewNode SettingsView::modelFolderRow() {
    std::vector<ViewNode> line{text("모델 폴더", callout), Spacer{}};
    if (model_.checkingModelFolder()) {
        line.emplace_back(ProgressIndicator{});
        line.push_back(text("모델을 확인하는 중…", calloutSecondary));
    } else {
        line.emplace_back(
            Button{.title = "폴더 고르기…", .action = [this] { model_.chooseModelFolder(); }});
        if (model_.modelFolder()) {
            line.emplace_back(Button{.title = "기본 위치로",
                                     .action = [this] { model_.useDefaultModelFolder(); }});
        }
    }
    const auto& folder = model_.modelFolder();
    std::vector<ViewNode> rows{
        hstack(Alignment::center, rowSpacing, std::move(line)),
        text(folder ? breakableAtSlashes(*folder) : "기본 위치 (받은 언어팩)", calloutSecondary)};
    if (const auto& message = model_.modelFolderMessage()) {
        rows.push_back(text(*message, calloutOrange));
    }
    return vstack(Alignment::leading, 3, std::move(rows));
}

ViewNode SettingsView::shortcutLine(Shortcut::Slot slot, const std::string& detail) {
    const bool recording = model_.recordingSlot() == slot;
    const auto& message = model_.shortcutMessage();
    const bool hasMessage = message && message->slot == slot;
    const Shortcut current = model_.shortcut(slot);

    std::vector<ViewNode> line{
        text(SettingsModel::slotTitle(slot), {.weight = FontWeight::semibold}), Spacer{},
        text(recording ? "새 단축키를 누르십시오…"
                       : current.displayString(ports_.conventions, ports_.inputSources),
             {.weight = FontWeight::semibold, .design = FontDesign::rounded})
            .padding(EdgeInsets::symmetric(10, 3))
            .background({.cornerRadius = 6, .fillOpacity = 0.15}),
        Button{.title = recording ? "취소" : "바꾸기",
               .action = [this, slot] { model_.toggleRecording(slot); }}};
    if (!recording && current != Shortcut::defaultShortcut(slot, ports_.conventions)) {
        line.emplace_back(
            Button{.title = "기본값", .action = [this, slot] { model_.resetShortcut(slot); }});
    }
    std::vector<ViewNode> rows{
        hstack(Alignment::center, rowSpacing, std::move(line)),
        hasMessage ? text(message->text, calloutOrange)
        : model_.isShortcutRefused(slot)
            ? text("이 단축키는 지금 작동하지 않습니다. 다른 프로그램이 쓰고 있을 수 "
                   "있으니 바꾸기를 눌러 다른 키를 고르십시오",
                   calloutOrange)
            : text(detail, calloutSecondary)};
    // A desktop that binds keys itself is told how to, in the words of its own configuration.
    if (const std::optional<std::string> binding = model_.bindingLine(slot)) {
        rows.push_back(text("데스크톱 설정에 이 줄을 넣으십시오:", calloutSecondary));
        rows.push_back(
            text(*binding, {.font = TextFont::callout, .design = FontDesign::monospaced}));
    }
    if (const std::optional<std::string> note = model_.desktopNote(slot)) {
        rows.push_back(text(*note, calloutOrange));
    }
    return vstack(Alignment::leading, 3, std::move(rows));
}

ViewNode SettingsView::aiPicker() {
    std::vector<PickerItem> items;
    for (const AIProvider provider : AIProvider::allCases) {
        const auto found = model_.aiInstalled().find(provider.value());
        const bool installed = found == model_.aiInstalled().end() || found->second;
        items.push_back({.title = provider.displayName() + (installed ? " · " + modelName(provider)
                                                                      : " (설치되어 있지 않음)"),
                         .tag = provider.rawValue(),
                         .enabled = installed});
    }
    items.push_back(PickerItem::divider());
    items.push_back({.title = "쓰지 않음", .tag = ""});

    const auto& provider = model_.aiProvider();
    std::vector<ViewNode> row{Picker{.title = "쓸 AI",
                                     .items = std::move(items),
                                     .selection = provider ? provider->rawValue() : "",
                                     .onChange =
                                         [this](const std::string& tag) {
                                             model_.chooseAI(AIProvider::fromRawValue(tag));
                                         }},
                              Spacer{}};
    if (model_.aiChecking()) {
        row.emplace_back(ProgressIndicator{});
    } else if (provider) {
        row.emplace_back(Button{.title = "연결 확인", .action = [this] { model_.checkAI(); }});
    }

    const auto& message = model_.aiMessage();
    ViewNode note =
        message ? text(message->text, {.font = TextFont::callout,
                                       .color = message->ok ? ViewColor::green : ViewColor::orange})
                : text(
                      "API 키 없이 구독 중인 요금제를 씁니다.\n이 단축키를 누를 때만 글이 AI로 "
                      "전송됩니다.",
                      calloutSecondary);
    return vstack(Alignment::leading, 4,
                  {hstack(Alignment::center, rowSpacing, std::move(row)), std::move(note)});
}

// The editor is the program's own text view: a shortcut pressed in it is translated by the
// translate action's own-window route, not by this screen.
ViewNode SettingsView::tryOut() {
    return vstack(
        Alignment::leading, 6,
        {ViewNode(TextEditor{.text = tryText_,
                             .placeholder = "'안녕하세요'를 쓰고 " +
                                            model_.shortcut().spokenString(ports_.conventions,
                                                                           ports_.inputSources) +
                                            " 키를 눌러 보십시오",
                             .onChange = [this](const std::u16string& text) { setTryText(text); }})
             .frame({}, 44)
             .padding(EdgeInsets::all(4))
             .background({.cornerRadius = 6,
                          .fill = ViewColor::textBackground,
                          .stroke = ViewColor::secondary,
                          .strokeOpacity = 0.3}),
         text("선택한 글이 있으면 그 부분만, 없으면 그 줄의 처음부터 커서까지 바꿉니다.\n" +
                  undoKeys() + "를 누르면 한글로 돌아옵니다.",
              calloutSecondary)});
}

// The application's own undo, which brings the Korean back, as the desktop writes it.
std::string SettingsView::undoKeys() const {
    const DesktopConventions::Notation& notation = ports_.conventions.notation;
    return notation.name(Shortcut::commandModifier(ports_.conventions)).longName +
           notation.longSeparator + "Z";
}

ViewNode SettingsView::loginToggle() {
    return Toggle{.title = "로그인할 때 자동 실행",
                  .isOn = model_.launchAtLogin(),
                  .onChange = [this](bool on) { model_.setLaunchAtLogin(on); }};
}

void SettingsView::setTryText(const std::u16string& text) {
    if (text == tryText_) {
        return;
    }
    if (willChange) {
        willChange();
    }
    tryText_ = text;
}

}  // namespace tervala
