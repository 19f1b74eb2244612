#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mt {

class Tokenizer;

// The sources a line is translated from, each at most maxIds ids ending in </s>, together
// holding every token of the line: the line whole when it fits, else its sentences; a sentence
// too long is cut after its clauses (commas, semicolons, colons), packed back together as far
// as they fit, and a clause still too long into windows that end before a word where they can.
// Nothing is dropped: the translation of a long line is the translations of its pieces.
std::vector<std::vector<int32_t>> sourcePieces(const Tokenizer& tokenizer, std::string_view line,
                                               std::size_t maxIds);

}  // namespace mt
