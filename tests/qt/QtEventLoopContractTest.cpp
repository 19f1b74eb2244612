#include <memory>

#include "QtTestLoop.h"
#include "contracts/EventLoopContract.h"
#include "platform/qt/QtEventLoop.h"

namespace tervala::testing {
namespace {

class QtLoopBackend final : public EventLoopBackend {
public:
    EventLoop& loop() override { return *loop_; }
    bool runUntil(const std::function<bool()>& predicate, Duration limit) override {
        return runQtUntil(predicate, std::chrono::ceil<std::chrono::milliseconds>(limit));
    }
    void end() override { loop_.reset(); }

private:
    std::unique_ptr<qt::QtEventLoop> loop_ = std::make_unique<qt::QtEventLoop>();
};

INSTANTIATE_TEST_SUITE_P(, EventLoopContract,
                         ::testing::Values(BackendCase{"Qt", &make<QtLoopBackend>}), CaseName());

}  // namespace
}  // namespace tervala::testing
