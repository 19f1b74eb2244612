#pragma once

#include <cstdint>

namespace mt::kernels {

// The rows of x a product multiplies, in the forms the paths read: floats for float weights;
// for int8 weights the same rows quantised per row to int8, and, for the paths whose integer
// unit wants an unsigned operand, those values plus 128.
struct Activations {
    int m;
    const float* floats;      // [m][cols]
    const int8_t* quantized;  // [m][cols], int8 weights only
    const uint8_t* shifted;   // [m][cols], quantized + 128, the VNNI paths only
    const float* scales;      // [m], int8 weights only
};

}  // namespace mt::kernels
