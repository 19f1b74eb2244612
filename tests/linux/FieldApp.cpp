#include "linux/FieldApp.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace tervala::testing {

namespace {

constexpr const char* python = "/usr/bin/python3";

std::string script() {
    const char* source = std::getenv("TERVALA_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/linux/gtk_field.py";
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

std::optional<std::string> FieldApp::whyUnavailable() {
    if (std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == '\0') {
        return "no X display (the desktop tests run under tests/desktop/harness.sh)";
    }
    const std::string check = std::string(python) +
                              " -c 'import gi; gi.require_version(\"Gtk\", \"3.0\");"
                              " from gi.repository import Gtk' 2>/dev/null";
    if (std::system(check.c_str()) != 0) {
        return "GTK 3 for Python is not installed (python3-gi, gir1.2-gtk-3.0)";
    }
    return std::nullopt;
}

FieldApp::FieldApp(Kind kind, const std::string& text, int caret, Bus bus) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return;
    }
    const std::string path = script();
    const std::string caretText = std::to_string(caret);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (bus == Bus::off) {
            setenv("NO_AT_BRIDGE", "1", 1);
        }
        execl(python, python, path.c_str(), kindName(kind), text.c_str(), caretText.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
}

FieldApp::~FieldApp() {
    if (pid_ > 0) {
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) {
        close(output_);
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
        pollfd wait{output_, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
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

void FieldApp::stop() {
    kill(pid_, SIGSTOP);
}

void FieldApp::resume() {
    kill(pid_, SIGCONT);
}

}  // namespace tervala::testing
