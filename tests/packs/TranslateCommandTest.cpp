#include "tools/TranslateCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "mt/Engine.h"
#include "packs/ScopedVariable.h"
#include "packs/TinyPack.h"
#include "testing/TempFolder.h"

namespace tervala::testing {
namespace {

class TranslateCommandTest : public ::testing::Test {
protected:
    struct Run {
        int exitCode = 0;
        std::string out;
        std::string err;
    };

    // Runs `tervala translate ARGS` with the tiny pack as the catalogue's one entry.
    Run run(std::vector<std::string> arguments) {
        CLI::App app;
        int exitCode = 0;
        std::ostringstream out;
        std::ostringstream err;
        const packs::PackCatalogue catalogue({TinyPack::entry()});
        tools::addTranslateCommand(app, exitCode, catalogue, {out, err});
        arguments.insert(arguments.begin(), "translate");
        app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
        return {exitCode, out.str(), err.str()};
    }

    std::string install() const {
        return TinyPack::install(packs::PackLocations({.dataHome = home.path + "/data"}));
    }

    // The engine's own English for a line, with the defaults the command uses.
    static std::string engineEnglish(const std::string& line) {
        mt::Expected<mt::Engine> engine =
            mt::Engine::load(TinyPack::modelFolder(), {.beamSize = 4});
        return engine.value().translate(std::span(&line, 1)).front();
    }

    TempFolder home;
    ScopedVariable dataHome{"XDG_DATA_HOME", home.path + "/data"};
    ScopedVariable dataDirs{"XDG_DATA_DIRS", home.path + "/system"};
    ScopedVariable configHome{"XDG_CONFIG_HOME", home.path + "/config"};
    ScopedVariable hubCache{"HF_HUB_CACHE", home.path + "/hub"};
};

TEST_F(TranslateCommandTest, TranslatesWithTheInstalledPackKeepingLinesAndSpaces) {
    install();
    const Run translated = run({"안녕하세요.\n\n  오늘 날씨가 좋네요  \nOK"});
    EXPECT_EQ(translated.exitCode, 0) << translated.err;
    EXPECT_EQ(translated.out, engineEnglish("안녕하세요.") + "\n\n  " +
                                  engineEnglish("오늘 날씨가 좋네요") + "  \nOK\n");
}

TEST_F(TranslateCommandTest, WithoutAPackItSaysHowToGetOneAndAModelDirStandsIn) {
    const Run missing = run({"안녕하세요."});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("tervala pack download"), std::string::npos) << missing.err;

    const Run chosen = run({"--model-dir", TinyPack::modelFolder().string(), "안녕하세요."});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(chosen.out, engineEnglish("안녕하세요.") + "\n");
}

TEST_F(TranslateCommandTest, ADamagedPackIsAFailureThatNamesTheFile) {
    const std::string folder = install();
    const std::string weights = folder + "/model.safetensors";
    const auto size = std::filesystem::file_size(weights);
    std::ofstream(weights, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
    const Run damaged = run({"안녕하세요."});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find(weights), std::string::npos) << damaged.err;
}

}  // namespace
}  // namespace tervala::testing
