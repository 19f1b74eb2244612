#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "Tervala/shortcuts/HotKeyCenter.h"
#include "platform/sim/SimPlatform.h"

using tervala::HotKeyCenter;
using tervala::KeyEvent;
using tervala::Shortcut;
using tervala::sim::SimPlatform;

namespace {

// Counts allocations so the benchmark can show that the tap path makes none.
std::size_t allocations = 0;

}  // namespace

// GCC 12 takes the free inside a replaced operator delete for a mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// Every key-down of the session that is not a shortcut passes through the tap's callback.
void handleTapNonMatchingKeyDown(benchmark::State& state) {
    SimPlatform desktop;
    desktop.simPermission.trusted = true;
    for (const auto slot : Shortcut::allSlots) {
        const auto shortcut = Shortcut::defaultShortcut(slot, desktop.desktopConventions);
        desktop.simHotKeys.heldByOtherPrograms.insert({shortcut.keyCode, shortcut.modifiers});
    }
    HotKeyCenter center(desktop.simHotKeys, desktop.simEventTaps, desktop.memoryDefaults,
                        desktop.simLoop, desktop.simPermission, desktop.simInputSources,
                        desktop.desktopConventions);
    center.registerAll();
    if (center.mode(Shortcut::Slot::quick) != HotKeyCenter::Mode::eventTap ||
        center.mode(Shortcut::Slot::quality) != HotKeyCenter::Mode::eventTap) {
        state.SkipWithError("both slots should be on the tap");
        return;
    }
    // Tab with Option and Command: the key of both shortcuts, with an extra modifier.
    KeyEvent event{.type = KeyEvent::keyDown,
                   .keyCode = 48,
                   .flags = tervala::EventFlags::option | tervala::EventFlags::command};
    const std::size_t allocationsBefore = allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(event);
        auto passed = center.handleTap(event.type, event);
        benchmark::DoNotOptimize(passed);
    }
    state.counters["allocations"] = static_cast<double>(allocations - allocationsBefore);
}
BENCHMARK(handleTapNonMatchingKeyDown);

}  // namespace
