#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "mt/TensorView.h"

namespace mt {

// Reads the tensors of a safetensors file: a little-endian u64 header length, a JSON header of
// {name: {dtype, shape, data_offsets}} and the data. Every offset, size and overlap is checked
// against the file; a fault throws ModelError naming `file` and the tensor.
TensorMap readSafetensors(std::span<const std::byte> file, const std::string& fileName);

}  // namespace mt
