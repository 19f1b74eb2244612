#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "mt/TensorView.h"

namespace mt {

// Reads the state dict of a pytorch_model.bin, in either of torch.save's layouts: the zip archive
// (data.pkl plus one stored entry per storage) or the legacy stream (magic number, protocol,
// system info, the object pickle, the storage keys, then each storage's count and bytes).
// Tensors that share a storage (tied weights) become views of the same bytes.
TensorMap readTorchCheckpoint(std::span<const std::byte> file, const std::string& fileName);

}  // namespace mt
