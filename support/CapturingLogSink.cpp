#include "support/CapturingLogSink.h"

namespace tervala {

void CapturingLogSink::write(const LogRecord& record) {
    Duration time = clock_ ? clock_() : Duration{0};
    std::lock_guard lock(mutex_);
    lines_.push_back({time, record.level, record.message});
}

std::vector<CapturingLogSink::Line> CapturingLogSink::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> CapturingLogSink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& line : lines_) {
        out.push_back(line.message);
    }
    return out;
}

}  // namespace tervala
