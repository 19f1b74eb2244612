#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Tervala/run/TextRules.h"

namespace {

// A long text whose last line is short, with the caret at its end: the segment search must cost
// the same whatever the length of the text before that line.
std::u16string textOfSize(std::size_t units) {
    std::u16string text;
    text.reserve(units);
    const std::u16string line = u"The quick brown fox jumps over the lazy dog, line after line.\n";
    while (text.size() + line.size() < units - 8) {
        text += line;
    }
    text += u"안녕하세요";
    return text;
}

tervala::TextRange caretAtEnd(const std::u16string& text) {
    return {static_cast<std::int64_t>(text.size()), 0};
}

void BM_TargetRangeAtEndOfShortLastLine(benchmark::State& state) {
    const std::u16string text = textOfSize(static_cast<std::size_t>(state.range(0)) / 2);
    const tervala::TextRange caret = caretAtEnd(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::TextRules::targetRange(text, caret));
    }
}
BENCHMARK(BM_TargetRangeAtEndOfShortLastLine)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

// The 10 MB and 10 KB texts timed in alternating batches of one run, so that a busy machine
// slows both alike and the ratio shows only what the length costs.
void BM_TargetRangeRatio10MBTo10KB(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::u16string shortText = textOfSize(10'000 / 2);
    const std::u16string longText = textOfSize(10'000'000 / 2);
    const auto timeBatch = [](const std::u16string& text) {
        const tervala::TextRange caret = caretAtEnd(text);
        const auto begin = Clock::now();
        for (int call = 0; call < 1000; ++call) {
            benchmark::DoNotOptimize(tervala::TextRules::targetRange(text, caret));
        }
        return Clock::now() - begin;
    };
    Clock::duration shortTime{0};
    Clock::duration longTime{0};
    for (auto _ : state) {
        shortTime += timeBatch(shortText);
        longTime += timeBatch(longText);
    }
    state.counters["ratio"] = std::chrono::duration<double>(longTime).count() /
                              std::chrono::duration<double>(shortTime).count();
}
BENCHMARK(BM_TargetRangeRatio10MBTo10KB)->Unit(benchmark::kMicrosecond);

void BM_ContainsHangulWithoutHangul(benchmark::State& state) {
    const std::u16string text(static_cast<std::size_t>(state.range(0)) / 2, u'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::TextRules::containsHangul(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContainsHangulWithoutHangul)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// UTF-8 as the keyboard route and the engines hold it, Cyrillic so that every character is a
// multi-byte one: the figure per byte must stay flat as the text grows.
void BM_ContainsHangulUtf8WithoutHangul(benchmark::State& state) {
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) {
        text += "привет мир ";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::TextRules::containsHangul(std::string_view(text)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ContainsHangulUtf8WithoutHangul)
    ->RangeMultiplier(32)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);

// One long line with a little whitespace at each end: only the ends are walked, so the time
// grows with the copy of the core and not with a walk over every character.
void BM_SplitWhitespace(benchmark::State& state) {
    std::string text = "  ";
    while (text.size() < static_cast<std::size_t>(state.range(0))) {
        text += "안녕하세요 ";
    }
    text += "\t\n";
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::TextRules::splitWhitespace(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SplitWhitespace)
    ->RangeMultiplier(32)
    ->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
