#include <benchmark/benchmark.h>

#include <cstring>

#include "Tervala/desktop/ClipboardSnapshot.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimPasteboard.h"

namespace {

constexpr std::size_t imageBytes = std::size_t{50} * 1024 * 1024;

// The simulated pasteboard, counting the bytes that cross the port in each direction.
class CountingPasteboard final : public tervala::Pasteboard {
public:
    explicit CountingPasteboard(tervala::EventLoop& loop) : inner(loop) {}

    std::optional<std::size_t> itemCount() const override { return inner.itemCount(); }
    std::vector<std::string> types(std::size_t item) const override { return inner.types(item); }
    std::optional<tervala::Data> data(std::size_t item, const std::string& type) const override {
        auto data = inner.data(item, type);
        bytesRead += data ? data->size() : 0;
        return data;
    }
    std::int64_t clearContents() override { return inner.clearContents(); }
    bool writeObjects(std::vector<tervala::PasteboardItem> items) override {
        for (const auto& item : items) {
            for (const auto& entry : item) {
                bytesWritten += entry.data.size();
            }
        }
        return inner.writeObjects(std::move(items));
    }
    std::int64_t changeCount() const override { return inner.changeCount(); }
    std::optional<std::string> string(const std::string& type) const override {
        return inner.string(type);
    }

    tervala::sim::SimPasteboard inner;
    mutable std::size_t bytesRead = 0;
    std::size_t bytesWritten = 0;
};

struct Scene {
    tervala::sim::SimEventLoop loop;
    CountingPasteboard pasteboard{loop};
    Scene() {
        pasteboard.inner.setContents({{{"public.png", tervala::Data(imageBytes, 0x5A)},
                                       {"public.utf8-plain-text", tervala::dataOf("image.png")}}});
    }
};

void BM_Take(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::ClipboardSnapshot::take(scene.pasteboard));
    }
    state.counters["bytesCopiedPerCall"] =
        static_cast<double>(scene.pasteboard.bytesRead) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(scene.pasteboard.bytesRead));
}
BENCHMARK(BM_Take)->Unit(benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
    Scene scene;
    const auto snapshot = tervala::ClipboardSnapshot::take(scene.pasteboard);
    for (auto _ : state) {
        snapshot.restore();
    }
    state.counters["bytesCopiedPerCall"] = static_cast<double>(scene.pasteboard.bytesWritten) /
                                           static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(scene.pasteboard.bytesWritten));
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond);

// The yardstick: one plain copy of the same bytes into fresh memory, as take and restore make.
void BM_MemcpyBaseline(benchmark::State& state) {
    const tervala::Data source(imageBytes, 0x5A);
    for (auto _ : state) {
        tervala::Data copy(source.size());
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * imageBytes));
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
