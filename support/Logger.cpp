/*
 * Renders each line once and hands the same record to the sinks in the order they were added,
 * under the mutex that guards the list.
 */
#include "support/Logger.h"

#include <algorithm>
#include <span>

#include "support/LogFormat.h"

namespace tervala {

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::addSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Logger::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(mutex_);
    std::erase(sinks_, sink);
}

void Logger::writeRendered(LogLevel level, std::string_view format, const LogArgument* arguments,
                           std::size_t count) {
    // Rendered before the lock is taken, so slow formatting in one thread does not hold up the
    // others.
    LogRecord record{level, renderLogFormat(format, std::span(arguments, count))};
    std::lock_guard lock(mutex_);
    // The mutex is held and not recursive: a sink must not log or change the sink list from write.
    for (const auto& sink : sinks_) {
        sink->write(record);
    }
}

Logger& appLog() {
    static Logger logger("com.tolka.tervala", "app");
    return logger;
}

}  // namespace tervala
