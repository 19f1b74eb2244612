#include "mt/PieceTable.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

#include "mt/ModelError.h"

namespace mt {

PieceTable PieceTable::fromJson(std::string_view json, const std::string& file, int64_t size) {
    const nlohmann::json vocabulary = nlohmann::json::parse(json, nullptr, false);
    if (vocabulary.is_discarded() || !vocabulary.is_object()) {
        throw damaged(file, "not a JSON object of pieces and ids");
    }
    PieceTable table;
    int32_t largest = -1;
    for (const auto& [piece, id] : vocabulary.items()) {
        if (!id.is_number_integer() || id.get<int64_t>() < 0 || id.get<int64_t>() >= size ||
            id.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
            throw damaged(file, "the id of piece " + piece + " is outside the vocabulary");
        }
        if (table.text_.size() + piece.size() >= none) {
            throw damaged(file, "more pieces than a vocabulary holds");
        }
        table.entries_.push_back({static_cast<uint32_t>(table.text_.size()),
                                  static_cast<uint32_t>(piece.size()), id.get<int32_t>()});
        table.text_ += piece;
        largest = std::max(largest, table.entries_.back().id);
    }
    table.text_.shrink_to_fit();
    table.entries_.shrink_to_fit();
    std::sort(table.entries_.begin(), table.entries_.end(),
              [&table](const Entry& a, const Entry& b) { return table.text(a) < table.text(b); });
    // Sized by the ids the file holds, each below a vocabulary size the weights have confirmed.
    table.byId_.assign(static_cast<std::size_t>(largest) + 1, none);
    for (std::size_t i = 0; i < table.entries_.size(); ++i) {
        table.byId_[static_cast<std::size_t>(table.entries_[i].id)] = static_cast<uint32_t>(i);
    }
    return table;
}

std::optional<int32_t> PieceTable::id(std::string_view piece) const {
    const auto found = std::lower_bound(
        entries_.begin(), entries_.end(), piece,
        [this](const Entry& entry, std::string_view wanted) { return text(entry) < wanted; });
    if (found == entries_.end() || text(*found) != piece) {
        return std::nullopt;
    }
    return found->id;
}

std::string_view PieceTable::piece(int32_t id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= byId_.size() ||
        byId_[static_cast<std::size_t>(id)] == none) {
        return {};
    }
    return text(entries_[byId_[static_cast<std::size_t>(id)]]);
}

std::string_view PieceTable::text(const Entry& entry) const {
    return std::string_view(text_).substr(entry.start, entry.length);
}

}  // namespace mt
