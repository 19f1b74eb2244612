#pragma once

#include <memory>

#include "support/LogSink.h"

namespace tervala::linuxdesktop {

// Sends each line to the systemd journal with the subsystem and category as fields of their
// own; where the journal cannot be reached, the line goes to standard error instead.
class JournalLogSink final : public LogSink {
public:
    void write(const LogRecord& record) override;

    // Whether this system has a journal to write to.
    static bool isAvailable();
    // The journal where there is one, standard error otherwise.
    static std::shared_ptr<LogSink> systemSink();
};

}  // namespace tervala::linuxdesktop
