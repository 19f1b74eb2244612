#include "platform/atspi/AtspiWorker.h"

#include <atspi/atspi.h>

namespace tervala::atspi {

std::shared_ptr<AtspiWorker> AtspiWorker::shared() {
    static const std::shared_ptr<AtspiWorker> worker(new AtspiWorker());
    return worker;
}

AtspiWorker::AtspiWorker() {
    thread_ = std::thread([this] { work(); });
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return started_; });
}

AtspiWorker::~AtspiWorker() {
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    // A job blocked on a stopped application ends by libatspi's own timeout.
    thread_.join();
}

bool AtspiWorker::enqueue(std::function<void()> job, bool waited) {
    {
        std::lock_guard lock(lock_);
        if (waited) {
            if (busy_ || !ready_) {
                return false;
            }
            waitedPending_ = true;
        }
        jobs_.emplace_back([this, job = std::move(job), waited] {
            job();
            if (waited) {
                std::lock_guard done(lock_);
                waitedPending_ = false;
                busy_ = false;
            }
        });
    }
    changed_.notify_all();
    return true;
}

bool AtspiWorker::waitForDone(Clock::duration deadline) {
    std::unique_lock lock(lock_);
    if (changed_.wait_for(lock, deadline, [this] { return !waitedPending_; })) {
        return true;
    }
    busy_ = true;
    return false;
}

void AtspiWorker::work() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const bool ready = atspi_init() <= 1 && atspi_get_a11y_bus() != nullptr;
    if (ready) {
        atspi_set_main_context(context);
    }
    {
        std::lock_guard lock(lock_);
        ready_ = ready;
        started_ = true;
    }
    changed_.notify_all();
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(lock_);
            changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                break;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Events that came meanwhile update libatspi's cache (states, names) before it answers.
        while (g_main_context_iteration(context, FALSE) != FALSE) {
        }
        job();
        changed_.notify_all();
    }
    // libatspi keeps the context for the rest of the process.
    g_main_context_pop_thread_default(context);
}

}  // namespace tervala::atspi
