// A scenario file as whatever bytes a person, a bug report or another program hands the
// runner: reading it either gives a scenario or refuses it with a message naming the file.
// The scene is never played; reading alone must neither crash nor hang.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "tools/scenario/ScenarioError.h"
#include "tools/scenario/ScenarioReader.h"

using namespace tervala;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const tools::Scenario scenario = tools::ScenarioReader::read(text, "fuzz.json");
        FUZZ_CHECK(scenario.name == "fuzz.json");
    } catch (const tools::ScenarioError& refusal) {
        FUZZ_CHECK(std::string_view(refusal.what()).starts_with("fuzz.json: "));
    }
    return 0;
}
