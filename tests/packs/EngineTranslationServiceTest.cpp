/*
 * Tests the translation service from end to end with a tiny model: finding a pack, loading it,
 * translating, sharing it between sessions and downloading it from a local HTTP server. The
 * fixture keeps the packs, the hub cache and the chosen folders under one temporary home. Tasks
 * are coroutines, driven to their end on the fixture's event loop by run, on which translate and
 * status are built. Expected translations are not written down but mostly computed by
 * engineEnglish, which loads the same model without the service.
 */
#include "platform/packs/EngineTranslationService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

#include "mt/Engine.h"
#include "mt/SourcePieces.h"
#include "packs/LoopbackHttpServer.h"
#include "packs/TinyPack.h"
#include "platform/TranslationError.h"
#include "platform/sim/SimEventLoop.h"
#include "support/Spawn.h"
#include "testing/CaseName.h"
#include "testing/TempFolder.h"

namespace tervala::testing {
namespace {

using Kind = TranslationError::Kind;

// The members at the end are in a needed order: makeService reads home and server, so both must
// exist before service is initialised, and service is destroyed first, while the loop and the
// server still stand.
class EngineTranslationServiceTest : public ::testing::Test {
protected:
    packs::PackLocations locations(const std::string& chosenFolder = {}) const {
        return packs::PackLocations({.dataHome = home.path + "/data",
                                     .dataDirs = {home.path + "/system"},
                                     .hubCache = home.path + "/hub",
                                     .chosenFolder = chosenFolder});
    }

    // The precision must match the one in engineEnglish, or the two translations could differ.
    std::unique_ptr<packs::EngineTranslationService> makeService(
        const std::string& chosenFolder = {}) {
        return std::make_unique<packs::EngineTranslationService>(
            packs::PackCatalogue({TinyPack::entry()}), locations(chosenFolder),
            packs::EngineTranslationService::Options{
                .precision = mt::Precision::f32,
                .download = {.endpoint = server.url(), .stallTimeout = std::chrono::seconds(5)}});
    }

    // Runs a task to its end on the loop; what it threw is given back rather than thrown.
    std::exception_ptr run(Task<void> task) {
        // Stays null when the task ends without throwing, so EXPECT_FALSE(run(...)) reads as "it
        // must succeed".
        std::exception_ptr error;
        bool finished = false;
        // The captures live in the lambda object, not in the coroutine it starts, so body must
        // stay in scope until finished is set.
        auto body = [&]() -> Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            finished = true;
        };
        spawn(loop, body());
        // The hour is only a limit: a task that never finishes fails this check.
        EXPECT_TRUE(loop.runUntil([&] { return finished; }, std::chrono::hours(1)));
        return error;
    }

    std::string translate(TranslationSession& session, const std::string& line) {
        std::string english;
        auto body = [&]() -> Task<void> { english = co_await session.translate(line); };
        // The error is thrown again here, so callers can catch a TranslationError as if this were
        // an ordinary call.
        if (const std::exception_ptr error = run(body())) {
            std::rethrow_exception(error);
        }
        return english;
    }

    LanguageStatus status(const std::string& target = "en") {
        LanguageStatus answer{};
        auto body = [&]() -> Task<void> { answer = co_await service->status("ko", target); };
        EXPECT_FALSE(run(body()));
        return answer;
    }

    // What the engine itself makes of the line with the search the strategy stands for.
    static std::string engineEnglish(const std::string& line, int beam) {
        mt::Expected<mt::Engine> engine = mt::Engine::load(
            TinyPack::modelFolder(), {.precision = mt::Precision::f32, .beamSize = beam});
        return engine.value().translate(std::span(&line, 1)).front();
    }

    void damageWeights(const std::string& folder) const {
        const std::string weights = folder + "/model.safetensors";
        // Read before the stream opens, since trunc empties the file. Filling it to the same size
        // leaves the length right and only the contents wrong.
        const auto size = std::filesystem::file_size(weights);
        std::ofstream(weights, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    }

    // Puts each file of the tiny model at repository/resolve/commit/name, with the commit repeated
    // in a header; without this call the server answers 404 to a download.
    static void serveTinyModel(LoopbackHttpServer& hub) {
        for (const std::string& name : TinyPack::fileNames()) {
            std::ifstream file(TinyPack::modelFolder() / name, std::ios::binary);
            hub.serve("/test-org/tiny-marian/resolve/" + std::string(TinyPack::commit) + "/" + name,
                      std::string(std::istreambuf_iterator<char>(file), {}),
                      {{"X-Repo-Commit", TinyPack::commit}});
        }
    }

    TempFolder home;
    LoopbackHttpServer server;
    sim::SimEventLoop loop;
    std::unique_ptr<packs::EngineTranslationService> service = makeService();
};

TEST_F(EngineTranslationServiceTest, TranslatesEachLineWithTheStrategysSearch) {
    TinyPack::install(locations());
    EXPECT_EQ(status(), LanguageStatus::installed);
    EXPECT_TRUE(service->offersStrategy());
    const std::string line = "오늘 날씨가 좋네요";
    // A session made without a strategy is expected to search like highFidelity, with beam 4.
    for (const auto& [strategy, beam] :
         {std::pair{std::optional(TranslationStrategy::lowLatency), 1},
          std::pair{std::optional(TranslationStrategy::highFidelity), 4},
          std::pair{std::optional<TranslationStrategy>(), 4}}) {
        const auto session = service->makeSession("ko", "en", strategy);
        std::string english;
        bool finished = false;
        auto body = [&]() -> Task<void> {
            english = co_await session->translate(line);
            finished = true;
        };
        spawn(loop, body());
        loop.runUntil([&] { return finished; }, std::chrono::hours(1));
        EXPECT_EQ(english, engineEnglish(line, beam)) << beam;
        // Two empty strings would pass the comparison above.
        EXPECT_FALSE(english.empty());
    }
}

TEST_F(EngineTranslationServiceTest, ALongLineGoesThroughTheEnginesPiecesAndKeepsEveryWord) {
    TinyPack::install(locations());
    std::string line;
    for (int i = 0; i < 600; ++i) {
        line += "오늘 날씨가 정말 좋네요 ";
    }
    const auto session = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    const std::string english = translate(*session, line);
    EXPECT_EQ(english, engineEnglish(line, 1));
    const mt::Engine engine = std::move(
        mt::Engine::load(TinyPack::modelFolder(), {.precision = mt::Precision::f32}).value());
    // Proves that the line is long enough to be cut up; with a single piece the comparison above
    // would say nothing about joining pieces.
    EXPECT_GT(mt::sourcePieces(engine.tokenizer(), line, mt::Engine::longLineTokens).size(), 10U);
}

TEST_F(EngineTranslationServiceTest, SessionsOfAPairShareTheModelLoadedOnce) {
    const std::string folder = TinyPack::install(locations());
    const auto first = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    // Must come before the damage, so that the weights have surely been read by then.
    const std::string english = translate(*first, "안녕하세요.");
    // A reload would now fail: the second session must use the weights already in memory.
    damageWeights(folder);
    const auto second = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    EXPECT_EQ(translate(*second, "안녕하세요."), english);
}

// The steps build on each other: choose a folder, damage both copies, be refused three times, then
// return to the program's own pack. The damage serves as a probe, since a fresh load of either
// copy would fail from then on.
TEST_F(EngineTranslationServiceTest, AChosenFolderIsCheckedAndServesNewSessionsAtOnce) {
    const std::string own = TinyPack::install(locations());
    const auto before = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    const std::string english = translate(*before, "안녕하세요.");
    const std::string chosen = home.path + "/chosen";
    std::filesystem::copy(TinyPack::modelFolder(), chosen);
    // Gives null when the folder was taken and the refusal otherwise; nullopt asks for the
    // program's own pack again.
    const auto use = [&](std::optional<std::string> folder) {
        return run(service->useModelFolder("ko", "en", std::move(folder)));
    };
    ASSERT_FALSE(use(chosen));

    // Neither session loads again: the one before keeps its model, a new one takes the chosen
    // folder's, loaded by the check.
    damageWeights(own);
    damageWeights(chosen);
    EXPECT_EQ(translate(*before, "안녕하세요."), english);
    const auto after = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    EXPECT_EQ(translate(*after, "안녕하세요."), english);

    // A folder that cannot serve is refused with its reason, and the chosen one stays.
    std::filesystem::create_directory(home.path + "/empty");
    const std::string ofAnotherPair = home.path + "/ja";
    std::filesystem::copy(TinyPack::modelFolder(), ofAnotherPair);
    // The copy is whole but for its languages, so only the pair can be the reason for the refusal.
    std::ofstream(ofAnotherPair + "/tokenizer_config.json")
        << R"({"source_lang": "jpn", "target_lang": "eng"})";
    for (const auto& [folder, kind, inText] :
         {std::tuple{home.path + "/empty", Kind::notInstalled, "missing config.json"},
          std::tuple{std::string("relative/folder"), Kind::notInstalled, "not a full path"},
          std::tuple{ofAnotherPair, Kind::unsupportedLanguagePairing, "tokenizer_config.json"}}) {
        const std::exception_ptr refusal = use(folder);
        // Stops the test before rethrow_exception, which must not be given null.
        ASSERT_TRUE(refusal) << folder;
        try {
            std::rethrow_exception(refusal);
        } catch (const TranslationError& error) {
            EXPECT_EQ(error.kind(), kind) << folder;
            EXPECT_NE(std::string(error.what()).find(inText), std::string::npos) << error.what();
        }
    }
    // The refused folders must not have displaced the chosen one, whose model still translates
    // from memory though its files are damaged.
    const auto stillChosen = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    EXPECT_EQ(translate(*stillChosen, "안녕하세요."), english);

    // Back to the program's own pack, which is loaded afresh (and is damaged by now).
    ASSERT_FALSE(use(std::nullopt));
    const auto ownAgain = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    // Failing is the proof: a model kept from the start of the test would still translate.
    EXPECT_THROW(translate(*ownAgain, "안녕하세요."), TranslationError);
}

// One way for a translation to fail: the packs on disk, the target language and line asked for,
// and the expected kind with a part of its message.
struct FailureCase {
    enum class Pack { none, installed, damaged, chosenOfAnotherPair };

    std::string name;
    Pack pack;
    std::string target;
    std::string line;
    Kind kind;
    std::string inText;
};

class EngineTranslationServiceFailureTest : public EngineTranslationServiceTest,
                                            public ::testing::WithParamInterface<FailureCase> {
protected:
    // The model folder the user chose, if the case has one.
    std::string preparePack(FailureCase::Pack pack) {
        using Pack = FailureCase::Pack;
        // A damaged pack is an installed one with its weights overwritten afterwards, so its files
        // are all present and the fault lies in their contents.
        if (pack == Pack::installed || pack == Pack::damaged) {
            const std::string folder = TinyPack::install(locations());
            if (pack == Pack::damaged) {
                damageWeights(folder);
            }
        }
        if (pack != Pack::chosenOfAnotherPair) {
            return {};
        }
        std::string chosen = home.path + "/chosen";
        std::filesystem::copy(TinyPack::modelFolder(), chosen);
        std::ofstream(chosen + "/tokenizer_config.json")
            << R"({"source_lang": "jpn", "target_lang": "eng"})";
        return chosen;
    }
};

TEST_P(EngineTranslationServiceFailureTest, MapsToThePortsKind) {
    const FailureCase& c = GetParam();
    // The service from the fixture is replaced because the chosen folder is given at construction.
    // The argument is evaluated first, so the pack is on disk before the new service exists.
    service = makeService(preparePack(c.pack));
    // Made outside the try block: the error must come from translating, not from making the
    // session.
    const auto session = service->makeSession("ko", c.target, TranslationStrategy::lowLatency);
    try {
        translate(*session, c.line);
        ADD_FAILURE() << "translated";
    } catch (const TranslationError& error) {
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_NE(std::string(error.what()).find(c.inText), std::string::npos) << error.what();
    }
}

using Pack = FailureCase::Pack;
INSTANTIATE_TEST_SUITE_P(
    EachFailure, EngineTranslationServiceFailureTest,
    ::testing::Values(
        FailureCase{"NoPackIsNotInstalled", Pack::none, "en", "안녕", Kind::notInstalled, ""},
        FailureCase{"AnotherPairIsUnsupported", Pack::installed, "ja", "안녕",
                    Kind::unsupportedLanguagePairing, ""},
        FailureCase{"ABlankLineIsNothingToTranslate", Pack::installed, "en", " \t ",
                    Kind::nothingToTranslate, ""},
        FailureCase{"DamagedWeightsNameTheFile", Pack::damaged, "en", "안녕", Kind::other,
                    "model.safetensors"},
        FailureCase{"AChosenModelOfAnotherPairIsUnsupported", Pack::chosenOfAnotherPair, "en",
                    "안녕", Kind::unsupportedLanguagePairing, "tokenizer_config.json"}),
    CaseName());

TEST_F(EngineTranslationServiceTest, PrepareTranslationDownloadsThePackThenItTranslates) {
    serveTinyModel(server);
    // supported means here that the pack can be fetched but is not installed yet; after the
    // download the same question gives installed.
    EXPECT_EQ(status(), LanguageStatus::supported);
    EXPECT_EQ(status("ja"), LanguageStatus::unsupported);

    EXPECT_FALSE(run(service->prepareTranslation("ko", "en")));
    EXPECT_EQ(status(), LanguageStatus::installed);
    EXPECT_FALSE(service->downloadProgress());
    const auto session = service->makeSession("ko", "en", TranslationStrategy::lowLatency);
    EXPECT_EQ(translate(*session, "안녕하세요."), engineEnglish("안녕하세요.", 1));

    // Installed already: nothing more is fetched.
    const std::size_t requests = server.requests().size();
    // Success alone would not show this, since a second download would succeed as well; the
    // request count does.
    EXPECT_FALSE(run(service->prepareTranslation("ko", "en")));
    EXPECT_EQ(server.requests().size(), requests);
}

TEST_F(EngineTranslationServiceTest, ARunningDownloadTellsHowFarItIsAndStopsWithTheService) {
    serveTinyModel(server);
    const std::string weights =
        "/test-org/tiny-marian/resolve/" + std::string(TinyPack::commit) + "/model.safetensors";
    // The server sends 30000 bytes of the weights, then keeps the connection open in silence, so
    // the download is caught in the middle.
    server.fault(weights, {.stallAfter = 30000});
    std::uint64_t total = 0;
    for (const std::string& name : TinyPack::fileNames()) {
        total += std::filesystem::file_size(TinyPack::modelFolder() / name);
    }
    bool finished = false;
    auto body = [&]() -> Task<void> {
        try {
            // Whether the stopped download ends with a TranslationError or without one, finished
            // has to be set, or the loop would wait in vain.
            co_await service->prepareTranslation("ko", "en");
        } catch (const TranslationError&) {
        }
        finished = true;
    };
    spawn(loop, body());
    // The stalled server holds the download's worker; another thread reads its progress, then
    // ends the service, which stops the download.
    std::optional<LanguagePackProgress> progress;
    std::thread watcher([&] {
        // A limit in real time, so that the thread ends and the service is reset even if the
        // progress never gets to 30000.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((!progress || progress->done < 30000) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            progress = service->downloadProgress();
        }
        service.reset();
    });
    EXPECT_TRUE(loop.runUntil([&] { return finished; }, std::chrono::hours(1)));
    // progress is written by the watcher without a lock, so it may be read only after the join.
    watcher.join();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->total, total);
    EXPECT_LT(progress->done, total);
    EXPECT_FALSE(locations().locate(TinyPack::entry()));
}

TEST_F(EngineTranslationServiceTest, APackThatCannotBeHadIsAnErrorOfItsKind) {
    try {
        std::rethrow_exception(run(service->prepareTranslation("ko", "ja")));
    } catch (const TranslationError& error) {
        EXPECT_EQ(error.kind(), Kind::unsupportedLanguagePairing);
    }
    // The hub refuses, as a hub cache that serves only some models does.
    serveTinyModel(server);
    // A count of -1 is never used up, so a repeated request is refused too.
    server.fault("/test-org/tiny-marian/resolve/" + std::string(TinyPack::commit) + "/vocab.json",
                 {.status = 403, .times = -1});
    try {
        std::rethrow_exception(run(service->prepareTranslation("ko", "en")));
    } catch (const TranslationError& error) {
        EXPECT_EQ(error.kind(), Kind::other);
        EXPECT_NE(std::string(error.what()).find("HTTP 403"), std::string::npos) << error.what();
    }
    // The failed download must leave neither an installed pack nor a progress behind.
    EXPECT_EQ(status(), LanguageStatus::supported);
    EXPECT_FALSE(service->downloadProgress());
}

}  // namespace
}  // namespace tervala::testing
