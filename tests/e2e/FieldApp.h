#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tervala::testing {

// A small GTK program holding one focused field (gtk_field.py, gtk4_field.py), run as a child
// for the tests on a real desktop: it says when its field has the focus and prints the text
// after each change. Stopped and reaped when it goes.
class FieldApp {
public:
    enum class Kind { entry, view, password };
    enum class Toolkit { gtk3, gtk4 };
    // Off leaves the program out of the accessibility bus, as an application without
    // accessibility support.
    enum class Accessibility { on, off };

    // Absent, with the reason, when that GTK for Python is not installed.
    static std::optional<std::string> whyUnavailable(Toolkit toolkit = Toolkit::gtk3);

    FieldApp(Kind kind, const std::string& text, int caret, Toolkit toolkit = Toolkit::gtk3,
             Accessibility accessibility = Accessibility::on);
    ~FieldApp();
    FieldApp(const FieldApp&) = delete;
    FieldApp& operator=(const FieldApp&) = delete;

    int pid() const { return pid_; }
    // Waits for the line "ready".
    bool waitUntilReady(std::chrono::milliseconds deadline);
    // Waits for the field to hold text, as the program reports it.
    bool waitForText(const std::string& text, std::chrono::milliseconds deadline);
    const std::vector<std::string>& reported() const { return reported_; }
    // Puts text in the field with the caret at caret (in characters); the field reports it.
    void setText(const std::string& text, int caret);

    void stop();
    void resume();

private:
    std::optional<std::string> nextLine(std::chrono::steady_clock::time_point end);

    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> reported_;
};

}  // namespace tervala::testing
