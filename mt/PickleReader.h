#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mt/TensorView.h"

namespace mt {

// A tensor storage a checkpoint refers to by key; its bytes are elsewhere in the file.
struct PickledStorage {
    std::string key;
    TensorView::DType dtype;
    std::string dtypeName;
};

// A tensor of a state dict: a contiguous run of one storage.
struct PickledTensor {
    std::size_t storage;  // index into StateDict::storages
    int64_t offset;       // in elements
    std::vector<int64_t> shape;
};

struct StateDict {
    std::vector<PickledStorage> storages;
    std::vector<std::pair<std::string, PickledTensor>> tensors;
};

// Reads the pickles of a PyTorch checkpoint. It understands only the opcodes a state dict uses
// and resolves only the allow-listed globals (OrderedDict, _rebuild_tensor_v2 and the float
// storage types); anything else throws ModelError naming it. Nothing is ever executed: a
// "call" builds one of those few values or fails. What one pickle may make the reader hold is
// bounded by a few times the size of the file it is in, so a hostile pickle fails instead.
class PickleReader {
public:
    // fileSize: the whole file's, when the pickle is only a part of the bytes of it.
    PickleReader(std::span<const std::byte> bytes, std::string fileName, std::size_t fileSize = 0);

    // Each reads one whole pickle from where the last one ended.
    StateDict readStateDict();
    std::vector<std::string> readStrings();
    int64_t readInteger();
    void skipPickle();

    std::size_t position() const { return at_; }

private:
    std::span<const std::byte> bytes_;
    std::string fileName_;
    std::size_t fileSize_;
    std::size_t at_ = 0;
};

}  // namespace mt
