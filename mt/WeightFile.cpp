#include "mt/WeightFile.h"

#include "mt/ModelError.h"
#include "mt/SafetensorsReader.h"
#include "mt/TorchCheckpointReader.h"

namespace mt {

namespace {

std::string describe(const std::vector<int64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(shape[i]);
    }
    return text + "]";
}

}  // namespace

WeightFile WeightFile::open(const std::filesystem::path& folder) {
    const std::filesystem::path safetensors = folder / "model.safetensors";
    const std::filesystem::path checkpoint = folder / "pytorch_model.bin";
    if (std::filesystem::exists(safetensors) || !std::filesystem::exists(checkpoint)) {
        return openFile(safetensors);
    }
    return openFile(checkpoint);
}

WeightFile WeightFile::openFile(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    MappedFile file = MappedFile::open(path);
    TensorMap tensors = path.extension() == ".safetensors"
                            ? readSafetensors(file.bytes(), name)
                            : readTorchCheckpoint(file.bytes(), name);
    return {std::move(file), std::move(name), std::move(tensors)};
}

const TensorView& WeightFile::tensor(std::initializer_list<std::string> names,
                                     const std::vector<int64_t>& shape) const {
    for (const std::string& name : names) {
        const auto found = tensors_.find(name);
        if (found == tensors_.end()) {
            continue;
        }
        if (found->second.shape != shape) {
            throw damaged(fileName_, "tensor " + name + " has shape " +
                                         describe(found->second.shape) + ", expected " +
                                         describe(shape));
        }
        return found->second;
    }
    throw damaged(fileName_, "tensor " + *names.begin() + " is missing");
}

std::vector<float> WeightFile::floats(std::initializer_list<std::string> names,
                                      const std::vector<int64_t>& shape) const {
    return tensor(names, shape).toFloats(fileName_);
}

}  // namespace mt
