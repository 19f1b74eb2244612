#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/InputSources.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventReader.h"

namespace tervala::x11 {

// The XKB layouts of the keyboard as input sources: one per group, named "xkb:" and the layout
// with its variant ("xkb:us", "xkb:us(dvorak)"), switched by locking the group. A key is
// translated through the group's own symbols, so the keys that type "c" and "v" are found in
// any layout that has them.
class X11KeyLayouts final : public InputSources {
public:
    explicit X11KeyLayouts(std::unique_ptr<X11Connection> connection)
        : connection_(std::move(connection)) {}

    std::optional<std::string> currentKeyboardInputSource() const override;
    std::optional<std::string> inputSourceType(const std::string& source) const override;
    std::optional<std::string> currentASCIICapableKeyboardLayout() const override;
    void selectInputSource(const std::string& source) override;
    // Heard from XKB's group and keyboard notices, on a reader of the connection.
    void setChangeHandler(std::function<void()> changed) override;
    std::optional<std::u16string> translateKey(const std::string& layout, std::uint16_t keyCode,
                                               std::uint32_t modifierKeyState) const override;

    // The layouts of the keyboard's groups, in group order.
    std::vector<std::string> layouts() const;

private:
    std::optional<int> currentGroup() const;
    std::optional<int> groupOf(const std::string& layout) const;
    std::u16string typed(int group, unsigned int x11KeyCode, int level) const;

    void watchChanges();

    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Connection> watched_;
    std::mutex changedLock_;
    std::function<void()> changed_;
    // Last, so that its thread ends before the rest goes.
    std::unique_ptr<X11EventReader> reader_;
};

}  // namespace tervala::x11
