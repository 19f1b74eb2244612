#pragma once

#include <cstdint>
#include <vector>

#include "mt/Hypothesis.h"
#include "mt/SearchOptions.h"

namespace mt {

class Model;

// Translates the source lines (ids ending in </s>) together: greedy for a beam of 1, otherwise
// beam search with Hugging Face's rules (early_stopping=False, the length penalty over the
// generated length). Pad is never generated and the last allowed token is forced to </s>.
std::vector<Hypothesis> search(const Model& model, const std::vector<std::vector<int32_t>>& sources,
                               const SearchOptions& options);

}  // namespace mt
