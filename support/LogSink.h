#pragma once

#include <string>

namespace tervala {

enum class LogLevel { standard, error };

struct LogRecord {
    LogLevel level = LogLevel::standard;
    std::string message;
};

// Where rendered log lines go: standard error, a test capture, the system journal.
class LogSink {
public:
    virtual ~LogSink() = default;
    // May be called from any thread.
    virtual void write(const LogRecord& record) = 0;
};

}  // namespace tervala
