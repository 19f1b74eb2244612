#pragma once

#include "platform/Pasteboard.h"

namespace tervala::wayland {

// Where a program in the background may not use the clipboard: it cannot say what the clipboard
// holds, and no write is taken, so the core never pastes over the user's clipboard.
class MissingPasteboard final : public Pasteboard {
public:
    std::optional<std::size_t> itemCount() const override { return std::nullopt; }
    std::vector<std::string> types(std::size_t /*item*/) const override { return {}; }
    std::optional<Data> data(std::size_t /*item*/, const std::string& /*type*/) const override {
        return std::nullopt;
    }
    std::int64_t clearContents() override { return changeCount_; }
    bool writeObjects(std::vector<PasteboardItem> /*items*/) override { return false; }
    std::int64_t changeCount() const override { return changeCount_; }
    std::optional<std::string> string(const std::string& /*type*/) const override {
        return std::nullopt;
    }

private:
    std::int64_t changeCount_ = 0;
};

}  // namespace tervala::wayland
