#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/Data.h"

namespace tervala {

// One representation of a pasteboard item: its declared type and its bytes.
struct PasteboardEntry {
    std::string type;
    Data data;
    bool operator==(const PasteboardEntry&) const = default;
};
// An item to write, its representations in the order it declares them.
using PasteboardItem = std::vector<PasteboardEntry>;

// The desktop's general pasteboard (clipboard). Items are read through indexes that stay valid
// until the contents change, so that a reader copies each item's bytes only once.
class Pasteboard {
public:
    // The platform's plain-text type; its data is UTF-8 text.
    static constexpr const char* plainTextType = "public.utf8-plain-text";

    virtual ~Pasteboard() = default;

    // The number of items on the pasteboard, or absent when it cannot say.
    virtual std::optional<std::size_t> itemCount() const = 0;
    virtual std::vector<std::string> types(std::size_t item) const = 0;
    virtual std::optional<Data> data(std::size_t item, const std::string& type) const = 0;

    // Empties the pasteboard; returns the new change count.
    virtual std::int64_t clearContents() = 0;
    // Adds items after a clear, in one change; tells whether they were written.
    virtual bool writeObjects(std::vector<PasteboardItem> items) = 0;
    // Grows with every change of the contents; compared for equality only.
    virtual std::int64_t changeCount() const = 0;
    // The first item's text of type (UTF-8), absent when no item has it.
    virtual std::optional<std::string> string(const std::string& type) const = 0;
};

}  // namespace tervala
