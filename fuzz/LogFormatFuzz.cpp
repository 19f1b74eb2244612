// The log renderer on any format string with any arguments: it renders, whatever the mismatch.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "support/LogFormat.h"

using namespace tervala;

namespace {

// Spends the fuzzer's bytes on up to eight arguments, each a string, signed, unsigned or boolean
// value, and then on the format, so the two agree in number and type only by chance.
LogArgument argumentFrom(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return LogArgument(input.ConsumeRandomLengthString(64));
        case 1:
            return LogArgument(input.ConsumeIntegral<std::int64_t>());
        case 2:
            return LogArgument(input.ConsumeIntegral<std::uint64_t>());
        default:
            return LogArgument(input.ConsumeBool());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<LogArgument> arguments;
    for (auto count = input.ConsumeIntegralInRange(0, 8); count > 0; --count) {
        arguments.push_back(argumentFrom(input));
    }
    // Read last because it drains the input, leaving nothing for a later read.
    const std::string format = input.ConsumeRemainingBytesAsString();

    const std::string rendered = renderLogFormat(format, arguments);
    // Without a percent sign the output is known: the format unchanged, even with arguments left
    // over. Other formats need only return.
    if (format.find('%') == std::string::npos) {
        FUZZ_CHECK(rendered == format);
    }
    return 0;
}
