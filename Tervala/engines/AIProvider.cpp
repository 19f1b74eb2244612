#include "Tervala/engines/AIProvider.h"

#include <chrono>

#include "Tervala/engines/AnswerText.h"
#include "Tervala/engines/ChildProcessRun.h"

namespace tervala {

namespace {

constexpr const char* selectedKey = "qualityProvider";
constexpr std::chrono::seconds loginShellLimit{10};
// A path fits in far less; the shell's greeting is not worth keeping in full.
constexpr std::size_t loginShellOutputLimit = std::size_t{64} * 1024;

std::vector<std::string> installFolders(const std::string& home) {
    return {home + "/.local/bin",    "/opt/homebrew/bin",       "/usr/local/bin",
            home + "/.claude/local", home + "/.npm-global/bin", home + "/.bun/bin",
            home + "/.volta/bin"};
}

Task<std::optional<std::string>> askLoginShell(const std::string& name, ChildProcesses& processes,
                                               const FileSystem& files) {
    const std::optional<std::string> shell = processes.loginShell();
    if (!shell) {
        co_return std::nullopt;
    }
    ChildProcessCommand command;
    command.executable = *shell;
    command.arguments = {"-lic", "command -v " + name};
    command.environment = processes.processEnvironment();
    command.captureStandardError = false;
    command.outputLimit = loginShellOutputLimit;
    std::unique_ptr<ChildProcess> child;
    try {
        child = processes.start(command);
    } catch (const ChildProcessStartError&) {
        co_return std::nullopt;
    }
    const std::optional<ChildProcessRun> run =
        co_await ChildProcessRun::finish(*child, loginShellLimit);
    if (!run) {
        co_return std::nullopt;
    }
    const auto lines = AnswerText::nonEmptyLines(AnswerText::decoded(run->standardOutput.bytes));
    if (lines.empty()) {
        co_return std::nullopt;
    }
    std::string answer = AnswerText::trimmedSpacesAndTabs(lines.back());
    if (answer.starts_with('/') && files.isExecutableFile(answer)) {
        co_return answer;
    }
    co_return std::nullopt;
}

}  // namespace

const std::array<AIProvider, 2> AIProvider::allCases = {AIProvider::claude, AIProvider::codex};

std::optional<AIProvider> AIProvider::fromRawValue(std::string_view raw) {
    for (AIProvider provider : allCases) {
        if (provider.rawValue() == raw) {
            return provider;
        }
    }
    return std::nullopt;
}

std::optional<AIProvider> AIProvider::selected(const Defaults& defaults) {
    const std::optional<std::string> raw = defaults.string(selectedKey);
    return raw ? fromRawValue(*raw) : std::nullopt;
}

void AIProvider::setSelected(Defaults& defaults, std::optional<AIProvider> provider) {
    if (provider) {
        defaults.set(selectedKey, provider->rawValue());
    } else {
        defaults.remove(selectedKey);
    }
}

std::string AIProvider::rawValue() const {
    return value_ == claude ? "claude" : "codex";
}

std::string AIProvider::displayName() const {
    return value_ == claude ? "Claude Code" : "Codex (ChatGPT)";
}

std::optional<std::string> AIProvider::installedPath(const FileSystem& files) const {
    for (const std::string& folder : installFolders(files.homeDirectory())) {
        std::string candidate = folder + '/';
        candidate += rawValue();
        if (files.isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

Task<std::optional<std::string>> AIProvider::detectPath(ChildProcesses& processes,
                                                        const FileSystem& files) const {
    if (std::optional<std::string> installed = installedPath(files)) {
        co_return installed;
    }
    co_return co_await askLoginShell(rawValue(), processes, files);
}

}  // namespace tervala
