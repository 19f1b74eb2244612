#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ime/InputMethodProtocol.h"

namespace tervala::ime {

// One input method framework over D-Bus, spoken to on a thread of its own: the current engine is
// what the framework last said (from its change signal where it has one, else read every half
// second), so asking
// never waits on it; switches go out in order, each after the one before has answered or passed
// its deadline. A framework that does not run, or does not answer, has no current engine.
class BusInputMethod {
public:
    explicit BusInputMethod(InputMethodProtocol protocol);
    ~BusInputMethod();
    BusInputMethod(const BusInputMethod&) = delete;
    BusInputMethod& operator=(const BusInputMethod&) = delete;

    const InputMethodProtocol& protocol() const;
    std::optional<std::string> currentEngine() const;
    // Told on the framework's thread when the current engine changed.
    void setChangeHandler(std::function<void()> changed);
    bool isPlainLayout(const std::string& engine) const;
    void selectEngine(const std::string& engine);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace tervala::ime
