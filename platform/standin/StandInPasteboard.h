#pragma once

#include "platform/Pasteboard.h"
#include "platform/standin/StandInNotice.h"

namespace tervala::standin {

// An empty clipboard that refuses writes, so nothing of the user's clipboard is touched.
class StandInPasteboard final : public Pasteboard {
public:
    StandInPasteboard() {
        announceStandIn("the clipboard", "it reads as empty and refuses writes");
    }

    std::optional<std::size_t> itemCount() const override { return 0; }
    std::vector<std::string> types(std::size_t /*item*/) const override { return {}; }
    std::optional<Data> data(std::size_t /*item*/, const std::string& /*type*/) const override {
        return std::nullopt;
    }
    std::int64_t clearContents() override { return ++changeCount_; }
    bool writeObjects(std::vector<PasteboardItem> /*items*/) override { return false; }
    std::int64_t changeCount() const override { return changeCount_; }
    std::optional<std::string> string(const std::string& /*type*/) const override {
        return std::nullopt;
    }

private:
    std::int64_t changeCount_ = 0;
};

}  // namespace tervala::standin
