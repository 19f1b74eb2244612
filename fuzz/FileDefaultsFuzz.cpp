// The defaults file as whatever bytes a disk, an older version or another program left there:
// loading never fails, every value reads back as the type it was stored as, a write keeps the
// rest of the file, and a file that is no JSON object is kept aside untouched.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/FuzzCheck.h"
#include "platform/posix/FileDefaults.h"

using namespace tervala;

namespace {

// A folder of this process's own, in memory when the system has it: every input writes and
// syncs the file. It goes when the run ends normally and stays beside a crash.
struct ScratchFolder {
    std::filesystem::path path;

    ScratchFolder() {
        const std::filesystem::path memory = "/dev/shm";
        const auto base =
            std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        path = base / ("tervala-defaults-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A value read back is the stored JSON value itself, compared as text because JSON's own
// comparison takes 2^64 - 1 and -1 for equal. Data is checked by its own round trip.
void checkTyped(const FileDefaults& defaults, const std::string& key,
                const nlohmann::json& stored) {
    const auto value = defaults.object(key);
    FUZZ_CHECK(value.has_value());
    FUZZ_CHECK(defaults.string(key).has_value() == std::holds_alternative<std::string>(*value));
    FUZZ_CHECK(defaults.boolean(key).has_value() == std::holds_alternative<bool>(*value));
    FUZZ_CHECK(defaults.integer(key).has_value() == std::holds_alternative<std::int64_t>(*value));
    FUZZ_CHECK(defaults.data(key).has_value() == std::holds_alternative<Data>(*value));
    std::visit(
        [&](const auto& read) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(read)>, Data>) {
                FUZZ_CHECK(nlohmann::json(read).dump() == stored.dump());
            }
        },
        *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder folder;
    const auto file = folder.path / "defaults.json";
    const auto damaged = folder.path / "defaults.json.damaged";
    std::filesystem::remove(damaged);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    const auto parsed = nlohmann::json::parse(bytes, nullptr, false);
    FileDefaults defaults(file);
    const auto values = defaults.dictionary();
    if (!parsed.is_object()) {
        FUZZ_CHECK(values.empty());
        FUZZ_CHECK(!std::filesystem::exists(file));
        FUZZ_CHECK(contents(damaged) == bytes);
    }
    for (const auto& [key, value] : values) {
        checkTyped(defaults, key, parsed.at(key));
    }

    // One write rewrites the file; everything else in it, known or not, is still there.
    const std::string written = "fuzz.written";
    defaults.set(written, std::int64_t{42});
    const FileDefaults reloaded(file);
    FUZZ_CHECK(reloaded.integer(written) == 42);
    auto expected = values;
    expected.insert_or_assign(written, std::int64_t{42});
    FUZZ_CHECK(reloaded.dictionary() == expected);
    if (parsed.is_object()) {
        const auto rewritten = nlohmann::json::parse(contents(file), nullptr, false);
        for (const auto& [key, stored] : parsed.items()) {
            FUZZ_CHECK(key == written || rewritten.contains(key));
        }
    }
    return 0;
}
