#pragma once

#include <cstdint>
#include <vector>

namespace mt {

// What the decoder keeps between steps for a set of rows (a row is one hypothesis of one line):
// the self-attention keys and values of every past position, and, per line, the cross-attention
// keys and values of its source, computed once and shared by all rows of that line.
struct DecoderState {
    int rows = 0;
    int length = 0;    // positions decoded so far, the same for every row
    int capacity = 0;  // positions the self-attention cache holds per row
    std::vector<int> rowLines;
    std::vector<std::vector<float>> selfKeys;                  // [layer][row][capacity][width]
    std::vector<std::vector<float>> selfValues;                // [layer][row][capacity][width]
    std::vector<int> sourceLengths;                            // per line
    std::vector<std::vector<std::vector<float>>> crossKeys;    // [layer][line][source][width]
    std::vector<std::vector<std::vector<float>>> crossValues;  // [layer][line][source][width]
    // What a reorder gathers into and swaps with a cache, so that a beam step allocates nothing.
    std::vector<float> spare;
    // A step's activations and attention scores, grown once and reused by every step.
    struct StepBuffers {
        std::vector<float> x, projected, context, y, query, scores;
    } buffers;
};

}  // namespace mt
