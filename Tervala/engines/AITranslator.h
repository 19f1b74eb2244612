#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "Tervala/engines/AIError.h"
#include "Tervala/engines/AIProvider.h"
#include "Tervala/engines/ChildProcessRun.h"
#include "platform/ChildProcesses.h"
#include "platform/FileSystem.h"
#include "support/Task.h"

namespace tervala {

// Quality translation: runs the user's AI command-line tool as a child process with a fixed
// translator prompt and tidies its answer.
class AITranslator {
public:
    static constexpr std::chrono::seconds pressTimeout{60};
    static constexpr std::chrono::seconds checkTimeout{90};
    // What is kept of each output stream; an answer cut at this size is a failure.
    static constexpr std::size_t outputLimit = std::size_t{16} * 1024 * 1024;

    // The translator prompt as claude takes it; codex gets it with two line feeds after it.
    static const std::string prompt;

    AITranslator(ChildProcesses& processes, FileSystem& files);

    // The English of text, its surrounding whitespace kept; throws AIError.
    Task<std::string> translate(std::string text, std::optional<AIProvider> provider);
    // One translation by the tool, trimmed but not cleaned; throws AIError.
    Task<std::string> run(AIProvider provider, std::string text, Duration timeout);
    // The tool's executable, from the cache while it is still there, else detected afresh.
    Task<std::optional<std::string>> path(AIProvider provider);
    // Whether the tool is in one of the usual install folders, by file checks alone.
    bool isInInstallFolder(AIProvider provider) const {
        return provider.installedPath(files_).has_value();
    }

    // The answer without tags, a code fence, or one pair of quotes the source did not have.
    static std::string clean(const std::string& answer, const std::string& source);

private:
    using Outcome = std::variant<std::string, AIError>;

    // One run of the tool; throws AIError::notFound.
    Task<Outcome> attempt(AIProvider provider, std::string input, Duration timeout, bool lowEffort);
    // The cached tool, once the work folder has been made.
    std::optional<std::string> trustedPath(AIProvider provider, const std::string& workDir);
    // Throws ChildProcessStartError when the tool cannot be started.
    Task<Outcome> execute(AIProvider provider, std::string path, std::string input,
                          std::string workDir, Duration timeout, bool lowEffort);
    // The answer, trimmed: the answer file for codex when it reads as text, else standard
    // output; absent when that output was cut.
    std::optional<std::string> readAnswer(AIProvider provider, const ChildProcessRun& run,
                                          const std::string& answerFile) const;
    Environment toolEnvironment(const std::string& executable) const;

    ChildProcesses& processes_;
    FileSystem& files_;
    // A press and the settings' detection may look up paths at the same time.
    std::mutex cacheMutex_;
    std::map<AIProvider::Value, std::string> cachedPaths_;
    std::string madeWorkDir_;
};

}  // namespace tervala
