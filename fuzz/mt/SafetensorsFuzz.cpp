// The safetensors reader on any bytes: a ModelError or tensors whose bytes lie inside the input
// and match their shape and type; never a crash or a read outside the file.
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.h"
#include "mt/ModelError.h"
#include "mt/SafetensorsReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span file(reinterpret_cast<const std::byte*>(data), size);
    try {
        for (const auto& [name, tensor] : mt::readSafetensors(file, "model.safetensors")) {
            FUZZ_CHECK(tensor.bytes.data() >= file.data());
            FUZZ_CHECK(tensor.bytes.data() + tensor.bytes.size() <= file.data() + file.size());
            FUZZ_CHECK(static_cast<std::uint64_t>(tensor.elements()) *
                           mt::elementSize(tensor.dtypeName) ==
                       tensor.bytes.size());
            if (tensor.dtype != mt::TensorView::DType::other) {
                FUZZ_CHECK(static_cast<std::int64_t>(tensor.toFloats("model.safetensors").size()) ==
                           tensor.elements());
            }
        }
    } catch (const mt::ModelError&) {
    }
    return 0;
}
