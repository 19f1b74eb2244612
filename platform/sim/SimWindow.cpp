/*
 * Holds a window's tree of view nodes, plays the user's clicks, choices and typing against it, and
 * prints it as an indented outline. setContent stores a tree, and bindEditors pairs its text
 * editors by position with text views that outlive it, so caret and undo steps survive a new tree
 * with the same text. Controls are looked up by title in the current tree, and their callbacks are
 * copied before the call. Showing and closing the window are passed on to the window system.
 */
#include "platform/sim/SimWindow.h"

#include <cmath>
#include <sstream>

#include "platform/sim/SimWindowSystem.h"
#include "support/Utf16.h"

namespace tervala::sim {

namespace {

constexpr std::uint16_t deleteKey = 51;

// Visits every node depth-first, in the order a person reads the screen; stops when visit
// says so.
template <typename Visit>
bool visitNodes(const ViewNode& node, Visit&& visit) {
    // A node comes before its children. A true result is handed up through every level, so no
    // later sibling is visited either.
    if (visit(node)) {
        return true;
    }
    if (const auto* stack = std::get_if<Stack>(&node.kind)) {
        for (const auto& child : stack->children) {
            if (visitNodes(child, visit)) {
                return true;
            }
        }
    }
    return false;
}

// The first control of a kind that passes match, or nothing.
template <typename Control, typename Match>
const Control* findControl(const ViewNode& root, Match&& match) {
    // Points into the tree, so it holds only until the window gets new content.
    const Control* found = nullptr;
    visitNodes(root, [&](const ViewNode& node) {
        const auto* control = std::get_if<Control>(&node.kind);
        if (control && match(*control)) {
            found = control;
        }
        return found != nullptr;
    });
    return found;
}

// Escapes line breaks so that a text stays on its one outline line, and quotes and backslashes so
// that its end is plain: a"b becomes "a\"b".
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out + '"';
}

// Reads a screen tree aloud, one node a line, children indented under their stack.
class OutlineWriter {
public:
    // Takes one pair for each editor in the tree, its live text and whether it has focus, in the
    // order write meets them.
    explicit OutlineWriter(std::vector<std::pair<std::u16string, bool>> editors)
        : editors_(std::move(editors)) {}

    void write(const ViewNode& node, int depth) {
        out_ << std::string(static_cast<std::size_t>(depth) * 2, ' ');
        // Picks the describe overload for the node's kind, so a new kind of node needs an overload
        // of its own.
        std::visit([&](const auto& kind) { describe(kind); }, node.kind);
        describe(node.decoration);
        out_ << '\n';
        if (const auto* stack = std::get_if<Stack>(&node.kind)) {
            for (const auto& child : stack->children) {
                write(child, depth + 1);
            }
        }
        // A picker's items are not nodes, so the walk over stacks does not reach them; they are
        // written here, one level below their picker.
        if (const auto* picker = std::get_if<Picker>(&node.kind)) {
            for (const auto& item : picker->items) {
                describe(item, depth + 1);
            }
        }
    }

    std::string text() const { return out_.str(); }

private:
    static std::string number(double value) {
        std::ostringstream out;
        // Whole values are printed as integers, since a stream by default would turn 1234567.0
        // into 1.23457e+06. Other values keep the stream's six significant digits, so 0.5 stays
        // 0.5.
        if (value == std::floor(value)) {
            out << static_cast<long long>(value);
        } else {
            out << value;
        }
        return out.str();
    }

    static const char* name(TextFont font) {
        switch (font) {
            case TextFont::title2:
                return "title2";
            case TextFont::headline:
                return "headline";
            case TextFont::body:
                return "body";
            case TextFont::callout:
                return "callout";
            case TextFont::caption:
                return "caption";
        }
        return "?";
    }
    static const char* name(ViewColor color) {
        switch (color) {
            case ViewColor::primary:
                return "primary";
            case ViewColor::secondary:
                return "secondary";
            case ViewColor::tertiary:
                return "tertiary";
            case ViewColor::accent:
                return "accent";
            case ViewColor::green:
                return "green";
            case ViewColor::orange:
                return "orange";
            case ViewColor::white:
                return "white";
            case ViewColor::textBackground:
                return "textBackground";
        }
        return "?";
    }
    static const char* name(Alignment alignment) {
        switch (alignment) {
            case Alignment::leading:
                return "leading";
            case Alignment::center:
                return "center";
            case Alignment::top:
                return "top";
            case Alignment::topLeading:
                return "topLeading";
        }
        return "?";
    }

    // Only what differs from plain body text, so ordinary lines stay short.
    void describe(const TextStyle& style) {
        if (style.font != TextFont::body) {
            out_ << ' ' << name(style.font);
        }
        if (style.weight == FontWeight::semibold) {
            out_ << " semibold";
        } else if (style.weight == FontWeight::bold) {
            out_ << " bold";
        }
        if (style.design == FontDesign::rounded) {
            out_ << " rounded";
        } else if (style.design == FontDesign::monospaced) {
            out_ << " monospaced";
        }
        if (style.color != ViewColor::primary) {
            out_ << ' ' << name(style.color);
        }
    }

    void describe(const Stack& stack) {
        // Indexed by the numeric value of the axis, so the names must stand in the order of the
        // enumerators, and a new axis needs a name here.
        static constexpr const char* axes[] = {"vstack", "hstack", "overlay"};
        out_ << axes[static_cast<int>(stack.axis)] << ' ' << name(stack.alignment);
        if (stack.spacing != 0) {
            out_ << " spacing " << number(stack.spacing);
        }
    }
    void describe(const Text& text) {
        // A semibold headline in the primary color reads: text "Hi" headline semibold.
        out_ << "text " << quoted(text.string);
        describe(text.style);
    }
    void describe(const Symbol& symbol) {
        out_ << "symbol " << quoted(symbol.name);
        describe(symbol.style);
    }
    void describe(const AppIcon&) { out_ << "app icon"; }
    void describe(const Button& button) {
        out_ << (button.kind == Button::Kind::link ? "link " : "button ") << quoted(button.title);
        if (!button.enabled) {
            out_ << " disabled";
        }
    }
    void describe(const Picker& picker) {
        // The selection is printed as the picker holds it, to be matched with the tag after the
        // equals sign on an item's line.
        out_ << "picker " << quoted(picker.title) << " = " << quoted(picker.selection);
    }
    void describe(const PickerItem& item, int depth) {
        out_ << std::string(static_cast<std::size_t>(depth) * 2, ' ');
        if (item.separator) {
            out_ << "separator\n";
            return;
        }
        out_ << "item " << quoted(item.title) << " = " << quoted(item.tag)
             << (item.enabled ? "" : " disabled") << '\n';
    }
    void describe(const Toggle& toggle) {
        out_ << "toggle " << quoted(toggle.title) << (toggle.isOn ? " on" : " off");
    }
    // The editor shows what its text view holds now, which may be ahead of the tree.
    void describe(const TextEditor& editor) {
        // Editors are matched by count, not by identity: each one described takes the next pair.
        // at throws if the tree has more editors than pairs, and a second walk with the same
        // writer would run past the end.
        const auto& [live, focused] = editors_.at(nextEditor_++);
        out_ << "editor " << quoted(utf8(live));
        describe(editor.style);
        // Goes by the live text, so the placeholder is gone as soon as something is typed, even if
        // the tree still holds an empty text.
        if (live.empty() && !editor.placeholder.empty()) {
            out_ << " placeholder " << quoted(editor.placeholder);
        }
        if (focused) {
            out_ << " focused";
        }
    }
    void describe(const ProgressIndicator&) { out_ << "progress"; }
    void describe(const Divider&) { out_ << "divider"; }
    void describe(const Spacer&) { out_ << "spacer"; }

    void describe(const EdgeInsets& insets) {
        // Bound by position, so these names must follow the order of the members of EdgeInsets.
        const auto& [top, leading, bottom, trailing] = insets;
        // Four edges of 8 give "padding 8"; 4 above and below with 12 at the sides give "padding
        // h12 v4"; a leading edge of 16 alone gives "padding leading 16".
        if (top == leading && leading == bottom && bottom == trailing) {
            parts_.push_back("padding " + number(top));
        } else if (top == bottom && leading == trailing) {
            parts_.push_back("padding h" + number(leading) + " v" + number(top));
        } else {
            // Only the edges that have one, named, so an indent reads as such.
            std::string part = "padding";
            for (auto [edge, inset] : {std::pair{"top", top},
                                       {"leading", leading},
                                       {"bottom", bottom},
                                       {"trailing", trailing}}) {
                if (inset != 0) {
                    part += std::string(" ") + edge + ' ' + number(inset);
                }
            }
            parts_.push_back(part);
        }
    }
    void describe(const Shape& shape) {
        // A corner radius of 8, a white fill at opacity 0.5 and a full secondary stroke of width 1
        // read "rounded 8 white 50% stroke secondary width 1".
        std::string part =
            shape.kind == Shape::Kind::circle ? "circle" : "rounded " + number(shape.cornerRadius);
        part += std::string(" ") + name(shape.fill);
        if (shape.fillOpacity != 1) {
            part += ' ' + number(shape.fillOpacity * 100) + '%';
        }
        if (shape.stroke) {
            part += std::string(" stroke ") + name(*shape.stroke);
            if (shape.strokeOpacity != 1) {
                part += ' ' + number(shape.strokeOpacity * 100) + '%';
            }
            part += " width " + number(shape.strokeWidth);
        }
        parts_.push_back(part);
    }
    void describe(const ViewDecoration& decoration) {
        // The list is shared by all nodes, so what the node before left in it must go first.
        parts_.clear();
        if (decoration.padding != EdgeInsets{}) {
            describe(decoration.padding);
        }
        if (decoration.width) {
            parts_.push_back("width " + number(*decoration.width));
        }
        if (decoration.height) {
            parts_.push_back("height " + number(*decoration.height));
        }
        if (decoration.fillsWidth) {
            parts_.emplace_back("fill width");
        }
        if (decoration.background) {
            describe(*decoration.background);
        }
        // Collected before printing, so a node without decoration gets no brackets, while a
        // padding of 8 and a width of 300 give " [padding 8, width 300]".
        if (parts_.empty()) {
            return;
        }
        out_ << " [";
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            out_ << (i ? ", " : "") << parts_[i];
        }
        out_ << ']';
    }

    std::ostringstream out_;
    std::vector<std::string> parts_;
    std::vector<std::pair<std::u16string, bool>> editors_;
    // Place in editors_ of the next editor to describe; it only moves forward, which makes a
    // writer good for one tree.
    std::size_t nextEditor_ = 0;
};

}  // namespace

void SimWindow::setContent(ViewNode content) {
    content_ = std::move(content);
    bindEditors();
}

// The nth editor of the tree keeps the nth text view; a view whose bound text changed from
// outside takes the new text.
void SimWindow::bindEditors() {
    // These point into content_. They stay good to the end of the method because setString does
    // not call onChange, so no owner gets to swap the tree in between.
    std::vector<const TextEditor*> nodes;
    visitNodes(content_, [&](const ViewNode& node) {
        if (const auto* editor = std::get_if<TextEditor>(&node.kind)) {
            nodes.push_back(editor);
        }
        // Never stops the walk, as every editor is wanted and not just the first.
        return false;
    });
    // Views at the front are kept. A shorter tree destroys the views beyond its count, with their
    // undo steps; a longer one adds null entries, which the loop fills.
    editors_.resize(nodes.size());
    editorBindings_.resize(nodes.size());
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        auto& view = editors_[index];
        if (!view) {
            view = std::make_unique<SimTextView>();
            // Captures the index and not the callback, so a view made for an earlier tree calls
            // whatever the current tree has bound at its place.
            view->onChange = [this, index](const std::u16string& text) {
                // Copied, because the owner may answer with a new tree that replaces it.
                if (auto binding = editorBindings_[index]) {
                    binding(text);
                }
            };
        }
        // Compared first, because setString moves the caret to the end and drops the undo steps.
        // When the owner answers typing with a tree that holds the same text, the view is left as
        // it is.
        if (view->string() != nodes[index]->text) {
            view->setString(nodes[index]->text);
        }
        // Renewed even where the text agrees, since each tree brings its own callbacks.
        editorBindings_[index] = nodes[index]->onChange;
    }
    // Focus is kept as an index: with the second editor focused, a new tree with one editor clears
    // it, and one with two leaves it on the second.
    if (focused_ && *focused_ >= editors_.size()) {
        focused_.reset();
    }
}

void SimWindow::center() {
    double contentWidth = content_.decoration.width.value_or(0);
    const Rect& screen = system_.screen;
    // On a screen 1440 wide that starts at x 0, a content width of 400 gives x = 520. Content
    // without a set width counts as 0 wide.
    origin_ = Point{screen.x + (screen.width - contentWidth) / 2, screen.y + screen.height / 2};
    ++timesCentered_;
}

void SimWindow::makeKeyAndOrderFront() {
    visible_ = true;
    system_.orderFront(*this);
    system_.makeKey(*this);
}

// Unlike makeKeyAndOrderFront, this does not ask the system to make the window key.
void SimWindow::orderFrontRegardless() {
    visible_ = true;
    system_.orderFront(*this);
}

// Only the first button with the title is tried: if that one is disabled or has no action, the
// click fails even when a later one would work.
bool SimWindow::click(std::string_view buttonTitle) {
    const auto* button = findControl<Button>(
        content_, [&](const Button& candidate) { return candidate.title == buttonTitle; });
    if (!visible_ || !button || !button->enabled || !button->action) {
        return false;
    }
    // Copied, because the action may hand the window a new tree that replaces this one.
    auto action = button->action;
    action();
    return true;
}

bool SimWindow::choose(std::string_view pickerTitle, std::string_view itemTitle) {
    const auto* picker = findControl<Picker>(
        content_, [&](const Picker& candidate) { return candidate.title == pickerTitle; });
    if (!visible_ || !picker || !picker->onChange) {
        return false;
    }
    for (const auto& item : picker->items) {
        // Separators and disabled items are passed over, so an enabled item further down with the
        // same title can still be chosen.
        if (!item.separator && item.enabled && item.title == itemTitle) {
            auto onChange = picker->onChange;
            // The tag is copied too, since the item lives in the tree that the callback may
            // replace.
            auto tag = item.tag;
            onChange(tag);
            return true;
        }
    }
    return false;
}

bool SimWindow::switchToggle(std::string_view toggleTitle) {
    const auto* toggle = findControl<Toggle>(
        content_, [&](const Toggle& candidate) { return candidate.title == toggleTitle; });
    if (!visible_ || !toggle || !toggle->onChange) {
        return false;
    }
    auto onChange = toggle->onChange;
    // The tree's own isOn is not changed here. The toggle shows its new state once the owner sets
    // content that has it, and until then a second switch sends the same value.
    onChange(!toggle->isOn);
    return true;
}

bool SimWindow::focusEditor(std::size_t index) {
    if (!visible_ || index >= editors_.size()) {
        return false;
    }
    focused_ = index;
    return true;
}

void SimWindow::close() {
    // A window already closed returns here, so willClose and the system are not told again.
    if (!visible_) {
        return;
    }
    // Runs while visible_ is still true and before the system hears of the closing.
    if (auto willClose = willClose_) {
        willClose();
    }
    visible_ = false;
    system_.closed(*this);
}

void SimWindow::keyDown(const KeyEvent& event, std::u16string_view characters) {
    SimTextView* view = focusedEditor();
    if (!view || event.type != KeyEvent::keyDown) {
        return;
    }
    // Checked before the modifiers, so Delete removes text with Command held as well. For other
    // keys Command blocks typing, so a shortcut's letter does not land in the text.
    if (event.keyCode == deleteKey) {
        view->deleteBackward();
    } else if ((event.flags & EventFlags::command) == 0) {
        view->type(characters);
    }
}

// False can mean that no editor has focus, that the action is not one of these two, or that the
// view had nothing to undo or redo or is not editable.
bool SimWindow::perform(std::string_view action) {
    SimTextView* view = focusedEditor();
    if (!view) {
        return false;
    }
    if (action == "undo:") {
        return view->undo();
    }
    if (action == "redo:") {
        return view->redo();
    }
    return false;
}

SimTextView* SimWindow::editor(std::size_t index) {
    // The window owns the view. The pointer is good until new content with too few editors drops
    // that view.
    return index < editors_.size() ? editors_[index].get() : nullptr;
}

SimTextView* SimWindow::focusedEditor() {
    return focused_ ? editor(*focused_) : nullptr;
}

std::string SimWindow::outline() const {
    // Gathered in the order of editors_, which bindEditors keeps equal in number and order to the
    // editors of the tree; the writer's matching by count rests on that. An empty focused_ equals
    // no index, so without focus no editor is marked.
    std::vector<std::pair<std::u16string, bool>> editors;
    for (std::size_t index = 0; index < editors_.size(); ++index) {
        editors.emplace_back(editors_[index]->string(), focused_ == index);
    }
    OutlineWriter writer(std::move(editors));
    // Starts at depth 1, two spaces in, so the tree stands under the window's own line.
    writer.write(content_, 1);
    return "window " + quoted(title_) + (system_.keyWindow() == this ? " key" : "") + '\n' +
           writer.text();
}

}  // namespace tervala::sim
