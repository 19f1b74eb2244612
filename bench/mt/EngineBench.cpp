// Per-line translation latency (median and p95) and resident memory of the engine, greedy and
// beam 4, over fp32, fp16 and int8 decoder weights, on one pinned thread. Always on the tiny
// fixture model; on Helsinki-NLP/opus-mt-ko-en too where TERVALA_MT_MODEL_DIR or a Hugging Face
// hub snapshot has it.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/ResidentBytes.h"
#include "mt/Engine.h"
#include "mt/HubSnapshot.h"

namespace {

using tervala::bench::residentBytes;

// Everyday Korean of 3 to 40 tokens: greetings, questions, numbers, dates, long compounds.
const std::vector<std::string> lines = {
    "안녕하세요.",
    "감사합니다.",
    "네, 알겠어요.",
    "지금 몇 시예요?",
    "화장실이 어디에 있어요?",
    "이거 얼마예요?",
    "오늘 날씨가 정말 좋네요.",
    "내일 아침 아홉 시에 만나요.",
    "저는 커피를 좋아해요.",
    "주말에 뭐 할 거예요?",
    "이 버스는 시청에 가요?",
    "죄송하지만 다시 한 번 말씀해 주시겠어요?",
    "회의가 오후 세 시로 바뀌었습니다.",
    "택시를 불러 주세요.",
    "물 한 잔 주세요.",
    "어제 친구와 영화를 봤어요.",
    "2024년 5월 17일에 서울에 도착했습니다.",
    "전화번호는 010-1234-5678입니다.",
    "가격은 35,000원입니다.",
    "배가 고파서 라면을 끓였어요.",
    "이번 주 금요일까지 보고서를 보내 주세요.",
    "길이 막혀서 조금 늦을 것 같아요.",
    "한국어를 배운 지 삼 년이 됐어요.",
    "이 식당은 김치찌개가 유명해요.",
    "비가 와서 우산을 가져왔어요.",
    "다음 역은 강남역입니다.",
    "제 동생은 대학교에서 컴퓨터를 공부해요.",
    "생일 축하해요!",
    "문제가 생기면 언제든지 연락 주세요.",
    "엘리베이터가 고장 나서 계단으로 올라갔어요.",
    "이 파일을 어디에 저장해야 하나요?",
    "비밀번호를 잊어버렸어요.",
    "주문하신 물건은 내일 배송될 예정입니다.",
    "오늘은 일이 많아서 야근을 해야 해요.",
    "아이들이 공원에서 놀고 있어요.",
    "혹시 영어를 할 줄 아세요?",
    "저녁에 같이 밥 먹을래?",
    "좀 더 천천히 말해 줄래?",
    "여권과 탑승권을 보여 주세요.",
    "이 약은 하루에 세 번 식후에 드세요.",
    "할머니 댁은 부산에 있어서 명절마다 기차를 타고 가요.",
    "새로운 프로젝트는 다음 달 첫째 주에 시작하고 석 달 동안 진행됩니다.",
    "어제 본 영화는 생각보다 재미있었지만 결말이 조금 아쉬웠어요.",
    "날씨가 추워지니까 따뜻한 옷을 챙겨 입고 감기 조심하세요.",
    "회사 근처에 새로 생긴 카페가 조용해서 점심시간마다 거기서 책을 읽어요.",
    "우리 팀은 지난 분기에 목표를 달성했고 이번 분기에는 해외 시장으로 사업을 넓힐 계획입니다.",
    "처음에는 한국 음식이 매웠는데 이제는 매운 음식을 안 먹으면 허전해요.",
    "지하철 2호선을 타고 가다가 시청역에서 1호선으로 갈아타시면 됩니다.",
    "그 책은 도서관에 없어서 온라인 서점에서 주문했는데 아직 도착하지 않았어요.",
    "만약 내일 비가 오면 소풍은 취소하고 대신 박물관에 가는 게 어때요?",
};

void pinToOneCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(std::max(::sched_getcpu(), 0), &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void translateEachLine(benchmark::State& state, const std::filesystem::path& folder,
                       mt::Precision precision, int beamSize) {
    pinToOneCore();
    auto loaded = mt::Engine::load(folder, {.precision = precision, .beamSize = beamSize});
    if (!loaded) {
        state.SkipWithError(loaded.error().message().c_str());
        return;
    }
    const mt::Engine& engine = loaded.value();
    engine.warmUp();
    const double resident = residentBytes();
    std::vector<double> latencies;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(engine.translate(std::span(&line, 1)));
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p95_ms"] = percentile(latencies, 0.95);
    state.counters["rss"] =
        benchmark::Counter(resident, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines.size()),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

std::optional<std::filesystem::path> realModelFolder() {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing here changes the environment.
    if (const char* folder = std::getenv("TERVALA_MT_MODEL_DIR"); folder != nullptr && *folder) {
        return std::filesystem::path(folder);
    }
    return mt::findHubSnapshot("Helsinki-NLP/opus-mt-ko-en");
}

const bool registered = [] {
    std::vector<std::pair<std::string, std::filesystem::path>> models = {
        {"tiny", std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                     "tests/mt/data/tiny"}};
    if (const auto real = realModelFolder()) {
        models.emplace_back("opus-mt-ko-en", *real);
    }
    for (const auto& [name, folder] : models) {
        for (const auto& [precisionName, precision] :
             {std::pair{"fp32", mt::Precision::f32}, std::pair{"fp16", mt::Precision::f16},
              std::pair{"int8", mt::Precision::i8}}) {
            for (const int beams : {1, 4}) {
                const std::string label = "BM_Translate/" + name + "/" + precisionName +
                                          (beams == 1 ? "/greedy" : "/beam4");
                benchmark::RegisterBenchmark(label.c_str(), translateEachLine, folder, precision,
                                             beams)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.5);
            }
        }
    }
    return true;
}();

}  // namespace
