#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/LogArgument.h"
#include "support/LogSink.h"

namespace tervala {

// A logger with a subsystem and a category. Every call is one line: a fixed format string and
// its public arguments, rendered once and handed to each sink.
class Logger {
public:
    Logger(std::string subsystem, std::string category);

    template <class... Args>
    void log(std::string_view format, const Args&... args) {
        write(LogLevel::standard, format, {LogArgument(args)...});
    }
    template <class... Args>
    void error(std::string_view format, const Args&... args) {
        write(LogLevel::error, format, {LogArgument(args)...});
    }

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    void write(LogLevel level, std::string_view format,
               std::initializer_list<LogArgument> arguments) {
        writeRendered(level, format, arguments.begin(), arguments.size());
    }
    void writeRendered(LogLevel level, std::string_view format, const LogArgument* arguments,
                       std::size_t count);

    std::string subsystem_;
    std::string category_;
    std::mutex mutex_;  // a sink may be added or a line logged from any thread
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

// The program's one logger: subsystem "com.tolka.tervala", category "app".
Logger& appLog();

}  // namespace tervala
