#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/ViewDecoration.h"
#include "platform/ViewStyle.h"

namespace tervala {

struct ViewNode;

// Children laid out along an axis, or on top of each other (the first one lowest).
struct Stack {
    enum class Axis { vertical, horizontal, overlay };

    Axis axis = Axis::vertical;
    Alignment alignment = Alignment::center;
    double spacing = 0;
    std::vector<ViewNode> children;
};

struct Text {
    std::string string{};
    TextStyle style{};
};

// An icon of the platform's symbol set, such as "checkmark.circle.fill".
struct Symbol {
    std::string name{};
    TextStyle style{};
};

// The application's own icon.
struct AppIcon {};

struct Button {
    enum class Kind { standard, link };

    std::string title{};
    std::function<void()> action{};
    bool enabled = true;
    Kind kind = Kind::standard;
};

struct PickerItem {
    std::string title{};
    std::string tag{};
    bool enabled = true;
    // A line between groups of items; it has no title and cannot be chosen.
    bool separator = false;

    static PickerItem divider() {
        PickerItem item;
        item.enabled = false;
        item.separator = true;
        return item;
    }
};

// A pop-up menu of items named by their tags.
struct Picker {
    std::string title{};
    std::vector<PickerItem> items{};
    std::string selection{};
    std::function<void(const std::string& tag)> onChange{};
};

struct Toggle {
    std::string title{};
    bool isOn = false;
    std::function<void(bool)> onChange{};
};

// A multi-line editor bound to a text: it shows `text`, reports every edit through `onChange`,
// and shows the placeholder while it is empty. It is the program's own editable text view.
struct TextEditor {
    std::u16string text{};
    std::string placeholder{};
    TextStyle style{};
    std::function<void(const std::u16string&)> onChange{};
};

struct ProgressIndicator {};
struct Divider {};
// Takes the free room along its stack's axis.
struct Spacer {};

// One element of a screen: what it is and what surrounds it. Screens are plain values built
// afresh from the state they show; the controls carry the actions they call.
struct ViewNode {
    using Kind = std::variant<Stack, Text, Symbol, AppIcon, Button, Picker, Toggle, TextEditor,
                              ProgressIndicator, Divider, Spacer>;

    // Any control or stack is a node as it stands, so trees read as lists of their elements.
    // The constraint leaves copies and moves of a node to the implicit constructors.
    template <typename Element>
    requires(!std::is_same_v<std::remove_cvref_t<Element>, ViewNode> &&
             std::is_constructible_v<Kind, Element&&>)
        ViewNode(Element&& element)  // NOLINT(bugprone-forwarding-reference-overload)
        : kind(std::forward<Element>(element)) {}

    Kind kind{};
    ViewDecoration decoration{};

    ViewNode padding(EdgeInsets insets) && {
        decoration.padding = insets;
        return std::move(*this);
    }
    ViewNode frame(std::optional<double> width, std::optional<double> height = {}) && {
        decoration.width = width;
        decoration.height = height;
        return std::move(*this);
    }
    ViewNode fillWidth() && {
        decoration.fillsWidth = true;
        return std::move(*this);
    }
    ViewNode background(Shape shape) && {
        decoration.background = shape;
        return std::move(*this);
    }
};

inline ViewNode vstack(Alignment alignment, double spacing, std::vector<ViewNode> children) {
    return Stack{Stack::Axis::vertical, alignment, spacing, std::move(children)};
}
inline ViewNode hstack(Alignment alignment, double spacing, std::vector<ViewNode> children) {
    return Stack{Stack::Axis::horizontal, alignment, spacing, std::move(children)};
}
inline ViewNode overlay(Alignment alignment, std::vector<ViewNode> children) {
    return Stack{Stack::Axis::overlay, alignment, 0, std::move(children)};
}
inline ViewNode text(std::string string, TextStyle style = {}) {
    return Text{std::move(string), style};
}

}  // namespace tervala
