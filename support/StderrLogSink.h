#pragma once

#include "support/LogSink.h"

namespace tervala {

// Writes each line to standard error, as "com.tolka.tervala app: …" ("… app error: …").
class StderrLogSink final : public LogSink {
public:
    void write(const LogRecord& record) override;
};

}  // namespace tervala
