#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "mt/MappedFile.h"
#include "mt/TensorView.h"

namespace mt {

// The tensors of a model folder's weight file, mapped: model.safetensors when present, else
// pytorch_model.bin in either torch.save layout.
class WeightFile {
public:
    // Throws ModelError (notInstalled when neither file exists).
    static WeightFile open(const std::filesystem::path& folder);
    // Reads one file, choosing the reader by its name.
    static WeightFile openFile(const std::filesystem::path& path);

    const std::string& fileName() const { return fileName_; }
    const TensorMap& tensors() const { return tensors_; }

    // The first of `names` the file holds: tied weights are saved under one of their names only.
    // Throws ModelError when none is there or the shape is not `shape`.
    const TensorView& tensor(std::initializer_list<std::string> names,
                             const std::vector<int64_t>& shape) const;
    std::vector<float> floats(std::initializer_list<std::string> names,
                              const std::vector<int64_t>& shape) const;
    bool contains(const std::string& name) const { return tensors_.count(name) != 0; }

private:
    WeightFile(MappedFile file, std::string fileName, TensorMap tensors)
        : file_(std::move(file)), fileName_(std::move(fileName)), tensors_(std::move(tensors)) {}

    MappedFile file_;
    std::string fileName_;
    TensorMap tensors_;
};

}  // namespace mt
