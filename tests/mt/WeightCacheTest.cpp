/*
 * Starts the engine on copies of a fixture model and watches the file of converted weights it
 * leaves in the folder. Each start goes through loadAndTranslate, which returns the translations
 * and the log, so a test can tell whether the cache was accepted, rebuilt or done without. One
 * test follows a normal first and second start in each precision; the other spoils a good cache
 * and starts again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "MtGolden.h"
#include "mt/WeightCache.h"

namespace {

namespace fs = std::filesystem;
using mt::testing::TempFolder;

const std::vector<std::string> lines = {"안녕하세요.", "오늘 날씨가 좋네요", "2024년 5월 17일"};

struct Loaded {
    std::vector<std::string> english;
    std::string log;
};

// loaded is declared before the engine and so outlives it, which the log callback needs as it
// writes through a reference.
Loaded loadAndTranslate(const fs::path& folder, mt::Precision precision = mt::Precision::i8) {
    Loaded loaded;
    const mt::Engine engine = mt::testing::fixtureEngine(
        folder, {.precision = precision,
                 .beamSize = 2,
                 .log = [&loaded](const std::string& message) { loaded.log += message + "\n"; }});
    loaded.english = engine.translate(lines);
    return loaded;
}

// A copy of the fixture without the converted weights the fixture's own folder may have got.
fs::path freshCopy(const TempFolder& dir) {
    fs::path folder = mt::testing::copyOfFixture(dir, "tiny");
    for (const mt::Precision precision : {mt::Precision::i8, mt::Precision::f32}) {
        // remove only returns false for a file that is not there, so an unconverted fixture is
        // fine too.
        fs::remove(folder / mt::WeightCache::fileName(precision));
    }
    return folder;
}

void flipByte(const fs::path& file, std::size_t offset) {
    std::string bytes = mt::testing::readBytes(file);
    // XOR with a non-zero mask changes the byte whatever it was, and the file keeps its size;
    // offset must lie inside the file.
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x10);
    mt::testing::writeBytes(file, bytes);
}

// The first start in a precision writes its converted weights and later ones map them,
// translating as the conversion does; each precision keeps a file of its own.
TEST(WeightCache, IsWrittenOnceThenMapped) {
    const TempFolder dir;
    const fs::path folder = freshCopy(dir);
    for (const mt::Precision precision : {mt::Precision::i8, mt::Precision::f32}) {
        const std::string name = mt::WeightCache::fileName(precision);
        SCOPED_TRACE(name);
        const fs::path cache = folder / name;
        const Loaded first = loadAndTranslate(folder, precision);
        ASSERT_TRUE(fs::is_regular_file(cache));
        EXPECT_EQ(first.log, "");
        const auto written = fs::last_write_time(cache);
        const Loaded second = loadAndTranslate(folder, precision);
        EXPECT_EQ(second.english, first.english);
        EXPECT_EQ(second.log, "");
        // An unchanged write time shows that the second start did not write the file again.
        EXPECT_EQ(fs::last_write_time(cache), written);
        // No temporary file is left beside it.
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(name + ".")) << entry.path();
        }
    }
    EXPECT_TRUE(fs::is_regular_file(folder / mt::WeightCache::fileName(mt::Precision::i8)));
}

// Converted weights that are damaged, stale or reached through a link are never used: the
// engine converts again, says why, and translates exactly as before; where the file cannot be
// written it converts in memory and says so.
TEST(WeightCache, IsRebuiltWhenItCannotBeTrusted) {
    const TempFolder reference;
    // This start gives the expected text and also leaves the good cache that elsewhere points to,
    // so the link case is refused for being a link and not for damaged contents.
    const Loaded expected = loadAndTranslate(freshCopy(reference));
    const fs::path elsewhere =
        fs::path(reference.path) / "tiny" / mt::WeightCache::fileName(mt::Precision::i8);
    // logged is a part of the expected message; rewritten says whether a usable cache must stand
    // there after the spoiled start.
    const struct {
        const char* name;
        std::function<void(const fs::path& folder, const fs::path& cache)> spoil;
        const char* logged;
        bool rewritten;
    } cases[] = {
        {"truncated",
         [](const fs::path&, const fs::path& cache) {
             fs::resize_file(cache, fs::file_size(cache) / 2);
         },
         "checksum", true},
        {"a weight byte flipped",
         [](const fs::path&, const fs::path& cache) {
             flipByte(cache, fs::file_size(cache) - 100);
         },
         "checksum", true},
        {"made from other files",
         [](const fs::path&, const fs::path& cache) { flipByte(cache, 40); }, "other files", true},
        {"the config changed since",
         [](const fs::path& folder, const fs::path&) {
             // Only the time moves, not the contents, so the write time has to be part of what
             // ties a cache to its model.
             fs::last_write_time(
                 folder / "config.json",
                 fs::last_write_time(folder / "config.json") + std::chrono::hours(1));
         },
         "other files", true},
        {"a link to converted weights elsewhere",
         [&elsewhere](const fs::path&, const fs::path& cache) {
             fs::remove(cache);
             fs::create_symlink(elsewhere, cache);
         },
         "cannot open", true},
        {"a folder in the way",
         [](const fs::path&, const fs::path& cache) {
             fs::remove(cache);
             fs::create_directory(cache);
         },
         "in memory only", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder dir;
        const fs::path folder = freshCopy(dir);
        const fs::path cache = folder / mt::WeightCache::fileName(mt::Precision::i8);
        // Writes the good cache that spoil then damages; without it there would be nothing to
        // resize, flip or remove.
        loadAndTranslate(folder);
        c.spoil(folder, cache);
        const Loaded spoiled = loadAndTranslate(folder);
        EXPECT_EQ(spoiled.english, expected.english);
        EXPECT_NE(spoiled.log.find(c.logged), std::string::npos) << spoiled.log;
        // A link must have been replaced by a file of its own, and a third, silent start shows
        // that the new cache is accepted.
        if (c.rewritten) {
            EXPECT_FALSE(fs::is_symlink(cache));
            EXPECT_EQ(loadAndTranslate(folder).log, "");
        }
    }
}

}  // namespace
