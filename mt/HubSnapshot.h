#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mt {

// A model a user already fetched with huggingface_hub: the snapshot folder of `repo` (such as
// "Helsinki-NLP/opus-mt-ko-en") holding a config.json, under $HF_HUB_CACHE, $HF_HOME/hub or
// ~/.cache/huggingface/hub, so the model need not be downloaded twice.
std::optional<std::filesystem::path> findHubSnapshot(const std::string& repo);

}  // namespace mt
