/*
 * Puts PackDownloader through whole, broken and hostile downloads from a loopback server, then
 * looks at the error, the folders on disk and the requests the server logged. A test serves the
 * scene's files, scripts a fault for one path where it needs one, and downloads into a temporary
 * folder that becomes the install folder at the end. A cut, a stall and a cancel must keep the
 * bytes that arrived for the next attempt, while a refusal, a digest mismatch and a full disk must
 * clear the temporary folder. The served files are the reference for what is installed, so a test
 * that changes them has to serve them again.
 */
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stop_token>

#include "packs/PackScene.h"
#include "platform/packs/FolderLock.h"
#include "platform/packs/PackManifest.h"
#include "platform/packs/download/PackDownloadError.h"

namespace tervala::testing {
namespace {

using Kind = packs::PackDownloadError::Kind;

class PackDownloaderTest : public PackScene {
protected:
    // The error a download ends with; fails the test when it succeeds.
    packs::PackDownloadError failure(const packs::PackDownloader& with) {
        // Only PackDownloadError is caught; an exception of another type escapes and fails the
        // test by itself.
        try {
            with.download();
        } catch (const packs::PackDownloadError& error) {
            return error;
        }
        // ADD_FAILURE records the failure and goes on, because the fatal assertions of GoogleTest
        // cannot be used in a function that returns a value. The error returned below only lets
        // the caller finish.
        ADD_FAILURE() << "the download succeeded";
        return {Kind::network, ""};
    }

    void expectInstalledAsServed() {
        const auto place = locations().locate(entry);
        // Stops this helper before the null place is read; the calling test still goes on.
        ASSERT_TRUE(place);
        EXPECT_EQ(place->origin, packs::PackPlace::Origin::installed);
        for (const auto& [name, body] : files) {
            EXPECT_EQ(home.read("data/tervala/models/ko-en/test-org--tiny-marian/" + name), body)
                << name;
        }
        // A leftover temporary folder would mean the files were copied and not moved, or that the
        // clean-up was missed.
        EXPECT_FALSE(exists(temporaryFolder()));
    }
};

TEST_F(PackDownloaderTest, InstallsEveryFileWithTheDigestsItCheckedAndTheProgressToTheEnd) {
    serveAll();
    packs::PackDownloader::Options withProgress = options();
    packs::PackProgress last;
    // Each report overwrites the one before, so after the download last holds the final state. It
    // must be declared before the downloader, which keeps a callback that refers to it.
    withProgress.onProgress = [&](const packs::PackProgress& progress) { last = progress; };
    const packs::PackDownloader downloader(entry, locations(), withProgress);

    // The plan is measured first and handed to download, so the sizes and the commit can be
    // checked before a body is fetched.
    const packs::PackDownloader::Plan plan = downloader.measure();
    std::uint64_t size = 0;
    for (const auto& [name, body] : files) {
        size += body.size();
    }
    EXPECT_EQ(plan.totalSize(), size);
    EXPECT_EQ(plan.commit, commit);
    const packs::PackManifest manifest = downloader.download(plan);

    expectInstalledAsServed();
    EXPECT_EQ(last.done, size);
    EXPECT_EQ(last.total, size);
    // The manifest on disk must equal the returned one, as later lookups have only the disk to go
    // by.
    EXPECT_EQ(packs::PackManifest::read(installFolder()), manifest);
    EXPECT_EQ(manifest.revision, commit);
    EXPECT_EQ(manifest.licence, "Apache-2.0");
    ASSERT_EQ(manifest.files.size(), files.size());
    for (const packs::PackManifest::File& file : manifest.files) {
        EXPECT_EQ(file.sha256, digest(files.at(file.name))) << file.name;
        EXPECT_EQ(file.size, files.at(file.name).size()) << file.name;
    }
}

TEST_F(PackDownloaderTest, AnOptionalFileTheHubLacksIsLeftOut) {
    // Erased before serving, so the hub has no such file and the counts below are those of the
    // smaller set.
    files.erase("generation_config.json");
    serveAll();
    const packs::PackManifest manifest = downloader(entry).download();
    EXPECT_EQ(manifest.files.size(), files.size());
    expectInstalledAsServed();
}

TEST_F(PackDownloaderTest, ACutDownloadContinuesFromWhereItStopped) {
    serveAll();
    const std::string weights = resolvePath("model.safetensors");
    // Spoils the first GET only, so the second attempt gets an honest answer.
    server.fault(weights, {.cutAfter = 30000});

    const packs::PackDownloadError cut = failure(downloader(entry));
    EXPECT_EQ(cut.kind(), Kind::network);
    EXPECT_FALSE(locations().locate(entry));
    EXPECT_EQ(std::filesystem::file_size(temporaryFolder() + "/model.safetensors"), 30000U);

    downloader(entry).download();
    expectInstalledAsServed();
    const auto gets = server.gets(weights);
    ASSERT_EQ(gets.size(), 2U);
    EXPECT_EQ(gets[0].range, "");
    // Offsets in a range count from 0: bytes 0 to 29999 are on disk, so the next one wanted is
    // 30000.
    EXPECT_EQ(gets[1].range, "bytes=30000-");
}

TEST_F(PackDownloaderTest, AServerThatIgnoresTheRangeStartsTheFileOver) {
    serveAll();
    const std::string weights = resolvePath("model.safetensors");
    server.fault(weights, {.cutAfter = 30000});
    failure(downloader(entry));
    // The answer to the range request is now the whole file. Appending it to the 30000 bytes on
    // disk would repeat the start of the file, which the comparison of contents below would show.
    server.fault(weights, {.ignoreRange = true});

    downloader(entry).download();
    expectInstalledAsServed();
    // Shows that the downloader did ask for the rest, so the fresh start was its response to the
    // answer.
    EXPECT_EQ(server.gets(weights).back().range, "bytes=30000-");
}

TEST_F(PackDownloaderTest, AFileUnlikeItsDigestEndsTheDownloadAndLeavesNothing) {
    // The weights' digest comes from the catalogue, a tokenizer's from the hub's redirect, a
    // small file's git object id from its ETag.
    for (const auto& [path, digest] :
         {std::pair{resolvePath("model.safetensors"), "SHA-256"},
          std::pair{"/cdn/" + std::string(commit) + "/source.spm", "SHA-256"},
          std::pair{resolvePath("config.json"), "git object id"}}) {
        SCOPED_TRACE(path);
        serveAll();
        // The changed byte leaves the length as it was, so a check of sizes cannot notice it and
        // the digest has to.
        server.fault(path, {.wrongBytes = true});
        const packs::PackDownloadError error = failure(downloader(entry));
        EXPECT_EQ(error.kind(), Kind::integrity);
        EXPECT_NE(std::string(error.what()).find(digest), std::string::npos) << error.what();
        EXPECT_FALSE(locations().locate(entry));
        EXPECT_FALSE(exists(installFolder()));
        // Unlike after a cut, the bytes are not kept: continuing from wrong content could not lead
        // to a matching digest.
        EXPECT_FALSE(exists(temporaryFolder()));
    }
}

TEST_F(PackDownloaderTest, ARefusedRequestSaysTheStatusAndLeavesNothing) {
    for (const int status : {404, 403}) {
        SCOPED_TRACE(status);
        serveAll();
        // A file the pack requires ends the download when it is absent, where a missing
        // generation_config.json is merely left out. The fault lasts for every GET, so a repeated
        // request would be refused too.
        server.fault(resolvePath("vocab.json"), {.status = status, .times = -1});
        const packs::PackDownloadError error = failure(downloader(entry));
        EXPECT_EQ(error.kind(), Kind::refused);
        EXPECT_EQ(error.status(), status);
        EXPECT_NE(std::string(error.what()).find("HTTP " + std::to_string(status)),
                  std::string::npos)
            << error.what();
        EXPECT_FALSE(exists(temporaryFolder()));
        EXPECT_FALSE(locations().locate(entry));
    }
}

TEST_F(PackDownloaderTest, AStalledServerEndsWithATimeoutAndTheBytesSoFarAreKept) {
    serveAll();
    // The connection stays open after 5000 bytes, so no end of stream is seen and the downloader's
    // own time limit has to end the wait.
    server.fault(resolvePath("model.safetensors"), {.stallAfter = 5000});
    const packs::PackDownloadError error = failure(downloader(entry));
    EXPECT_EQ(error.kind(), Kind::timedOut);
    EXPECT_NE(std::string(error.what()).find("sent nothing for 1 second"), std::string::npos)
        << error.what();
    EXPECT_EQ(std::filesystem::file_size(temporaryFolder() + "/model.safetensors"), 5000U);
    EXPECT_FALSE(locations().locate(entry));
}

TEST_F(PackDownloaderTest, CancellingKeepsWhatArrivedForTheNextAttempt) {
    serveAll();
    std::stop_source stop;
    packs::PackDownloader::Options cancelled = options();
    cancelled.stop = stop.get_token();
    cancelled.onProgress = [&](const packs::PackProgress& progress) {
        if (progress.file == "model.safetensors") {
            // Asks for the stop from inside the download, at the first report that names the
            // weights, so the earlier files are past and this one is under way.
            stop.request_stop();
        }
    };
    const packs::PackDownloadError error =
        failure(packs::PackDownloader(entry, locations(), cancelled));
    EXPECT_EQ(error.kind(), Kind::cancelled);
    // Only the presence of the file is checked, since how much of it had arrived when the stop
    // took effect is not fixed.
    EXPECT_TRUE(exists(temporaryFolder() + "/model.safetensors"));
    EXPECT_FALSE(locations().locate(entry));

    downloader(entry).download();
    expectInstalledAsServed();
}

TEST_F(PackDownloaderTest, AFullDiskIsAClearErrorThatFreesTheSpace) {
    serveAll();
    // A file-size limit fails writes the way a full disk does, also for root.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Starts from the current limits so that the hard limit stays as it is; a process without
    // privileges can then raise its soft limit back to the old value.
    rlimit small = previous;
    // The limit holds for each file by itself, so files under 30000 bytes are still written and
    // the larger weights fail. A write past it would raise SIGXFSZ, which ends the process by
    // default; with the signal ignored, the write returns an error instead.
    small.rlim_cur = 30000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const packs::PackDownloadError error = failure(downloader(entry));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // Limit and signal are put back before the checks, so these and the rest of the process run
    // under normal conditions.
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_EQ(error.kind(), Kind::disk);
    EXPECT_NE(std::string(error.what()).find("cannot write " + temporaryFolder()),
              std::string::npos)
        << error.what();
    EXPECT_FALSE(exists(temporaryFolder()));
    EXPECT_FALSE(locations().locate(entry));
}

TEST_F(PackDownloaderTest, ThePreviousPackStaysInPlaceUntilItsSuccessorIsComplete) {
    serveAll();
    downloader(entry).download();
    const auto previous = packs::PackManifest::read(installFolder());

    const std::string next = "89abcdef0123456789abcdef0123456789abcdef";
    const packs::PackEntry successor = entryAt(next);
    // Makes the successor's config.json one byte longer, so that the two packs can be told apart
    // by content and not just by revision.
    files["config.json"] += "\n";
    serveAll(next);
    server.fault(resolvePath("model.safetensors", next), {.cutAfter = 1000});
    failure(downloader(successor));
    EXPECT_EQ(packs::PackManifest::read(installFolder()), previous);
    EXPECT_EQ(locations().locate(entry)->folder, installFolder());
    // The folder is the same for both revisions, so a lookup has to compare the revision and not
    // stop at finding a pack there.
    EXPECT_FALSE(locations().locate(successor));

    downloader(successor).download();
    EXPECT_EQ(packs::PackManifest::read(installFolder())->revision, next);
    EXPECT_EQ(home.read("data/tervala/models/ko-en/test-org--tiny-marian/config.json"),
              files["config.json"]);
    // The successor took over the shared folder, so the old revision can no longer be found.
    EXPECT_FALSE(locations().locate(entry));
    EXPECT_FALSE(exists(temporaryFolder()));
}

TEST_F(PackDownloaderTest, ADownloadFinishedButNotMovedIntoPlaceIsInstalledWithoutFetching) {
    serveAll();
    downloader(entry).download();
    // As a program stopped between writing the manifest and the rename leaves it.
    std::filesystem::rename(installFolder(), temporaryFolder());
    // A complete pack under the temporary name does not count as installed; only the move into
    // place makes it so.
    EXPECT_FALSE(locations().locate(entry));
    const std::size_t before = server.gets(resolvePath("model.safetensors")).size();

    downloader(entry).download();
    expectInstalledAsServed();
    // An equal count means the weights were taken from the temporary folder and not fetched a
    // second time.
    EXPECT_EQ(server.gets(resolvePath("model.safetensors")).size(), before);
}

TEST_F(PackDownloaderTest, OneDownloadOfAPackRunsAtATime) {
    serveAll();
    server.fault(resolvePath("model.safetensors"), {.cutAfter = 1000});
    // Leaves 1000 bytes in the temporary folder, so the block below can tell whether the refused
    // attempt touched them.
    failure(downloader(entry));
    {
        // Stands in for another download in progress. The lock is held until the end of this
        // block, after which the same download must succeed.
        const auto held = packs::FolderLock::tryLock(locations().lockFile(entry));
        ASSERT_TRUE(held);
        // A held lock is reported at once as busy; waiting for it would hang here, as this same
        // thread holds it.
        const packs::PackDownloadError busy = failure(downloader(entry));
        EXPECT_EQ(busy.kind(), Kind::busy);
        // Removal needs the same lock, or it could delete a pack while a download is working on
        // it.
        EXPECT_THROW(locations().removeInstalled(entry), std::runtime_error);
        // The other download's files are left to it.
        EXPECT_EQ(std::filesystem::file_size(temporaryFolder() + "/model.safetensors"), 1000U);
    }
    downloader(entry).download();
    expectInstalledAsServed();
}

TEST_F(PackDownloaderTest, LinksInTheDownloadFolderAreReplacedNeverFollowed) {
    serveAll();
    home.write("outside/weights", "the user's own");
    const std::string outside = home.path + "/outside/";
    // A dangling link would create a file outside; a live one would get the rest appended.
    const std::pair<const char*, std::string> links[] = {
        {"config.json", outside + "created"},
        {"manifest.json", outside + "created-too"},
        {"model.safetensors", outside + "weights"},
    };
    // The links are laid where an interrupted download would have left its files. The one for the
    // weights leads to 14 bytes, which could pass for the start of a file to be continued.
    std::filesystem::create_directories(temporaryFolder());
    for (const auto& [name, target] : links) {
        std::filesystem::create_symlink(target, temporaryFolder() + "/" + name);
    }

    downloader(entry).download();
    expectInstalledAsServed();
    EXPECT_EQ(home.read("outside/weights"), "the user's own");
    EXPECT_FALSE(exists(outside + "created"));
    EXPECT_FALSE(exists(outside + "created-too"));
    for (const auto& [name, body] : files) {
        // is_symlink looks at the entry itself and does not follow it, so a link to a file with
        // the right content would still fail here.
        EXPECT_FALSE(std::filesystem::is_symlink(installFolder() + "/" + name)) << name;
    }
}

TEST_F(PackDownloaderTest, APackDownloadOrLockThatIsALinkIsRefusedAndItsTargetLeftAlone) {
    for (const std::string& place :
         {temporaryFolder(), installFolder(), locations().lockFile(entry)}) {
        SCOPED_TRACE(place);
        serveAll();
        TempFolder outside;
        // In the first round nothing has been downloaded yet, so the parent folder may not exist.
        std::filesystem::create_directories(std::filesystem::path(place).parent_path());
        // Clears what an earlier round may have left under this name, such as a lock file, as
        // create_symlink fails on an existing entry.
        std::filesystem::remove(place);
        std::filesystem::create_symlink(outside.path, place);

        const packs::PackDownloadError error = failure(downloader(entry));
        EXPECT_EQ(error.kind(), Kind::disk);
        EXPECT_NE(std::string(error.what()).find("link"), std::string::npos) << error.what();
        // Nothing may have been written through the link, not even a lock or a partial file.
        EXPECT_TRUE(std::filesystem::is_empty(outside.path));
        EXPECT_FALSE(locations().locate(entry));
        // Removes the link and not the folder it leads to, so the next round meets only its own
        // link.
        std::filesystem::remove(place);
    }
}

TEST_F(PackDownloaderTest, ABodyLongerThanAnnouncedIsCutOffAtTheExpectedSize) {
    serveAll();
    // 4 << 20 is 4194304 bytes beyond the file, sent without a length, so the downloader has to
    // count what arrives and stop by itself.
    server.fault(resolvePath("config.json"), {.extraBytes = 4 << 20});
    const packs::PackDownloadError error = failure(downloader(entry));
    EXPECT_EQ(error.kind(), Kind::integrity);
    EXPECT_NE(std::string(error.what())
                  .find("more of config.json than the " +
                        std::to_string(files.at("config.json").size()) + " bytes announced"),
              std::string::npos)
        << error.what();
    EXPECT_FALSE(exists(temporaryFolder()));
    EXPECT_FALSE(locations().locate(entry));
}

TEST_F(PackDownloaderTest, APackIsInstalledOnlyWhenTheEngineLoadsIt) {
    // No length and no digest anywhere, so only the engine can tell the file was cut.
    serveAll();
    server.serve(resolvePath("config.json"), files.at("config.json"), {{"X-Repo-Commit", commit}});
    // Without a length, the closing of the connection is the normal end of a body, so 100 bytes
    // look like a whole file. The fault covers every GET, so asking again gives no better answer.
    server.fault(resolvePath("config.json"), {.cutAfter = 100, .noLength = true, .times = -1});
    const packs::PackDownloadError cut = failure(downloader(entry));
    EXPECT_EQ(cut.kind(), Kind::integrity);
    EXPECT_NE(std::string(cut.what()).find("cannot be used: config.json: "), std::string::npos)
        << cut.what();
    EXPECT_FALSE(locations().locate(entry));
    EXPECT_FALSE(exists(installFolder()));

    // Every file whole, but the weights lack a tensor the model needs.
    const std::string weights = files.at("model.safetensors");
    const std::string tensor = "model.decoder.layers.1.fc2.bias";
    // The replacement has the same 31 characters' length, so the sizes and offsets inside the file
    // still hold and the only thing wrong is the missing name.
    files["model.safetensors"].replace(weights.find(tensor), tensor.size(),
                                       std::string(tensor.size(), 'x'));
    // The catalogue entry carries the weights' digest, so it is built anew from the changed files;
    // with the old one the digest check would end the download before the engine saw the file.
    entry = entryAt(commit);
    serveAll();
    // A count of 0 spoils no GET, which switches off the endless cut set above.
    server.fault(resolvePath("config.json"), {.times = 0});
    const packs::PackDownloadError incomplete = failure(downloader(entry));
    EXPECT_EQ(incomplete.kind(), Kind::integrity);
    EXPECT_NE(std::string(incomplete.what()).find("model.safetensors: "), std::string::npos)
        << incomplete.what();
    EXPECT_FALSE(locations().locate(entry));
}

TEST_F(PackDownloaderTest, AServerThatTricklesIsCutOffBelowTheMinimumSpeed) {
    serveAll();
    // One byte every 50 milliseconds is about 20 bytes a second. The pauses are far shorter than
    // the one-second silence limit, so only the minimum speed can end this download.
    server.fault(resolvePath("model.safetensors"), {.tricklePause = std::chrono::milliseconds(50)});
    packs::PackDownloader::Options slow = options();
    // Over the window of 1 second some 20 bytes arrive where 1000 are needed.
    slow.minimumSpeed = 1000;
    slow.speedWindow = std::chrono::seconds(1);
    const packs::PackDownloadError error = failure(packs::PackDownloader(entry, locations(), slow));
    EXPECT_EQ(error.kind(), Kind::timedOut);
    EXPECT_NE(std::string(error.what()).find("fewer than 1000 bytes a second over 1 second"),
              std::string::npos)
        << error.what();
    EXPECT_FALSE(locations().locate(entry));
}

TEST_F(PackDownloaderTest, AnImpossibleSizeFromTheHubIsAnErrorInWords) {
    serveAll();
    const std::string stored = "/cdn/" + std::string(commit) + "/source.spm";
    // 25 nines do not fit in 64 bits, whose largest value has 20 digits, so the number must be
    // rejected and not wrapped or cut to a size that looks possible.
    server.redirect(resolvePath("source.spm"), stored,
                    {{"X-Repo-Commit", commit}, {"X-Linked-Size", std::string(25, '9')}});
    // Takes away the Content-Length of the stored file, so it cannot supply a usable size in place
    // of the header.
    server.fault(stored, {.noLength = true, .times = -1});
    const packs::PackDownloadError error = failure(downloader(entry));
    EXPECT_EQ(error.kind(), Kind::integrity);
    EXPECT_NE(std::string(error.what()).find("source.spm a size of \"9999"), std::string::npos)
        << error.what();
}

TEST_F(PackDownloaderTest, TheHubAddressComesFromHfEndpoint) {
    // Each test runs in a process of its own; the variable is put back all the same.
    const std::string endpoint = server.url() + "/";
    ::setenv("HF_ENDPOINT", endpoint.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
    // The result is a string of its own, so it can be checked after the variable is gone.
    const std::string chosen = packs::PackDownloader::environmentEndpoint();
    ::unsetenv("HF_ENDPOINT");  // NOLINT(concurrency-mt-unsafe)
    // The variable was set with a slash at the end and comes back without it, so that joining a
    // path does not double the slash.
    EXPECT_EQ(chosen, server.url());
    EXPECT_EQ(packs::PackDownloader::environmentEndpoint(), "https://huggingface.co");
}

}  // namespace
}  // namespace tervala::testing
