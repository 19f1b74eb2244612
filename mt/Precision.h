#pragma once

namespace mt {

// How a weight matrix stores its values: IEEE single, IEEE half, or int8 with one scale per row.
enum class Precision { f32, f16, i8 };

}  // namespace mt
