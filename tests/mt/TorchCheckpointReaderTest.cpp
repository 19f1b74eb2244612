/*
 * Checks that WeightFile reads PyTorch checkpoints in both the zip and the legacy layout and
 * refuses damaged ones. The fixture checkpoints are held against the safetensors copy of the same
 * model; further files are put together from pickle opcodes, written to a temporary folder and
 * opened by path like the fixtures. A full legacy file is the shared prefix, the state dict
 * pickle, the key list pickle and then the storages, in that order.
 */
#include <gtest/gtest.h>

#include "MtTestFiles.h"
#include "mt/MappedFile.h"
#include "mt/ModelError.h"
#include "mt/WeightFile.h"
#include "mt/ZipArchive.h"
#include "testing/CaseName.h"

namespace mt {
namespace {

using testing::TempFolder;
using namespace std::string_literals;

// Three whole pickles in a row, each opening with protocol 2 and closing with STOP (0x2e). The
// lengths 15, 6 and 4 must be changed along with the bytes.
const std::string legacyPrefix =
    std::string("\x80\x02\x8a\x0a\x6c\xfc\x9c\x46\xf9\x20\x6a\xa8\x50\x19\x2e", 15) +
    std::string("\x80\x02\x4d\xe9\x03\x2e", 6) +  // protocol 1001
    std::string("\x80\x02\x7d\x2e", 4);           // system information: {}

// A pickle that would call os.system("echo") if anything ran it.
const std::string hostilePickle =
    "\x80\x02"
    "cos\nsystem\nX\x04\0\0\0echo\x85R."s;

// Copies the bytes into a new string, because the mapped file and the archive end with this
// function. Without such an entry the result is empty.
std::string fixtureDataPickle() {
    const MappedFile file = MappedFile::open(testing::dataDir() / "tiny" / "pytorch_model.bin");
    const ZipArchive archive(file.bytes(), "pytorch_model.bin");
    for (const auto& [name, data] : archive.entries()) {
        if (name.ends_with("/data.pkl")) {
            return {reinterpret_cast<const char*>(data.data()), data.size()};
        }
    }
    return {};
}

// The comparison goes one way: each safetensors tensor must be in the checkpoint with the same
// floats, while further names in the checkpoint pass unnoticed.
TEST(TorchCheckpointReaderTest, BothLayoutsGiveTheSafetensorsTensors) {
    const WeightFile safetensors =
        WeightFile::openFile(testing::dataDir() / "tiny" / "model.safetensors");
    for (const char* path : {"tiny/pytorch_model.bin", "tiny-legacy-bin/pytorch_model.bin"}) {
        SCOPED_TRACE(path);
        const WeightFile checkpoint = WeightFile::openFile(testing::dataDir() / path);
        for (const auto& [name, tensor] : safetensors.tensors()) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(checkpoint.contains(name));
            EXPECT_EQ(checkpoint.floats({name}, tensor.shape),
                      safetensors.floats({name}, tensor.shape));
        }
    }
}

TEST(TorchCheckpointReaderTest, TiedTensorsAreViewsOfOneStorage) {
    for (const char* path : {"tiny/pytorch_model.bin", "tiny-legacy-bin/pytorch_model.bin"}) {
        SCOPED_TRACE(path);
        const WeightFile checkpoint = WeightFile::openFile(testing::dataDir() / path);
        ASSERT_TRUE(checkpoint.contains("model.shared.weight"));
        ASSERT_TRUE(checkpoint.contains("lm_head.weight"));
        // Addresses are compared, not values: two equal copies would pass a value check without
        // sharing anything.
        EXPECT_EQ(checkpoint.tensors().at("model.shared.weight").bytes.data(),
                  checkpoint.tensors().at("lm_head.weight").bytes.data());
    }
}

std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A legacy checkpoint of small tensors, each in a storage of its own.
std::string legacyWithStorages(std::size_t count) {
    // PROTO 2, an empty dict and a MARK; the names and tensors pushed after it are stored by the
    // closing "u." (SETITEMS, STOP). The key list works alike, with an empty list and "e."
    // (APPENDS, STOP).
    std::string pickle = "\x80\x02}(";
    std::string keys = "\x80\x02](";
    std::string storages;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = std::to_string(i);
        const auto text = [](const std::string& value) {
            std::string out = "X";
            testing::appendLittle<uint32_t>(out, static_cast<uint32_t>(value.size()));
            return out + value;
        };
        // The globals are spelled out once and then taken from the memo.
        const bool first = i == 0;
        pickle += text("t" + key);
        // The s suffix keeps the zero byte of memo index 0; a plain literal would end there.
        pickle += first ? "ctorch._utils\n_rebuild_tensor_v2\nq\x00"s : "h\x00"s;
        // Two MARKs: the inner one closes with t into the storage id ("storage", type, key, "cpu",
        // 16 elements), which Q hands over as a persistent id; the outer one gathers the arguments
        // of the rebuild call.
        pickle += "((" + text("storage") + (first ? "ctorch\nFloatStorage\nq\x01"s : "h\x01"s) +
                  text(key) + text("cpu") + "K\x10tQ";
        pickle += "K\x00K\x10\x85K\x01\x85\x89"s;
        pickle += first ? "ccollections\nOrderedDict\nq\x02"s : "h\x02"s;
        pickle += ")RtR";
        keys += text(key);
        // The count is in elements, not bytes, and must match the 16 in the storage id: 64 bytes
        // of floats follow.
        testing::appendLittle<uint64_t>(storages, 16);
        for (int element = 0; element < 16; ++element) {
            testing::appendLittle<float>(storages, static_cast<float>(i));
        }
    }
    return legacyPrefix + pickle + "u." + keys + "e." + storages;
}

TEST(TorchCheckpointReaderTest, ManyStoragesAreMatchedToTheirKeysInLinearTime) {
    const TempFolder dir;
    const auto path = std::filesystem::path(dir.path) / "pytorch_model.bin";
    // With 200,000 storages, a scan of the key list for each one would take about 20 billion
    // comparisons. The last tensor is the one checked below, and 199999 is exact in a float.
    testing::writeBytes(path, legacyWithStorages(200'000));
    const WeightFile checkpoint = WeightFile::openFile(path);
    ASSERT_EQ(checkpoint.tensors().size(), 200'000U);
    EXPECT_EQ(checkpoint.floats({"t199999"}, {16}), std::vector<float>(16, 199999.0F));
}

struct DamagedCase {
    const char* name;
    std::string file;
    Error::Kind kind;
    const char* reason;
};

std::vector<DamagedCase> damagedCheckpoints() {
    const std::string zip = testing::readBytes(testing::dataDir() / "tiny" / "pytorch_model.bin");
    const std::string legacy =
        testing::readBytes(testing::dataDir() / "tiny-legacy-bin" / "pytorch_model.bin");
    std::string compressed = zip;
    // Offset 10 of a central directory header holds the compression method. Only the first entry's
    // header is changed; its data stays stored.
    compressed[compressed.find("PK\x01\x02") + 10] = 8;  // deflate
    const auto pickleZip = [](const std::string& pickle) {
        return testing::storedZip({{"archive/data.pkl", pickle}});
    };
    const Error::Kind damagedFile = Error::Kind::damagedFile;
    const Error::Kind unsupportedFile = Error::Kind::unsupportedFile;
    // An empty reason matches any message, for cuts whose first visible fault depends on where
    // they fall. The 22 bytes cut off are a whole end-of-directory record without a comment.
    // StorageTypeCalled joins two strings because \x02 followed directly by c would be read as one
    // longer hex escape.
    return {
        {"NeitherFormat", "hello", damagedFile, "neither"},
        {"ZipCutInHalf", zip.substr(0, zip.size() / 2), damagedFile, ""},
        {"ZipWithoutItsDirectoryEnd", zip.substr(0, zip.size() - 22), damagedFile,
         "end-of-directory"},
        {"CompressedEntry", compressed, unsupportedFile, "compressed"},
        {"ZipWithoutDataPkl", testing::storedZip({{"archive/version", "3"}}), damagedFile,
         "data.pkl"},
        {"StoragesMissing", pickleZip(fixtureDataPickle()), damagedFile,
         "missing from the archive"},
        {"LegacyCutShort", legacy.substr(0, legacy.size() - 100), damagedFile, "past the end"},
        {"LegacyWithItsKeyListCut", legacy.substr(0, legacy.size() / 2), damagedFile, ""},
        {"HostileGlobalInZip", pickleZip(hostilePickle), unsupportedFile, "global os system"},
        {"HostileGlobalInLegacy", legacyPrefix + hostilePickle, unsupportedFile,
         "global os system"},
        {"UnknownOpcode", pickleZip("\x80\x02G"), damagedFile, "opcode 0x47"},
        {"PickleWithoutStop", pickleZip("\x80\x02}"), damagedFile, "cut short"},
        {"MemoNeverStored", pickleZip("\x80\x02h\x05."), damagedFile, "memo entry 5"},
        {"SetitemsOnAList", pickleZip("\x80\x02](K\x01K\x02u."), damagedFile, "SETITEM"},
        {"TwoValuesLeft", pickleZip("\x80\x02NN."), damagedFile, "exactly one value"},
        {"StateDictNotADict", pickleZip("\x80\x02]."), damagedFile, "a state dict"},
        {"StorageTypeCalled", pickleZip(std::string("\x80\x02") + "ctorch\nFloatStorage\n)R."),
         damagedFile, "cannot be called"},
        {"PersistentIdNotAStorage", pickleZip("\x80\x02NQ."), damagedFile, "storage id"},
        // Two bytes each that would cost the reader many times that to hold.
        {"MillionsOfMemoGets", legacyPrefix + "\x80\x02]q\x00("s + repeated("h\0"s, 4 << 20) + "e.",
         damagedFile, "more values than a file of its size"},
        {"AMegabyteOfEmptyLists", pickleZip("\x80\x02(" + std::string(1 << 20, ']') + "t."),
         damagedFile, "more values than a file of its size"},
    };
}

// The leading :: is needed: inside mt, plain testing finds mt::testing, not GoogleTest.
class DamagedCheckpointTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedCheckpointTest, IsRefusedNamingTheFault) {
    const DamagedCase& damagedCase = GetParam();
    const TempFolder dir;
    const auto path = std::filesystem::path(dir.path) / "pytorch_model.bin";
    testing::writeBytes(path, damagedCase.file);
    try {
        WeightFile::openFile(path);
        ADD_FAILURE() << "accepted";
    } catch (const ModelError& error) {
        EXPECT_EQ(error.error().kind, damagedCase.kind) << error.what();
        EXPECT_EQ(error.error().file, "pytorch_model.bin");
        EXPECT_NE(error.error().reason.find(damagedCase.reason), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(, DamagedCheckpointTest, ::testing::ValuesIn(damagedCheckpoints()),
                         tervala::testing::CaseName());

}  // namespace
}  // namespace mt
