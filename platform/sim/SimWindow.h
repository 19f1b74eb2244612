#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyEvent.h"
#include "platform/Windows.h"
#include "platform/sim/SimTextView.h"
#include "support/Geometry.h"

namespace tervala::sim {

class SimWindowSystem;

// A window of the program on the simulated screen. It keeps the tree it was last given and one
// text view per editor in it, so focus, selection and undo survive a new tree.
class SimWindow final : public Window {
public:
    explicit SimWindow(SimWindowSystem& system) : system_(system) {}

    void setContent(ViewNode content) override;
    void setTitle(const std::string& title) override { title_ = title; }
    void setStyle(WindowStyle style) override { style_ = style; }
    void setWillClose(std::function<void()> willClose) override {
        willClose_ = std::move(willClose);
    }
    void center() override;
    void makeKeyAndOrderFront() override;
    void orderFrontRegardless() override;
    bool isVisible() const override { return visible_; }
    Responder* firstResponder() override { return focusedEditor(); }

    // What the user does. Each tells whether the control was there to use.
    bool click(std::string_view buttonTitle);
    bool choose(std::string_view pickerTitle, std::string_view itemTitle);
    bool switchToggle(std::string_view toggleTitle);
    bool focusEditor(std::size_t index = 0);
    void close();
    void moveTo(Point origin) { origin_ = origin; }
    // A key-down that got past the local monitors and the main menu: Delete or typed characters
    // for the focused editor.
    void keyDown(const KeyEvent& event, std::u16string_view characters);
    // A main menu command sent to the first responder; false when nothing takes it.
    bool perform(std::string_view action);

    // What the user sees.
    const ViewNode& content() const { return content_; }
    const std::string& title() const { return title_; }
    WindowStyle style() const { return style_; }
    std::optional<Point> origin() const { return origin_; }
    int timesCentered() const { return timesCentered_; }
    SimTextView* editor(std::size_t index = 0);
    SimTextView* focusedEditor();
    std::string outline() const;

private:
    void bindEditors();

    SimWindowSystem& system_;
    ViewNode content_{Spacer{}};
    std::string title_;
    WindowStyle style_;
    std::function<void()> willClose_;
    bool visible_ = false;
    std::optional<Point> origin_;
    int timesCentered_ = 0;

    std::vector<std::unique_ptr<SimTextView>> editors_;
    std::vector<std::function<void(const std::u16string&)>> editorBindings_;
    std::optional<std::size_t> focused_;
};

}  // namespace tervala::sim
