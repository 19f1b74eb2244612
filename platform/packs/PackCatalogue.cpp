#include "platform/packs/PackCatalogue.h"

#include <algorithm>

namespace tervala::packs {

namespace {

// Helsinki-NLP/opus-mt-ko-en, a Marian model under Apache-2.0 as its model card states.
// The revision and the per-file sizes and digests are to be read from the hub's page of the
// repository (its commit id, and the size and SHA-256 it lists for each file). Until they
// are filled in, the revision is the branch the hub resolves: the downloader then takes all
// files from the one commit the hub names for the first of them, checks every file against
// the SHA-256 the hub sends for it where it sends one, and records the commit and the
// digests it got in the pack's manifest.
PackEntry opusMtKoreanEnglish() {
    return {
        .source = "ko",
        .target = "en",
        .repository = "Helsinki-NLP/opus-mt-ko-en",
        .revision = "main",
        .licence = "Apache-2.0",
        .licenceUrl = "https://www.apache.org/licenses/LICENSE-2.0",
        .files =
            {
                {.name = "config.json"},
                {.name = "vocab.json"},
                {.name = "source.spm"},
                {.name = "target.spm"},
                {.name = "tokenizer_config.json"},
                // The branch holds the weights in PyTorch's format only; the engine reads it.
                {.name = "pytorch_model.bin"},
                {.name = "generation_config.json", .optional = true},
            },
    };
}

}  // namespace

PackCatalogue::PackCatalogue(std::vector<PackEntry> entries) : entries_(std::move(entries)) {}

const PackCatalogue& PackCatalogue::standard() {
    static const PackCatalogue catalogue({opusMtKoreanEnglish()});
    return catalogue;
}

const PackEntry* PackCatalogue::find(const std::string& source, const std::string& target) const {
    const auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const PackEntry& e) {
        return e.source == source && e.target == target;
    });
    return entry == entries_.end() ? nullptr : &*entry;
}

}  // namespace tervala::packs
