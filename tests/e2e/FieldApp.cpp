#include "e2e/FieldApp.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

namespace tervala::testing {

namespace {

constexpr const char* python = "/usr/bin/python3";

std::string script(FieldApp::Toolkit toolkit) {
    const char* source = std::getenv("TERVALA_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + (toolkit == FieldApp::Toolkit::gtk4
                                                                ? "/tests/e2e/gtk4_field.py"
                                                                : "/tests/e2e/gtk_field.py");
}

const char* kindName(FieldApp::Kind kind) {
    switch (kind) {
        case FieldApp::Kind::entry:
            return "entry";
        case FieldApp::Kind::view:
            return "view";
        case FieldApp::Kind::password:
            return "password";
    }
    return "entry";
}

}  // namespace

std::optional<std::string> FieldApp::whyUnavailable(Toolkit toolkit) {
    const std::string version = toolkit == Toolkit::gtk4 ? "4" : "3";
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        return "no X display (the desktop tests run under tests/e2e/harness.sh)";
    }
    const std::string check = std::string(python) +
                              R"( -c 'import gi; gi.require_version("Gtk", ")" + version +
                              R"(.0"); from gi.repository import Gtk' 2>/dev/null)";
    if (std::system(check.c_str()) != 0) {
        return "GTK " + version + " for Python is not installed (python3-gi, gir1.2-gtk-" +
               version + ".0)";
    }
    return std::nullopt;
}

FieldApp::FieldApp(Kind kind, const std::string& text, int caret, Toolkit toolkit,
                   Accessibility accessibility) {
    int outputEnds[2];
    // A socket for the commands, so that writing to a program that has gone raises no SIGPIPE.
    int inputEnds[2];
    if (pipe2(outputEnds, O_CLOEXEC) != 0) {
        return;
    }
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputEnds) != 0) {
        close(outputEnds[0]);
        close(outputEnds[1]);
        return;
    }
    const std::string path = script(toolkit);
    const std::string caretText = std::to_string(caret);
    // Made before the fork: the child only calls what is safe between fork and exec.
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.push_back(*entry);
    }
    std::string noBridge = "NO_AT_BRIDGE=1";
    if (accessibility == Accessibility::off) {
        environment.push_back(noBridge.data());
    }
    environment.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(outputEnds[1], STDOUT_FILENO);
        dup2(inputEnds[1], STDIN_FILENO);
        execle(python, python, path.c_str(), kindName(kind), text.c_str(), caretText.c_str(),
               static_cast<char*>(nullptr), environment.data());
        _exit(127);
    }
    close(outputEnds[1]);
    close(inputEnds[1]);
    output_ = outputEnds[0];
    input_ = inputEnds[0];
}

FieldApp::~FieldApp() {
    if (pid_ > 0) {
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    for (const int end : {input_, output_}) {
        if (end >= 0) {
            close(end);
        }
    }
}

std::optional<std::string> FieldApp::nextLine(std::chrono::steady_clock::time_point end) {
    while (true) {
        if (const auto newline = pending_.find('\n'); newline != std::string::npos) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // A deadline already past still takes what has arrived.
        pollfd wait{output_, POLLIN, 0};
        if (poll(&wait, 1,
                 static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0))) <=
            0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

bool FieldApp::waitUntilReady(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (const std::optional<std::string> line = nextLine(end)) {
        if (*line == "ready") {
            return true;
        }
    }
    return false;
}

bool FieldApp::waitForText(const std::string& text, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    if (!reported_.empty() && reported_.back() == text) {
        return true;
    }
    while (const std::optional<std::string> line = nextLine(end)) {
        const nlohmann::json value = nlohmann::json::parse(*line, nullptr, false);
        if (!value.is_string()) {
            continue;
        }
        reported_.push_back(value.get<std::string>());
        if (reported_.back() == text) {
            return true;
        }
    }
    return false;
}

void FieldApp::setText(const std::string& text, int caret) {
    const std::string line = nlohmann::json::array({text, caret}).dump() + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t wrote =
            send(input_, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return;
        }
        written += static_cast<std::size_t>(wrote);
    }
}

void FieldApp::stop() {
    kill(pid_, SIGSTOP);
}

void FieldApp::resume() {
    kill(pid_, SIGCONT);
}

}  // namespace tervala::testing
