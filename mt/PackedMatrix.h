#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mt/Precision.h"
#include "mt/WeightMatrix.h"

namespace mt {

// A weight matrix in the precision the kernels read: converted from fp32 values into storage of
// its own, or borrowed from storage kept alive elsewhere (a mapped file of converted weights).
// Int8 is per-row symmetric: scale = max|row| / 127, and a zero row gets scale 0; each row's sum
// of its int8 values is kept beside it for the kernels that multiply unsigned activations.
class PackedMatrix {
public:
    // Throws std::invalid_argument when values does not hold rows × cols numbers.
    static PackedMatrix fromFloats(std::span<const float> values, int64_t rows, int64_t cols,
                                   Precision precision);
    // A matrix over view's memory, which `storage` keeps alive.
    static PackedMatrix borrowing(const WeightMatrix& view, std::shared_ptr<const void> storage);

    PackedMatrix(PackedMatrix&&) noexcept = default;
    PackedMatrix& operator=(PackedMatrix&&) noexcept = default;
    // A copy would point into the original's storage.
    PackedMatrix(const PackedMatrix&) = delete;
    PackedMatrix& operator=(const PackedMatrix&) = delete;
    ~PackedMatrix() = default;

    // The view borrows this matrix's storage, so a temporary matrix may not hand one out.
    WeightMatrix view() const& { return view_; }
    WeightMatrix view() const&& = delete;
    // Writes row r as floats, cols() of them (an embedding lookup).
    void readRow(int64_t r, float* out) const;
    Precision precision() const { return view_.precision; }
    int64_t rows() const { return view_.rows; }
    int64_t cols() const { return view_.cols; }

private:
    explicit PackedMatrix(const WeightMatrix& view) : view_(view) {}

    WeightMatrix view_;
    std::shared_ptr<const void> storage_;
    // Only the vectors of the chosen precision are filled, and none when borrowing.
    std::vector<float> floats_;
    std::vector<uint16_t> halves_;
    std::vector<int8_t> quantized_;
    std::vector<float> scales_;
    std::vector<int32_t> rowSums_;
};

}  // namespace mt
