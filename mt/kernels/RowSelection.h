#pragma once

#include <cstdint>

namespace mt::kernels {

// The weight rows a product covers: all of them in order, or a list of row ids.
struct RowSelection {
    const int32_t* ids;  // null: output j is row j
    int64_t count;

    int64_t rowAt(int64_t j) const { return ids == nullptr ? j : ids[j]; }
};

// The outputs [begin, end) of a selection, one worker's share; each output row of y stays
// selection.count wide.
struct OutputRange {
    int64_t begin;
    int64_t end;
};

}  // namespace mt::kernels
