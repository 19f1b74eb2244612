// The defaults file as whatever bytes a disk, an older version or another program left there:
// loading never fails, every value reads back as the type it was stored as, a write keeps the
// rest of the file, and a file that is no JSON object, or nests too deeply, is kept aside
// untouched. Inputs may be long enough to nest tens of thousands of levels.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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
void checkTyped(const posix::FileDefaults& defaults, const std::string& key,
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

// How deeply a document nests, told by a reader that builds nothing, so that a deep input is
// measured without the recursion it is refused for.
class NestingDepth : public nlohmann::json::json_sax_t {
public:
    bool null() override { return true; }
    bool boolean(bool /*unused*/) override { return true; }
    bool number_integer(number_integer_t /*unused*/) override { return true; }
    bool number_unsigned(number_unsigned_t /*unused*/) override { return true; }
    bool number_float(number_float_t /*unused*/, const string_t& /*unused*/) override {
        return true;
    }
    bool string(string_t& /*unused*/) override { return true; }
    bool binary(binary_t& /*unused*/) override { return true; }
    bool start_object(std::size_t /*unused*/) override { return deeper(); }
    bool key(string_t& /*unused*/) override { return true; }
    bool end_object() override { return shallower(); }
    bool start_array(std::size_t /*unused*/) override { return deeper(); }
    bool end_array() override { return shallower(); }
    bool parse_error(std::size_t /*unused*/, const std::string& /*unused*/,
                     const nlohmann::detail::exception& /*unused*/) override {
        return false;
    }

    int deepest = 0;

private:
    bool deeper() {
        deepest = std::max(deepest, ++depth_);
        return true;
    }
    bool shallower() {
        --depth_;
        return true;
    }
    int depth_ = 0;
};

bool nestsTooDeeply(const std::string& bytes) {
    NestingDepth depth;
    nlohmann::json::sax_parse(bytes, &depth, nlohmann::json::input_format_t::json, false);
    return depth.deepest > posix::FileDefaults::maximumDepth;
}

}  // namespace

// Inputs up to 256 KiB, unless the run asks for another length.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static std::string maximumLength = "-max_len=262144";
    const bool given = std::any_of(arguments.begin(), arguments.end(), [](const char* argument) {
        return std::string_view(argument).starts_with("-max_len=");
    });
    if (!given) {
        arguments.push_back(maximumLength.data());
        *argc = static_cast<int>(arguments.size());
    }
    arguments.push_back(nullptr);
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder folder;
    const auto file = folder.path / "defaults.json";
    const auto damaged = folder.path / "defaults.json.damaged";
    std::filesystem::remove(damaged);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    // The JSON reader ends at a NUL, so a file holding one is damaged whatever precedes it.
    const bool refused = bytes.find('\0') != std::string::npos || nestsTooDeeply(bytes);
    const auto parsed = refused ? nlohmann::json(nlohmann::json::value_t::discarded)
                                : nlohmann::json::parse(bytes, nullptr, false);
    posix::FileDefaults defaults(file);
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
    const posix::FileDefaults reloaded(file);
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
