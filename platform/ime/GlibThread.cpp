#include "platform/ime/GlibThread.h"

#include <memory>

namespace tervala::ime {

namespace {

using Job = std::function<void()>;

gboolean runOnce(gpointer data) {
    (*static_cast<Job*>(data))();
    return G_SOURCE_REMOVE;
}

gboolean runAgain(gpointer data) {
    (*static_cast<Job*>(data))();
    return G_SOURCE_CONTINUE;
}

void dropJob(gpointer data) {
    delete static_cast<Job*>(data);
}

}  // namespace

GlibThread::GlibThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

GlibThread::~GlibThread() {
    post([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void GlibThread::post(Job job) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, runOnce, new Job(std::move(job)), dropJob);
    g_source_attach(source, context_);
    g_source_unref(source);
}

void GlibThread::every(unsigned int milliseconds, Job job) {
    GSource* source = g_timeout_source_new(milliseconds);
    g_source_set_callback(source, runAgain, new Job(std::move(job)), dropJob);
    g_source_attach(source, context_);
    g_source_unref(source);
}

}  // namespace tervala::ime
