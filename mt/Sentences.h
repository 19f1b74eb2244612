#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mt {

// The sentences of a text by ICU's rules, each without the spaces around it; none are blank.
// Long lines are translated sentence by sentence: the model was trained on sentences, and the
// encoder's cost grows with the square of the length.
std::vector<std::string> splitSentences(std::string_view text);

// The clauses of a sentence: cut after each comma, semicolon or colon (ASCII, full-width or the
// ideographic comma), the mark kept with its clause, without the spaces around; none are blank.
std::vector<std::string> splitClauses(std::string_view sentence);

}  // namespace mt
