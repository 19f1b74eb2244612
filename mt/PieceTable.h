#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mt {

// A vocabulary file's pieces and their ids, kept compactly: every piece in one string, entries
// sorted by piece for lookup, and an index by id. A 65,001-piece vocabulary takes about 1.4 MiB
// this way, against 7 MiB as hash maps of strings, and it stays in memory as long as the model.
class PieceTable {
public:
    // From the text of a vocab.json, {piece: id}; throws ModelError naming the file when it is
    // not such an object or holds an id outside [0, size).
    static PieceTable fromJson(std::string_view json, const std::string& file, int64_t size);

    std::optional<int32_t> id(std::string_view piece) const;
    // The piece of an id; empty for an id the file does not name.
    std::string_view piece(int32_t id) const;

private:
    struct Entry {
        uint32_t start;
        uint32_t length;
        int32_t id;
    };
    static constexpr uint32_t none = UINT32_MAX;

    std::string_view text(const Entry& entry) const;

    std::string text_;            // every piece, back to back
    std::vector<Entry> entries_;  // sorted by piece
    std::vector<uint32_t> byId_;  // the entry of each id, or none
};

}  // namespace mt
