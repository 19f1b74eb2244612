#include "platform/wayland/DataControlPasteboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Tervala/desktop/ClipboardSnapshot.h"

namespace tervala::testing {
namespace {

using wayland::DataControlPasteboard;
using wayland::WaylandConnection;

// Another client's shell command, its standard output as bytes.
std::string output(const std::string& command) {
    std::string bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return bytes;
    }
    char chunk[65536];
    std::size_t count = 0;
    while ((count = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        bytes.append(chunk, count);
    }
    pclose(pipe);
    return bytes;
}

// What another client reads for a type.
std::string pasted(const std::string& type) {
    return output("wl-paste --no-newline --type '" + type + "' 2>/dev/null");
}

Data large() {
    Data block(std::size_t{3} * 1024 * 1024);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>((i * 7919) % 251);
    }
    return block;
}

class DataControlPasteboardTest : public ::testing::Test {
protected:
    // Waits for another client's change to reach the pasteboard.
    bool changedFrom(std::int64_t count) {
        for (int tries = 0; tries < 50 && pasteboard_->changeCount() == count; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return pasteboard_->changeCount() != count;
    }

    void SetUp() override {
        if (std::getenv("WAYLAND_DISPLAY") == nullptr) {
            GTEST_SKIP() << "runs on a compositor (tests/wayland/harness.sh)";
        }
        pasteboard_ = DataControlPasteboard::open(WaylandConnection::open());
        ASSERT_NE(pasteboard_, nullptr) << "the compositor offers data control";
    }

    std::unique_ptr<DataControlPasteboard> pasteboard_;
};

// Text, markup, an image's bytes with NULs and a block larger than any pipe's buffer, each served
// to another client as written, the plain text under every name toolkits ask by.
TEST_F(DataControlPasteboardTest, ServesEveryTypeWrittenByteForByte) {
    const Data image{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, '\r'};
    std::vector<PasteboardItem> items{{{Pasteboard::plainTextType, dataOf("안녕 😀 세계")},
                                       {"text/html", dataOf("<b>안녕</b> 😀")},
                                       {"image/png", image},
                                       {"application/x-tervala-large", large()}}};
    ASSERT_TRUE(pasteboard_->writeObjects(std::move(items)));

    EXPECT_EQ(pasted("text/plain;charset=utf-8"), "안녕 😀 세계");
    EXPECT_EQ(pasted("text/plain"), "안녕 😀 세계");
    EXPECT_EQ(pasted("text/html"), "<b>안녕</b> 😀");
    EXPECT_EQ(dataOf(pasted("image/png")), image);
    EXPECT_EQ(dataOf(pasted("application/x-tervala-large")), large());
}

// Another client's contents are saved whole, cleared, and given back byte for byte, also once
// that client has gone.
TEST_F(DataControlPasteboardTest, SavesAnotherClientsContentsAndRestoresThem) {
    const std::int64_t before = pasteboard_->changeCount();
    ASSERT_EQ(std::system("printf '<b>kept</b>' | wl-copy --type text/html"), 0);
    ASSERT_TRUE(changedFrom(before)) << "another client's copy moves the change count";
    // wl-copy offers markup under the names of text too.
    const std::vector<std::string> types = pasteboard_->types(0);
    EXPECT_NE(std::ranges::find(types, "text/html"), types.end());

    std::optional<ClipboardSnapshot> saved = ClipboardSnapshot::take(*pasteboard_);
    ASSERT_TRUE(saved);
    ClipboardSnapshot::putTransient(*pasteboard_, "translation");
    EXPECT_EQ(pasted("text/plain"), "translation");
    // The first owner goes when the clipboard is taken from it.
    std::move(*saved).restore();

    EXPECT_EQ(pasted("text/html"), "<b>kept</b>");
    EXPECT_EQ(pasteboard_->string("text/html"), "<b>kept</b>");
}

// The program's own writes and clears move the count once each, also a clear of a clipboard
// already empty, so that another client's copy afterwards is still seen.
TEST_F(DataControlPasteboardTest, CountsOwnChangesOnceAndOthersAfterThem) {
    const std::int64_t start = pasteboard_->changeCount();
    EXPECT_EQ(pasteboard_->clearContents(), start + 1);
    EXPECT_EQ(pasteboard_->clearContents(), start + 2);
    std::vector<PasteboardItem> items{{{Pasteboard::plainTextType, dataOf("mine")}}};
    ASSERT_TRUE(pasteboard_->writeObjects(std::move(items)));
    EXPECT_EQ(pasteboard_->changeCount(), start + 3);

    ASSERT_EQ(std::system("printf theirs | wl-copy"), 0);
    EXPECT_TRUE(changedFrom(start + 3));
    EXPECT_EQ(pasteboard_->string(Pasteboard::plainTextType), "theirs");
}

// A type the owner does not offer gives nothing, and no wait.
TEST_F(DataControlPasteboardTest, GivesNothingForATypeNotOffered) {
    std::vector<PasteboardItem> items{{{"text/html", dataOf("<i>x</i>")}}};
    ASSERT_TRUE(pasteboard_->writeObjects(std::move(items)));

    EXPECT_EQ(pasteboard_->data(0, "image/png"), std::nullopt);
    EXPECT_EQ(pasteboard_->data(0, Pasteboard::plainTextType), std::nullopt);
    EXPECT_EQ(pasteboard_->itemCount(), 1U);
}

}  // namespace
}  // namespace tervala::testing
