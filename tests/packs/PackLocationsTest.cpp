#include "platform/packs/PackLocations.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "packs/PackScene.h"
#include "packs/ScopedVariable.h"
#include "platform/packs/PackCatalogue.h"
#include "platform/packs/PackState.h"

namespace tervala::testing {
namespace {

class PackLocationsTest : public PackScene {
protected:
    // The files of the pack, unchanged, in a folder under the test's home.
    std::string putModel(const std::string& folder) {
        for (const auto& [name, body] : files) {
            home.write((std::filesystem::path(folder) / name).string(), body);
        }
        return home.path + "/" + folder;
    }

    // A snapshot as huggingface_hub leaves one: files linked to blobs, the branch in refs/.
    void putHubSnapshot() {
        const std::string repository = "hub/models--test-org--tiny-marian";
        for (const auto& [name, body] : files) {
            home.write(repository + "/blobs/" + digest(body), body);
            std::filesystem::create_directories(home.path + "/" + repository + "/snapshots/" +
                                                commit);
            std::filesystem::create_symlink(
                "../../blobs/" + digest(body),
                std::filesystem::path(home.path) / repository / "snapshots" / commit / name);
        }
        home.write(repository + "/refs/main", std::string(commit) + "\n");
    }

    packs::PackLocations withChosenFolder(const std::string& folder) const {
        packs::PackLocations::Roots roots = locations().roots();
        roots.chosenFolder = folder;
        return packs::PackLocations(roots);
    }

    packs::PackState state(const packs::PackLocations& where) const {
        return packs::PackState::of(packs::PackCatalogue({entry}), where, "ko", "en");
    }
};

TEST_F(PackLocationsTest, TheChosenFolderComesFirstThenTheProgramsPackThenSystemThenHubCache) {
    const std::string chosen = putModel("mine");
    serveAll();
    downloader(entry).download();
    const std::string system = putModel("system/tervala/models/ko-en/test-org--tiny-marian");
    putHubSnapshot();
    const std::string snapshot =
        home.path + "/hub/models--test-org--tiny-marian/snapshots/" + std::string(commit);

    using Origin = packs::PackPlace::Origin;
    EXPECT_EQ(withChosenFolder(chosen).locate(entry),
              (packs::PackPlace{chosen, Origin::chosenFolder}));
    EXPECT_EQ(locations().locate(entry), (packs::PackPlace{installFolder(), Origin::installed}));
    std::filesystem::remove_all(installFolder());
    EXPECT_EQ(locations().locate(entry), (packs::PackPlace{system, Origin::system}));
    std::filesystem::remove_all(system);
    EXPECT_EQ(locations().locate(entry), (packs::PackPlace{snapshot, Origin::hubCache}));
    std::filesystem::remove_all(home.path + "/hub/models--test-org--tiny-marian/blobs");
    EXPECT_FALSE(locations().locate(entry));
}

TEST_F(PackLocationsTest, AHubSnapshotIsFoundByCommitOrThroughTheBranchRef) {
    putHubSnapshot();
    EXPECT_TRUE(locations().locate(entry));
    packs::PackEntry onBranch = entryAt("main");
    EXPECT_TRUE(locations().locate(onBranch));
    // A ref that names no commit leads nowhere, however it is written.
    home.write("hub/models--test-org--tiny-marian/refs/main", "../../../elsewhere");
    EXPECT_FALSE(locations().hubSnapshot(onBranch));
    EXPECT_FALSE(locations().locate(onBranch));
}

TEST_F(PackLocationsTest, APipeForTheManifestOrABranchRefIsNeverReadSoNeverBlocks) {
    TinyPack::install(locations());
    putHubSnapshot();
    const std::string ref = home.path + "/hub/models--test-org--tiny-marian/refs/main";
    for (const std::string& path : {installFolder() + "/manifest.json", ref}) {
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    EXPECT_FALSE(packs::PackManifest::read(installFolder()));
    EXPECT_FALSE(locations().hubSnapshot(entryAt("main")));
    EXPECT_EQ(locations().locate(entry)->origin, packs::PackPlace::Origin::hubCache);
}

TEST_F(PackLocationsTest, AFolderWithoutTheModelSaysWhatItLacks) {
    files.erase("vocab.json");
    files.erase("model.safetensors");
    const std::string chosen = putModel("mine");
    EXPECT_EQ(packs::PackLocations::missingFiles(chosen),
              (std::vector<std::string>{"vocab.json", "model.safetensors or pytorch_model.bin"}));
    EXPECT_FALSE(withChosenFolder(chosen).locate(entry));
    home.write("mine/pytorch_model.bin", "weights");
    home.write("mine/vocab.json", "{}");
    EXPECT_TRUE(packs::PackLocations::missingFiles(chosen).empty());
}

TEST_F(PackLocationsTest, AnInstalledPackCountsOnlyWhileItsManifestHoldsTrue) {
    serveAll();
    downloader(entry).download();
    ASSERT_EQ(state(locations()).status, LanguageStatus::installed);
    const std::string manifest = home.read("data/tervala/models/ko-en/test-org--tiny-marian/" +
                                           std::string(packs::PackManifest::fileName));
    const std::string pack = "data/tervala/models/ko-en/test-org--tiny-marian/";

    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"a damaged manifest", [&] { home.write(pack + "manifest.json", manifest.substr(0, 99)); }},
        {"no manifest", [&] { std::filesystem::remove(home.path + "/" + pack + "manifest.json"); }},
        {"a shortened file", [&] { home.write(pack + "model.safetensors", "short"); }},
        {"a missing file", [&] { std::filesystem::remove(home.path + "/" + pack + "vocab.json"); }},
        {"another revision",
         [&] {
             const std::string revision = R"("revision": ")" + std::string(commit);
             std::string other = manifest;
             other.replace(other.find(revision), revision.size(), R"("revision": "main)");
             home.write(pack + "manifest.json", other);
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        damage.apply();
        const packs::PackState found = state(locations());
        EXPECT_EQ(found.status, LanguageStatus::supported);
        EXPECT_FALSE(found.place);
        ASSERT_TRUE(found.entry);
        EXPECT_EQ(found.entry->repository, entry.repository);
        for (const auto& [name, body] : files) {
            home.write(pack + name, body);
        }
        home.write(pack + "manifest.json", manifest);
    }
    EXPECT_EQ(state(locations()).place->folder, installFolder());
}

TEST_F(PackLocationsTest, APairWithoutAnEntryIsUnsupported) {
    const packs::PackState found =
        packs::PackState::of(packs::PackCatalogue({entry}), locations(), "ja", "en");
    EXPECT_EQ(found.status, LanguageStatus::unsupported);
    EXPECT_FALSE(found.entry);
    EXPECT_EQ(packs::PackState::of(packs::PackCatalogue::standard(), locations(), "ko", "en")
                  .entry->repository,
              "Helsinki-NLP/opus-mt-ko-en");
}

TEST_F(PackLocationsTest, RemovingTakesOnlyTheProgramsOwnPackAndItsUnfinishedDownload) {
    serveAll();
    downloader(entry).download();
    putHubSnapshot();
    home.write("data/tervala/models/ko-en/.test-org--tiny-marian.download/model.safetensors", "x");

    EXPECT_TRUE(locations().removeInstalled(entry));
    EXPECT_FALSE(exists(installFolder()));
    EXPECT_FALSE(exists(temporaryFolder()));
    EXPECT_EQ(locations().locate(entry)->origin, packs::PackPlace::Origin::hubCache);
    EXPECT_FALSE(locations().removeInstalled(entry));
}

TEST_F(PackLocationsTest, RemovingTakesTheProgramsFilesByNameAndNeverGoesThroughALink) {
    serveAll();
    downloader(entry).download();
    const std::string pack = "data/tervala/models/ko-en/test-org--tiny-marian/";
    home.write(pack + "model.tervala-int8", "converted weights");
    home.write(pack + "model.tervala-fp32", "converted weights");
    home.write(pack + "notes.txt", "the user's own");
    home.write("outside/config.json", "the user's own");
    std::filesystem::remove(installFolder() + "/config.json");
    std::filesystem::create_symlink(home.path + "/outside/config.json",
                                    installFolder() + "/config.json");

    EXPECT_TRUE(locations().removeInstalled(entry));
    EXPECT_EQ(home.read("outside/config.json"), "the user's own");
    EXPECT_EQ(home.read(pack + "notes.txt"), "the user's own");
    EXPECT_EQ(std::vector(std::filesystem::directory_iterator(installFolder()), {}).size(), 1U);
    EXPECT_FALSE(locations().locate(entry));
}

TEST_F(PackLocationsTest, APackFolderThatIsALinkIsNeitherInstalledNorRemovedThrough) {
    TinyPack::install(packs::PackLocations({.dataHome = home.path + "/other"}));
    const std::string other = home.path + "/other/tervala/models/ko-en/test-org--tiny-marian";
    std::filesystem::create_directories(std::filesystem::path(installFolder()).parent_path());
    std::filesystem::create_symlink(other, installFolder());
    EXPECT_FALSE(locations().locate(entry)) << "a link is not the program's own pack";

    EXPECT_THROW(locations().removeInstalled(entry), std::runtime_error);
    EXPECT_TRUE(exists(other + "/manifest.json"));
    EXPECT_TRUE(exists(other + "/config.json"));
}

TEST_F(PackLocationsTest, TheEnvironmentNamesTheFoldersAsTheXdgAndHubConventionsSay) {
    const ScopedVariable homeVariable("HOME", "/home/u");
    const ScopedVariable dataHome("XDG_DATA_HOME", std::nullopt);
    const ScopedVariable dataDirs("XDG_DATA_DIRS", "/opt/share/:relative:/usr/share");
    const ScopedVariable cacheHome("XDG_CACHE_HOME", "/cache");
    const ScopedVariable hfHome("HF_HOME", std::nullopt);
    const ScopedVariable hubCache("HF_HUB_CACHE", std::nullopt);
    packs::PackLocations found = packs::PackLocations::fromEnvironment("/models/mine");
    EXPECT_EQ(found.roots().dataHome, "/home/u/.local/share");
    EXPECT_EQ(found.roots().dataDirs, (std::vector<std::string>{"/opt/share", "/usr/share"}));
    EXPECT_EQ(found.roots().hubCache, "/cache/huggingface/hub");
    EXPECT_EQ(found.roots().chosenFolder, "/models/mine");
    EXPECT_EQ(found.installFolder(packs::PackCatalogue::standard().entries().front()),
              "/home/u/.local/share/tervala/models/ko-en/Helsinki-NLP--opus-mt-ko-en");

    const ScopedVariable noDataDirs("XDG_DATA_DIRS", std::nullopt);
    const ScopedVariable hfHomeSet("HF_HOME", "/hf");
    EXPECT_EQ(packs::PackLocations::fromEnvironment({}).roots().hubCache, "/hf/hub");
    EXPECT_EQ(packs::PackLocations::fromEnvironment({}).roots().dataDirs,
              (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    const ScopedVariable hubCacheSet("HF_HUB_CACHE", "/hub-cache");
    EXPECT_EQ(packs::PackLocations::fromEnvironment({}).roots().hubCache, "/hub-cache");
}

}  // namespace
}  // namespace tervala::testing
