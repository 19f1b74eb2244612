#include <memory>

#include "contracts/EventLoopContract.h"
#include "platform/sim/SimEventLoop.h"

namespace tervala::testing {
namespace {

class SimLoopBackend final : public EventLoopBackend {
public:
    EventLoop& loop() override { return *loop_; }
    bool runUntil(const std::function<bool()>& predicate, Duration limit) override {
        return loop_->runUntil(predicate, limit);
    }
    void end() override { loop_.reset(); }

private:
    std::unique_ptr<sim::SimEventLoop> loop_ = std::make_unique<sim::SimEventLoop>();
};

INSTANTIATE_TEST_SUITE_P(, EventLoopContract,
                         ::testing::Values(BackendCase{"Sim", &make<SimLoopBackend>}), CaseName());

}  // namespace
}  // namespace tervala::testing
