#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mt/Precision.h"
#include "mt/WeightMatrix.h"

namespace mt {

// Owns a weight matrix converted from fp32 values into the precision the kernels read. Int8 is
// per-row symmetric: scale = max|row| / 127, and a zero row gets scale 0.
class PackedMatrix {
public:
    // Throws std::invalid_argument when values does not hold rows × cols numbers.
    static PackedMatrix fromFloats(std::span<const float> values, int64_t rows, int64_t cols,
                                   Precision precision);

    // The view borrows this matrix's storage, so a temporary matrix may not hand one out.
    WeightMatrix view() const&;
    WeightMatrix view() const&& = delete;
    // Writes row r as floats, cols() of them (an embedding lookup).
    void readRow(int64_t r, float* out) const;
    Precision precision() const { return precision_; }
    int64_t rows() const { return rows_; }
    int64_t cols() const { return cols_; }

private:
    PackedMatrix(Precision precision, int64_t rows, int64_t cols)
        : precision_(precision), rows_(rows), cols_(cols) {}

    Precision precision_;
    int64_t rows_;
    int64_t cols_;
    // Only the vector of the chosen precision is filled.
    std::vector<float> floats_;
    std::vector<uint16_t> halves_;
    std::vector<int8_t> quantized_;
    std::vector<float> scales_;
};

}  // namespace mt
