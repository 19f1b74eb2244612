/*
 * Runs a translator against a simulated translation service and event loop, so that sessions,
 * requests and times can be checked exactly. A test sets the service's status, latency or failure,
 * drives a call to its end on the loop, then compares the result with what the service recorded.
 * Service, defaults and translator live as long as the test, so a kept session or a stored
 * strategy carries over from one call to the next.
 */
#include "Tervala/engines/Translator.h"

#include <gtest/gtest.h>

#include "engines/TaskRunner.h"
#include "platform/TranslationError.h"
#include "platform/sim/SimTranslationService.h"
#include "support/MemoryDefaults.h"

using namespace std::chrono_literals;
using tervala::LanguageStatus;
using tervala::TranslationError;
using tervala::TranslationStrategy;
using tervala::Translator;
using tervala::testing::runTask;

namespace {

class TranslatorTest : public ::testing::Test {
protected:
    // Drives the loop until the task ends, so the caller gets the finished text or the task's
    // exception.
    std::string translate(const std::string& text) {
        return runTask(loop, translator.translate(text));
    }
    std::vector<std::string> requestedLines() const {
        std::vector<std::string> lines;
        for (const auto& request : service.requests) {
            lines.push_back(request.line);
        }
        return lines;
    }

    // The translator is built from the other three and sees later changes to them, so it stands
    // last: built after them, destroyed before them.
    tervala::sim::SimEventLoop loop;
    tervala::MemoryDefaults defaults;
    tervala::sim::SimTranslationService service;
    Translator translator{service, defaults, loop};
};

struct LineCase {
    std::string text;
    std::string expected;
    std::vector<std::string> requests;
};

TEST_F(TranslatorTest, TranslatesHangulLinesOnlyAndKeepsEverythingElse) {
    // Spaces, tabs and carriage returns around a line stay out of the request and are put back:
    // "\t네\r" asks for "네" and gives "\tYes\r". Latin text within a Hangul line goes along, as in
    // "Re: 네", and blank lines make no request.
    const std::vector<LineCase> cases = {
        {"", "", {}},
        {"Dear team,\nThanks", "Dear team,\nThanks", {}},
        {"\n", "\n", {}},
        {"안녕하세요\n\n감사합니다", "Hello\n\nThank you", {"안녕하세요", "감사합니다"}},
        {"  안녕하세요  ", "  Hello  ", {"안녕하세요"}},
        {"\t네\r", "\tYes\r", {"네"}},
        {"Re: 네", "Re: ne", {"Re: 네"}},
        {"ㅎㅎ", "hh", {"ㅎㅎ"}},
    };
    for (const auto& c : cases) {
        // The service is shared by all cases, so requests of the case before would be counted too.
        service.requests.clear();
        EXPECT_EQ(translate(c.text), c.expected) << c.text;
        EXPECT_EQ(requestedLines(), c.requests) << c.text;
    }
}

TEST_F(TranslatorTest, TextWithoutHangulMakesNoSession) {
    EXPECT_EQ(translate(""), "");
    EXPECT_EQ(translate("two\nEnglish lines"), "two\nEnglish lines");
    EXPECT_TRUE(service.sessions.empty());
    EXPECT_FALSE(translator.hasSession());
}

TEST_F(TranslatorTest, LinesGoOneAfterAnotherThroughOneSession) {
    service.latency = 200ms;
    EXPECT_EQ(translate("안녕하세요\n네"), "Hello\nYes");
    EXPECT_EQ(translate("아니요"), "No");
    ASSERT_EQ(service.requests.size(), 3u);
    // Stamps one latency apart show that the second line waits for the first answer.
    EXPECT_EQ(service.requests[0].time, 200ms);
    EXPECT_EQ(service.requests[1].time, 400ms);
    EXPECT_EQ(service.sessions.size(), 1u);
}

TEST_F(TranslatorTest, AFailureThrowsNothingOfTheTextAndDropsTheSession) {
    // The second request fails, so "안녕하세요" and "네" are sent, "아니요" is not, and the count below
    // stays at two.
    service.failRequest = {{2, TranslationError::Kind::nothingToTranslate}};
    try {
        translate("안녕하세요\n네\n아니요");
        // FAIL returns from the test instead of throwing, so the catch below does not swallow it.
        FAIL() << "no error";
    } catch (const TranslationError& error) {
        EXPECT_EQ(error.kind(), TranslationError::Kind::nothingToTranslate);
    }
    EXPECT_EQ(service.requests.size(), 2u);
    EXPECT_FALSE(translator.hasSession());
    EXPECT_EQ(translate("네"), "Yes");
    EXPECT_EQ(service.sessions.size(), 2u);
}

TEST_F(TranslatorTest, AMissingPackIsTheServicesOwnError) {
    service.packStatus = LanguageStatus::supported;
    // The inner catch checks the kind, then rethrows so that EXPECT_THROW still sees the error.
    EXPECT_THROW(
        {
            try {
                translate("안녕하세요");
            } catch (const TranslationError& error) {
                EXPECT_EQ(error.kind(), TranslationError::Kind::notInstalled);
                throw;
            }
        },
        TranslationError);
}

TEST_F(TranslatorTest, StrategyIsReadEachTimeASessionIsMade) {
    const std::vector<std::pair<std::optional<std::string>, TranslationStrategy>> cases = {
        {"lowLatency", TranslationStrategy::lowLatency},
        {"LowLatency", TranslationStrategy::highFidelity},
        {"fast", TranslationStrategy::highFidelity},
        {std::nullopt, TranslationStrategy::highFidelity},
    };
    service.failEvery = TranslationError::Kind::other;  // every press makes a fresh session
    for (const auto& [stored, expected] : cases) {
        if (stored) {
            defaults.set("strategy", *stored);
        } else {
            // Without this the value of the case before, "fast", would still be stored.
            defaults.remove("strategy");
        }
        EXPECT_THROW(translate("네"), TranslationError);
        EXPECT_EQ(service.sessions.back(), expected) << stored.value_or("(absent)");
    }
    // When the service offers no strategy, the session is made without one, even with "lowLatency"
    // stored.
    service.strategyOffered = false;
    defaults.set("strategy", "lowLatency");
    EXPECT_THROW(translate("네"), TranslationError);
    EXPECT_EQ(service.sessions.back(), std::nullopt);
}

TEST_F(TranslatorTest, PackStateMapsTheServicesAnswer) {
    const std::vector<std::pair<LanguageStatus, Translator::PackState>> cases = {
        {LanguageStatus::installed, Translator::PackState::installed},
        {LanguageStatus::supported, Translator::PackState::needsDownload},
        {LanguageStatus::unsupported, Translator::PackState::unsupported},
    };
    for (const auto& [status, expected] : cases) {
        service.packStatus = status;
        EXPECT_EQ(runTask(loop, translator.packState()), expected);
    }
}

TEST_F(TranslatorTest, WarmUpTranslatesOnceOnlyWhenThePackIsThere) {
    service.packStatus = LanguageStatus::supported;
    translator.warmUp();
    // warmUp gives nothing to wait for, so the loop has to run before its effect can be checked.
    loop.runUntilIdle();
    EXPECT_TRUE(service.sessions.empty());

    service.packStatus = LanguageStatus::installed;
    translator.warmUp();
    loop.runUntilIdle();
    EXPECT_EQ(requestedLines(), std::vector<std::string>{"안녕하세요"});
    EXPECT_TRUE(translator.hasSession());
}

TEST_F(TranslatorTest, AFailedWarmUpLeavesNoSessionAndAPressSharesAWarmOne) {
    service.failEvery = TranslationError::Kind::other;
    translator.warmUp();
    loop.runUntilIdle();
    EXPECT_FALSE(translator.hasSession());

    service.failEvery.reset();
    service.latency = 100ms;
    translator.warmUp();
    loop.runUntilIdle();  // the warm-up is inside its line now
    EXPECT_EQ(translate("네"), "Yes");
    EXPECT_EQ(service.sessions.size(), 2u);  // one for the failed warm-up, one shared since
}

}  // namespace
