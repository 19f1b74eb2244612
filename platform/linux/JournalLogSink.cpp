#include "platform/linux/JournalLogSink.h"

#include <syslog.h>
#include <unistd.h>

#include "support/Logger.h"
#include "support/StderrLogSink.h"

#ifdef TERVALA_HAVE_JOURNAL
#include <systemd/sd-journal.h>
#endif

namespace tervala::linuxdesktop {

namespace {

bool sendToJournal([[maybe_unused]] const LogRecord& record) {
#ifdef TERVALA_HAVE_JOURNAL
    const int priority = record.level == LogLevel::error ? LOG_ERR : LOG_NOTICE;
    return sd_journal_send("MESSAGE=%s", record.message.c_str(), "PRIORITY=%d", priority,
                           "TERVALA_SUBSYSTEM=%s", appLog().subsystem().c_str(),
                           "TERVALA_CATEGORY=%s", appLog().category().c_str(),
                           "SYSLOG_IDENTIFIER=tervala", nullptr) >= 0;
#else
    return false;
#endif
}

}  // namespace

void JournalLogSink::write(const LogRecord& record) {
    if (!sendToJournal(record)) {
        StderrLogSink().write(record);
    }
}

bool JournalLogSink::isAvailable() {
#ifdef TERVALA_HAVE_JOURNAL
    return ::access("/run/systemd/journal/socket", W_OK) == 0;
#else
    return false;
#endif
}

std::shared_ptr<LogSink> JournalLogSink::systemSink() {
    if (isAvailable()) {
        return std::make_shared<JournalLogSink>();
    }
    return std::make_shared<StderrLogSink>();
}

}  // namespace tervala::linuxdesktop
