#include <gtest/gtest.h>

#include <functional>

#include "MtTestFiles.h"
#include "mt/Half.h"
#include "mt/ModelError.h"
#include "mt/WeightFile.h"
#include "testing/CaseName.h"

namespace mt {
namespace {

using testing::FakeTensor;
using testing::TempFolder;

std::vector<FakeTensor> goodTensors() {
    return {{"model.shared.weight", "F32", {2, 3}, testing::floatBytes({1, 2, 3, 4, 5, 6})},
            {"final_logits_bias", "F32", {1, 2}, testing::floatBytes({0.5F, -0.5F})}};
}

WeightFile openBytes(const TempFolder& dir, const std::string& bytes) {
    const auto path = std::filesystem::path(dir.path) / "model.safetensors";
    testing::writeBytes(path, bytes);
    return WeightFile::openFile(path);
}

struct DamagedCase {
    const char* name;
    std::function<std::string()> file;
    const char* reason;
};

std::vector<DamagedCase> damagedSafetensors() {
    const auto withHeader = [](const std::function<void(nlohmann::json&)>& edit) {
        return [edit] {
            nlohmann::json header = testing::safetensorsHeader(goodTensors());
            edit(header);
            return testing::safetensorsFile(header, goodTensors());
        };
    };
    const auto good = [] {
        return testing::safetensorsFile(testing::safetensorsHeader(goodTensors()), goodTensors());
    };
    return {
        {"ShorterThanTheLengthField", [] { return std::string("\x10\0\0", 3); }, "8-byte"},
        {"HeaderLengthPastTheEnd",
         [good] {
             std::string file = good();
             file[5] = '\x01';
             return file;
         },
         "runs past the end"},
        {"TruncatedData", [good] { return good().substr(0, good().size() - 3); }, "outside"},
        {"HeaderNotJson",
         [] {
             std::string file;
             testing::appendLittle<uint64_t>(file, 5);
             return file + "{nope";
         },
         "not a JSON object"},
        {"OffsetsOutOfRange", withHeader([](auto& h) {
             h["final_logits_bias"]["data_offsets"] = {24, 4000};
         }),
         "outside"},
        {"OffsetsReversed", withHeader([](auto& h) {
             h["final_logits_bias"]["data_offsets"] = {32, 24};
         }),
         "outside"},
        {"OverlappingTensors", withHeader([](auto& h) {
             h["final_logits_bias"]["data_offsets"] = {16, 24};
         }),
         "overlap"},
        {"ShapeTimesDtypeIsNotTheBytes", withHeader([](auto& h) {
             h["model.shared.weight"]["shape"] = {3, 3};
         }),
         "does not match"},
        {"DtypeSizeIsNotTheBytes",
         withHeader([](auto& h) { h["model.shared.weight"]["dtype"] = "F64"; }), "does not match"},
        {"OverflowingShape", withHeader([](auto& h) {
             h["model.shared.weight"]["shape"] = {4294967296, 4294967296, 4};
         }),
         "does not match"},
        {"NegativeSize", withHeader([](auto& h) {
             h["model.shared.weight"]["shape"] = {-2, -3};
         }),
         "shape"},
        {"UnknownDtype", withHeader([](auto& h) { h["model.shared.weight"]["dtype"] = "Q4"; }),
         "unknown dtype"},
        {"MissingOffsets",
         withHeader([](auto& h) { h["model.shared.weight"].erase("data_offsets"); }),
         "data_offsets"},
    };
}

class DamagedSafetensorsTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSafetensorsTest, IsRefusedNamingTheFileAndTheFault) {
    const DamagedCase& damagedCase = GetParam();
    const TempFolder dir;
    try {
        openBytes(dir, damagedCase.file());
        ADD_FAILURE() << "accepted";
    } catch (const ModelError& error) {
        EXPECT_EQ(error.error().kind, Error::Kind::damagedFile);
        EXPECT_EQ(error.error().file, "model.safetensors");
        EXPECT_NE(error.error().reason.find(damagedCase.reason), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(, DamagedSafetensorsTest, ::testing::ValuesIn(damagedSafetensors()),
                         tervala::testing::CaseName());

TEST(SafetensorsReaderTest, ReadsHalfAndBfloat16AsTheirFloatValues) {
    const std::vector<float> values = {1.5F, -2.25F, 0.0F, 65504.0F};
    std::string halves;
    std::string bfloats;
    for (const float value : values) {
        testing::appendLittle<uint16_t>(halves, floatToHalf(value));
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        testing::appendLittle<uint16_t>(bfloats, static_cast<uint16_t>(bits >> 16U));
    }
    const std::vector<FakeTensor> tensors = {{"half", "F16", {4}, halves},
                                             {"brain", "BF16", {2, 2}, bfloats}};
    const TempFolder dir;
    const WeightFile file =
        openBytes(dir, testing::safetensorsFile(testing::safetensorsHeader(tensors), tensors));
    EXPECT_EQ(file.floats({"half"}, {4}), values);
    EXPECT_EQ(file.floats({"brain"}, {2, 2}), (std::vector<float>{1.5F, -2.25F, 0.0F, 65280.0F}));
}

TEST(SafetensorsReaderTest, FindsTiedTensorsUnderAnyAliasAndNamesWhatIsMissing) {
    const TempFolder dir;
    const WeightFile file = openBytes(
        dir, testing::safetensorsFile(testing::safetensorsHeader(goodTensors()), goodTensors()));
    EXPECT_EQ(file.floats({"lm_head.weight", "model.shared.weight"}, {2, 3}),
              (std::vector<float>{1, 2, 3, 4, 5, 6}));
    const auto failure = [&](std::initializer_list<std::string> names,
                             const std::vector<int64_t>& shape) {
        try {
            file.tensor(names, shape);
        } catch (const ModelError& error) {
            return error.error().reason;
        }
        return std::string("accepted");
    };
    EXPECT_EQ(failure({"model.encoder.layers.0.fc1.weight"}, {2}),
              "tensor model.encoder.layers.0.fc1.weight is missing");
    EXPECT_EQ(failure({"model.shared.weight"}, {3, 2}),
              "tensor model.shared.weight has shape [2, 3], expected [3, 2]");
}

TEST(SafetensorsReaderTest, RefusesIntegerTensorsWhereFloatsAreNeeded) {
    const std::vector<FakeTensor> tensors = {{"ids", "I64", {1}, std::string(8, '\0')}};
    const TempFolder dir;
    const WeightFile file =
        openBytes(dir, testing::safetensorsFile(testing::safetensorsHeader(tensors), tensors));
    try {
        file.floats({"ids"}, {1});
        ADD_FAILURE() << "accepted";
    } catch (const ModelError& error) {
        EXPECT_EQ(error.error().kind, Error::Kind::unsupportedFile);
        EXPECT_NE(error.error().reason.find("I64"), std::string::npos);
    }
}

}  // namespace
}  // namespace mt
