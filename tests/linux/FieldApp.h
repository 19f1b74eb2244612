#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tervala::testing {

// A small GTK 3 program holding one focused field (gtk_field.py), run as a child for the tests
// on a real desktop: it says when its field has the focus and prints the text after each
// change. Stopped and reaped when it goes.
class FieldApp {
public:
    enum class Kind { entry, view, password };
    // Whether GTK puts the program on the accessibility bus, or it stays off as an application
    // without accessibility does.
    enum class Bus { joined, off };

    // Absent, with the reason, when GTK 3 for Python is not installed.
    static std::optional<std::string> whyUnavailable();

    FieldApp(Kind kind, const std::string& text, int caret, Bus bus = Bus::joined);
    ~FieldApp();
    FieldApp(const FieldApp&) = delete;
    FieldApp& operator=(const FieldApp&) = delete;

    int pid() const { return pid_; }
    // Waits for the line "ready".
    bool waitUntilReady(std::chrono::milliseconds deadline);
    // Waits for the field to hold text, as the program reports it.
    bool waitForText(const std::string& text, std::chrono::milliseconds deadline);
    const std::vector<std::string>& reported() const { return reported_; }

    void stop();
    void resume();

private:
    std::optional<std::string> nextLine(std::chrono::steady_clock::time_point end);

    int pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> reported_;
};

}  // namespace tervala::testing
