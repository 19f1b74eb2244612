#include "mt/HubSnapshot.h"

#include <cstdlib>
#include <system_error>
#include <vector>

namespace mt {

namespace {

// The program never changes its environment, and getenv races only with setenv.
const char* variable(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::vector<std::filesystem::path> hubCaches() {
    std::vector<std::filesystem::path> caches;
    if (const char* cache = variable("HF_HUB_CACHE")) {
        caches.emplace_back(cache);
    }
    if (const char* home = variable("HF_HOME")) {
        caches.push_back(std::filesystem::path(home) / "hub");
    }
    if (const char* home = variable("HOME")) {
        caches.push_back(std::filesystem::path(home) / ".cache" / "huggingface" / "hub");
    }
    return caches;
}

}  // namespace

std::optional<std::filesystem::path> findHubSnapshot(const std::string& repo) {
    std::string folder = "models--" + repo;
    for (auto at = folder.find('/'); at != std::string::npos; at = folder.find('/', at)) {
        folder.replace(at, 1, "--");
    }
    for (const std::filesystem::path& cache : hubCaches()) {
        std::error_code error;
        const std::filesystem::path snapshots = cache / folder / "snapshots";
        for (const auto& entry : std::filesystem::directory_iterator(snapshots, error)) {
            if (std::filesystem::exists(entry.path() / "config.json", error)) {
                return entry.path();
            }
        }
    }
    return std::nullopt;
}

}  // namespace mt
