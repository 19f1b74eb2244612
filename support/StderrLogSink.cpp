/*
 * Prints one line per record to standard error, prefixed with the program logger's subsystem and
 * category, marking error records.
 */
#include "support/StderrLogSink.h"

#include <cstdio>

#include "support/Logger.h"

namespace tervala {

void StderrLogSink::write(const LogRecord& record) {
    const char* level = record.level == LogLevel::error ? " error" : "";
    std::fprintf(stderr, "%s %s%s: %s\n", appLog().subsystem().c_str(), appLog().category().c_str(),
                 level, record.message.c_str());
}

}  // namespace tervala
