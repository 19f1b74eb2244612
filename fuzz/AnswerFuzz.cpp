// What an AI tool gives back, as any bytes: its standard output, its error text, its exit
// status and, for codex, its answer file. The runner answers with clean text or an AIError,
// never a crash, and leaves no answer file behind; the clean-up of an answer never breaks UTF-8.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "Tervala/engines/AITranslator.h"
#include "Tervala/engines/AnswerText.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sim/SimChildProcesses.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimFileSystem.h"
#include "support/Spawn.h"

using namespace tervala;

namespace {

void checkClean(const std::string& answer, const std::string& source) {
    const std::string cleaned = AITranslator::clean(answer, source);
    FUZZ_CHECK(cleaned.size() <= answer.size());
    FUZZ_CHECK(!AnswerText::isValidUtf8(answer) || AnswerText::isValidUtf8(cleaned));
}

// The tool "-o" names in its arguments, if any.
std::optional<std::string> answerFileOf(const ChildProcessCommand& command) {
    for (std::size_t i = 0; i + 1 < command.arguments.size(); ++i) {
        if (command.arguments[i] == "-o") {
            return command.arguments[i + 1];
        }
    }
    return std::nullopt;
}

void checkRun(AIProvider provider, const sim::SimTool& tool,
              const std::optional<std::string>& answerFile) {
    sim::SimEventLoop loop;
    sim::SimFileSystem files;
    sim::SimChildProcesses processes{loop, files};
    sim::SimTool scripted = tool;
    scripted.whileRunning = [&files, answerFile](const ChildProcessCommand& command) {
        if (const auto path = answerFileOf(command); path && answerFile) {
            files.files[*path] = {*answerFile, false};
        }
    };
    const std::string executable = files.home + "/.local/bin/" + provider.rawValue();
    processes.install(executable, scripted);
    AITranslator translator{processes, files};

    bool finished = false;
    auto body = [&]() -> Task<void> {
        try {
            const std::string answer =
                co_await translator.run(provider, "안녕", std::chrono::seconds(5));
            FUZZ_CHECK(!answer.empty());
            FUZZ_CHECK(AnswerText::isValidUtf8(answer));
            FUZZ_CHECK(AnswerText::trimmed(answer) == answer);
        } catch (const AIError& error) {
            FUZZ_CHECK(error.kind() == AIError::Kind::failed ||
                       error.kind() == AIError::Kind::needsLogin);
            FUZZ_CHECK(AnswerText::isValidUtf8(error.detail()));
        }
        finished = true;
    };
    spawn(loop, body());
    loop.runUntil([&] { return finished; }, std::chrono::minutes(1));
    FUZZ_CHECK(finished);
    FUZZ_CHECK(files.files.size() == 1);  // only the tool itself
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const AIProvider provider = input.ConsumeBool() ? AIProvider::claude : AIProvider::codex;
    sim::SimTool tool;
    tool.exitStatus = input.ConsumeIntegralInRange(0, 255);
    const bool writesAnswerFile = input.ConsumeBool();
    const std::string source = input.ConsumeRandomLengthString();
    tool.errorText = input.ConsumeRandomLengthString();
    const std::string answerFile = input.ConsumeRandomLengthString();
    tool.answer = input.ConsumeRemainingBytesAsString();

    checkClean(tool.answer, source);
    checkRun(provider, tool,
             writesAnswerFile ? std::optional(answerFile) : std::optional<std::string>());
    return 0;
}
