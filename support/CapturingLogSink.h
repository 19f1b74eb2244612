#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/EventLoop.h"
#include "support/LogSink.h"

namespace tervala {

// Keeps every line with the time it was written, for tests and the scenario report.
class CapturingLogSink final : public LogSink {
public:
    struct Line {
        Duration time{0};
        LogLevel level = LogLevel::standard;
        std::string message;
    };

    explicit CapturingLogSink(std::function<Duration()> clock = {}) : clock_(std::move(clock)) {}

    void write(const LogRecord& record) override;

    std::vector<Line> lines() const;
    std::vector<std::string> messages() const;

private:
    std::function<Duration()> clock_;
    mutable std::mutex mutex_;  // written from any thread
    std::vector<Line> lines_;
};

}  // namespace tervala
