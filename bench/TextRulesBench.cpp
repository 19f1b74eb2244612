#include <benchmark/benchmark.h>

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

void BM_TargetRangeAtEndOfShortLastLine(benchmark::State& state) {
    const std::u16string text = textOfSize(static_cast<std::size_t>(state.range(0)) / 2);
    const tervala::TextRange caret{static_cast<std::int64_t>(text.size()), 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::TextRules::targetRange(text, caret));
    }
}
BENCHMARK(BM_TargetRangeAtEndOfShortLastLine)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);

void BM_ContainsHangulWithoutHangul(benchmark::State& state) {
    const std::u16string text(static_cast<std::size_t>(state.range(0)) / 2, u'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(tervala::TextRules::containsHangul(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ContainsHangulWithoutHangul)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
