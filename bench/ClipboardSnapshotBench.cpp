#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <memory>

#include "Tervala/desktop/ClipboardSnapshot.h"
#include "platform/sim/SimEventLoop.h"
#include "platform/sim/SimPasteboard.h"

namespace {

constexpr std::size_t mebibyte = std::size_t{1024} * 1024;
// Below the allocator's mapping threshold, every copy after the first reuses warm heap pages;
// above it, every copy is mapped afresh and pays a page fault per page, in the program and the
// baseline alike.
constexpr std::size_t warmBytes = 16 * mebibyte;
constexpr std::size_t freshBytes = 50 * mebibyte;

// The threshold fixed at its largest and freed memory kept, so that the two sizes stay on their
// sides of it whatever the allocator's own adjustments would do. Set during static
// initialisation, before any thread exists.
constexpr int mappingThreshold = 32 * 1024 * 1024;
constexpr int keptFreeMemory = 1024 * 1024 * 1024;
const bool heapKeepsItsPages = [] {
    ::mallopt(M_MMAP_THRESHOLD, mappingThreshold);  // NOLINT(concurrency-mt-unsafe)
    ::mallopt(M_TRIM_THRESHOLD, keptFreeMemory);    // NOLINT(concurrency-mt-unsafe)
    return true;
}();

const char* pagesOf(std::size_t bytes) {
    return bytes < static_cast<std::size_t>(mappingThreshold) ? "warm pages" : "fresh pages";
}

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
    explicit Scene(std::size_t imageBytes) {
        pasteboard.inner.setContents({{{"public.png", tervala::Data(imageBytes, 0x5A)},
                                       {"public.utf8-plain-text", tervala::dataOf("image.png")}}});
    }
};

std::size_t bytesOf(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

void BM_Take(benchmark::State& state) {
    Scene scene(bytesOf(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::ClipboardSnapshot::take(scene.pasteboard));
    }
    state.counters["bytesCopiedPerCall"] =
        static_cast<double>(scene.pasteboard.bytesRead) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(scene.pasteboard.bytesRead));
    state.SetLabel(pagesOf(bytesOf(state)));
}
BENCHMARK(BM_Take)->Arg(warmBytes)->Arg(freshBytes)->Unit(benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
    Scene scene(bytesOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = tervala::ClipboardSnapshot::take(scene.pasteboard);
        state.ResumeTiming();
        std::move(*snapshot).restore();
    }
    // The items move to the pasteboard: its bytes are handed over once and copied not at all.
    state.counters["bytesWrittenPerCall"] = static_cast<double>(scene.pasteboard.bytesWritten) /
                                            static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(scene.pasteboard.bytesWritten));
    state.SetLabel(pagesOf(bytesOf(state)));
}
// A fixed count: the untimed take before each restore costs far more than the restore.
BENCHMARK(BM_Restore)
    ->Arg(warmBytes)
    ->Arg(freshBytes)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

// The yardstick: one plain copy of the same bytes into memory allocated for it and not filled
// first, as the copies of take and restore are made, so that both meet the same pages.
void BM_MemcpyBaseline(benchmark::State& state) {
    const std::size_t bytes = bytesOf(state);
    const tervala::Data source(bytes, 0x5A);
    for (auto _ : state) {
        auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
        std::memcpy(copy.get(), source.data(), bytes);
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
    state.SetLabel(pagesOf(bytes));
}
BENCHMARK(BM_MemcpyBaseline)->Arg(warmBytes)->Arg(freshBytes)->Unit(benchmark::kMillisecond);

}  // namespace
