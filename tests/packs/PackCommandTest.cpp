/*
 * Runs the pack subcommand inside the test process against a loopback server and a catalogue of
 * one entry, and checks the exit code and the text of both output streams. A run builds its own
 * parser and streams, so what one run leaves for the next within a test is the state of the
 * folders on disk. Unless a test passes --model-dir, the command finds its folders and the hub
 * address through environment variables that point into the scene's home folder and at its server.
 * A test can therefore prepare or move a pack with the scene's helpers and see what the command
 * makes of it.
 */
#include "tools/PackCommand.h"

#include <sstream>

#include "packs/PackScene.h"
#include "packs/ScopedVariable.h"

namespace tervala::testing {
namespace {

class PackCommandTest : public PackScene {
protected:
    struct Run {
        int exitCode = 0;
        std::string out;
        std::string err;
    };

    // Runs `tervala pack ARGS` with the scene's catalogue.
    Run run(std::vector<std::string> arguments, bool terminal = false) {
        CLI::App app;
        int exitCode = 0;
        std::ostringstream out;
        std::ostringstream err;
        const packs::PackCatalogue catalogue({entry});
        tools::addPackCommand(app, exitCode, catalogue, {out, err, terminal});
        arguments.insert(arguments.begin(), "pack");
        // CLI11 takes a vector of arguments last first, so {"pack", "status"} goes in as
        // {"status", "pack"}. A parse error is thrown, not turned into an exit code, and would
        // fail the test as an exception.
        app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
        return {exitCode, out.str(), err.str()};
    }

    static bool has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // The base class is built before these members, so home and server are ready when the values
    // are formed.
    ScopedVariable dataHome{"XDG_DATA_HOME", home.path + "/data"};
    ScopedVariable dataDirs{"XDG_DATA_DIRS", home.path + "/system"};
    ScopedVariable configHome{"XDG_CONFIG_HOME", home.path + "/config"};
    ScopedVariable hubCache{"HF_HUB_CACHE", home.path + "/hub"};
    ScopedVariable endpoint{"HF_ENDPOINT", server.url()};
};

TEST_F(PackCommandTest, DownloadsFromHfEndpointWithTheSizeFirstThenStatusAndRemoval) {
    serveAll();
    std::uint64_t bytes = 0;
    for (const auto& [name, body] : files) {
        bytes += body.size();
    }
    const std::string size = std::to_string(bytes) + " bytes";
    const Run before = run({"status"});
    EXPECT_EQ(before.exitCode, 0);
    EXPECT_TRUE(has(before.out, "Korean → English: test-org/tiny-marian at revision " +
                                    std::string(commit) + "\n"));
    EXPECT_TRUE(has(before.out, "Licence: Apache-2.0 (https://www.apache.org/licenses/"));
    EXPECT_TRUE(has(before.out, "Installed: no"));
    EXPECT_TRUE(has(before.out, "Folder: " + installFolder() + " (where it goes)"));

    const Run download = run({"download"});
    EXPECT_EQ(download.exitCode, 0) << download.err;
    // Cut at the first newline, so the size must be told before any progress line.
    EXPECT_EQ(download.out.substr(0, download.out.find('\n')),
              "Downloading test-org/tiny-marian (" + size + ") into " + installFolder());
    EXPECT_TRUE(has(download.out, "\nDownloaded 50% ("));
    EXPECT_TRUE(has(download.out, "\nDownloaded 100% (" + size + " of " + size +
                                      ")\nInstalled in " + installFolder() + "\n"));

    const Run after = run({"status"});
    EXPECT_TRUE(has(after.out, "Installed: yes, downloaded by Tervala\nFolder: " + installFolder() +
                                   "\nSize: "))
        << after.out;
    EXPECT_TRUE(has(run({"download"}).out, "already in " + installFolder()));

    EXPECT_EQ(run({"remove"}).out, "Removed " + installFolder() + "\n");
    EXPECT_TRUE(has(run({"status"}).out, "Installed: no"));
    // Nothing is left to remove the second time, which is an error with a reason and not a silent
    // success.
    const Run again = run({"remove"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(has(again.err, "there is no pack downloaded by Tervala"));
}

TEST_F(PackCommandTest, OnATerminalTheProgressIsOneRedrawnBar) {
    serveAll();
    const Run download = run({"download"}, true);
    EXPECT_EQ(download.exitCode, 0);
    // The carriage return takes the cursor back to the start of the line, so that the next bar
    // overwrites this one; a full bar is 30 marks wide.
    EXPECT_TRUE(has(download.out, "\r[" + std::string(30, '#') + "] 100%  "));
    EXPECT_FALSE(has(download.out, "Downloaded "));
}

TEST_F(PackCommandTest, AFailedDownloadSaysWhyOnStandardErrorAndWhetherItCanContinue) {
    serveAll();
    server.fault(resolvePath("model.safetensors"), {.status = 404, .times = -1});
    const Run refused = run({"download"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(has(refused.err, "tervala: the download failed: the server answered HTTP 404"));
    EXPECT_FALSE(has(refused.err, "retry"));

    // This fault spoils one GET, as times is 1 by default. Unlike the 404 above, it leaves 1000
    // bytes to continue from.
    server.fault(resolvePath("model.safetensors"), {.cutAfter = 1000});
    const Run cut = run({"download"});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_TRUE(has(cut.err, "what has arrived is kept"));
    EXPECT_TRUE(has(run({"status"}).out, "Installed: no"));
}

TEST_F(PackCommandTest, APackInTheHubCacheOrAChosenFolderIsUsedWithoutDownloading) {
    serveAll();
    downloader(entry).download();
    const std::string hubFolder =
        home.path + "/hub/models--test-org--tiny-marian/snapshots/" + std::string(commit);
    // The rename needs the parent folders, and it can replace a folder only when that is empty, as
    // hubFolder is here.
    std::filesystem::create_directories(hubFolder);
    std::filesystem::rename(installFolder(), hubFolder);
    // Taken after the setup download, so an equal count later shows that the command sent no
    // request at all.
    const std::size_t requests = server.requests().size();

    const Run download = run({"download"});
    EXPECT_EQ(download.out, "The pack is already in " + hubFolder +
                                " (the Hugging Face cache); there is nothing to download.\n");
    EXPECT_EQ(server.requests().size(), requests);
    const Run remove = run({"remove"});
    EXPECT_EQ(remove.exitCode, 1);
    EXPECT_TRUE(has(remove.err, "(the Hugging Face cache) is not Tervala's to remove"));
    EXPECT_TRUE(exists(hubFolder));

    EXPECT_TRUE(has(run({"status", "--model-dir", hubFolder}).out,
                    "Installed: yes, the model folder you chose\nFolder: " + hubFolder));
    // The home folder has no config.json at its top, so it is turned down and the search goes on
    // to the hub cache; status must report both.
    const Run empty = run({"status", "--model-dir", home.path});
    EXPECT_TRUE(has(empty.out, "Model folder " + home.path + " is not used: it lacks config.json"));
    EXPECT_TRUE(has(empty.out, "Installed: yes, the Hugging Face cache"));
}

}  // namespace
}  // namespace tervala::testing
