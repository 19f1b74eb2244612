#include "platform/packs/PackManifest.h"

#include <gtest/gtest.h>

#include "testing/TempFolder.h"

namespace tervala::testing {
namespace {

const std::string digest(64, 'a');

packs::PackManifest sample() {
    return {
        .repository = "Helsinki-NLP/opus-mt-ko-en",
        .revision = "main",
        .commit = "0123456789abcdef0123456789abcdef01234567",
        .licence = "Apache-2.0",
        .licenceUrl = "https://www.apache.org/licenses/LICENSE-2.0",
        .downloaded = "2026-12-30T09:00:00Z",
        .files = {{"config.json", 1234, digest}, {"pytorch_model.bin", 312000000, digest}},
    };
}

TEST(PackManifestTest, ReadsBackWhatItWrote) {
    const TempFolder folder;
    sample().write(folder.path);
    EXPECT_EQ(packs::PackManifest::read(folder.path), sample());
    EXPECT_EQ(sample().totalSize(), 312001234U);
}

TEST(PackManifestTest, ADamagedManifestIsNoManifest) {
    const std::string file = R"({"name": "config.json", "size": 12, "sha256": ")" + digest + "\"}";
    const auto with = [](const std::string& files, const std::string& repository = "\"a/b\"") {
        return R"({"repository": )" + repository + R"(, "revision": "main", "commit": "",
                   "licence": "x", "licenceUrl": "", "downloaded": "", "files": [)" +
               files + "]}";
    };
    const std::string cases[] = {
        "",
        "{",
        "[]",
        "null",
        "\xff\xfe{}",
        with(""),
        with(file).substr(0, 60),
        with(R"({"name": "config.json", "size": "12", "sha256": ")" + digest + "\"}"),
        with(R"({"name": "config.json", "size": -1, "sha256": ")" + digest + "\"}"),
        with(R"({"name": "../config.json", "size": 12, "sha256": ")" + digest + "\"}"),
        with(R"({"name": "sub/config.json", "size": 12, "sha256": ")" + digest + "\"}"),
        with(R"({"name": "config.json", "size": 12, "sha256": "abc"})"),
        with(R"({"name": "config.json", "size": 12, "sha256": ")" + std::string(64, 'A') + "\"}"),
        with(file, "7"),
        with(file, "\"\""),
        R"({"revision": "main", "files": [)" + file + "]}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(packs::PackManifest::fromJson(text));
    }
    EXPECT_TRUE(packs::PackManifest::fromJson(with(file)));
}

TEST(PackManifestTest, AMissingOrOversizedFileIsNoManifest) {
    const TempFolder folder;
    EXPECT_FALSE(packs::PackManifest::read(folder.path));
    folder.write(packs::PackManifest::fileName, std::string(2 << 20, ' '));
    EXPECT_FALSE(packs::PackManifest::read(folder.path));
}

}  // namespace
}  // namespace tervala::testing
