#include "mt/SourcePieces.h"

#include <span>
#include <string>

#include "mt/Sentences.h"
#include "mt/Tokenizer.h"

namespace mt {

namespace {

// Windows of at most maxIds ids (</s> included) over ids that end in </s>.
void appendWindows(const Tokenizer& tokenizer, std::span<const int32_t> idsWithEos,
                   std::size_t maxIds, std::vector<std::vector<int32_t>>& pieces) {
    const int32_t eos = idsWithEos.back();
    const std::span<const int32_t> ids = idsWithEos.first(idsWithEos.size() - 1);
    const std::size_t width = maxIds - 1;
    for (std::size_t start = 0; start < ids.size();) {
        std::size_t end = std::min(ids.size(), start + width);
        if (end < ids.size()) {
            // Back to the start of the word the window would cut, unless it is the only word.
            std::size_t wordStart = end;
            while (wordStart > start + 1 && !tokenizer.startsWord(ids[wordStart])) {
                --wordStart;
            }
            if (wordStart > start + 1) {
                end = wordStart;
            }
        }
        std::vector<int32_t> window(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                    ids.begin() + static_cast<std::ptrdiff_t>(end));
        window.push_back(eos);
        pieces.push_back(std::move(window));
        start = end;
    }
}

// The clauses packed into as few pieces as fit, a clause too long on its own in windows.
void appendClauses(const Tokenizer& tokenizer, std::string_view sentence, std::size_t maxIds,
                   std::vector<std::vector<int32_t>>& pieces) {
    std::string packed;
    std::vector<int32_t> packedIds;
    for (const std::string& clause : splitClauses(sentence)) {
        std::string joined = packed;
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += clause;
        std::vector<int32_t> joinedIds = tokenizer.encode(joined);
        if (joinedIds.size() <= maxIds) {
            packed = std::move(joined);
            packedIds = std::move(joinedIds);
            continue;
        }
        if (!packed.empty()) {
            pieces.push_back(std::move(packedIds));
        }
        packed = clause;
        packedIds = tokenizer.encode(clause);
        if (packedIds.size() > maxIds) {
            appendWindows(tokenizer, packedIds, maxIds, pieces);
            packed.clear();
        }
    }
    if (!packed.empty()) {
        pieces.push_back(std::move(packedIds));
    }
}

}  // namespace

std::vector<std::vector<int32_t>> sourcePieces(const Tokenizer& tokenizer, std::string_view line,
                                               std::size_t maxIds) {
    std::vector<int32_t> whole = tokenizer.encode(line);
    if (whole.size() <= maxIds) {
        return {std::move(whole)};
    }
    std::vector<std::vector<int32_t>> pieces;
    for (const std::string& sentence : splitSentences(line)) {
        std::vector<int32_t> ids = tokenizer.encode(sentence);
        if (ids.size() <= maxIds) {
            pieces.push_back(std::move(ids));
        } else {
            appendClauses(tokenizer, sentence, maxIds, pieces);
        }
    }
    return pieces;
}

}  // namespace mt
