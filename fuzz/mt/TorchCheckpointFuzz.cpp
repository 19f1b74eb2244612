// The pytorch_model.bin reader (zip and legacy layouts, and the allow-listed unpickler) on any
// bytes: a ModelError or tensors that lie inside the input; never a crash, a hang, or a call.
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.h"
#include "mt/ModelError.h"
#include "mt/TorchCheckpointReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span file(reinterpret_cast<const std::byte*>(data), size);
    try {
        for (const auto& [name, tensor] : mt::readTorchCheckpoint(file, "pytorch_model.bin")) {
            FUZZ_CHECK(tensor.bytes.empty() || tensor.bytes.data() >= file.data());
            FUZZ_CHECK(tensor.bytes.empty() ||
                       tensor.bytes.data() + tensor.bytes.size() <= file.data() + file.size());
            FUZZ_CHECK(static_cast<std::uint64_t>(tensor.elements()) *
                           mt::elementSize(tensor.dtypeName) ==
                       tensor.bytes.size());
        }
    } catch (const mt::ModelError&) {
    }
    return 0;
}
