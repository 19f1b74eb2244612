#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "mt/Model.h"
#include "mt/ModelConfig.h"

namespace mt {

class WeightFile;

// A pack's weights, converted once into the precision the engine runs and kept next to it as
// model.tervala-int8 (or -fp32, -fp16): every matrix (with its scales and row sums for int8),
// every fp32 vector and the output layer's int8 estimate, in the order Model::build asks for
// them. A start maps the file instead of reading the weight file and converting, so it is quick
// and its pages are the file's: shared, clean, and given back to the system under pressure.
//
// The header ties the file to the source files (name, size and modification time of config.json
// and the weight files), to its precision and to this layout, and holds a checksum of everything
// after it. A file that is missing, stale, damaged or reached through a symbolic link is never
// used; it is written again, exclusively under a temporary name, synced, then renamed into place.
class WeightCache {
public:
    using Log = std::function<void(const std::string&)>;

    static std::string fileName(Precision precision);

    // The model from the folder's converted weights, or nothing (log says why) when they cannot
    // be used.
    static std::optional<Model> open(const std::filesystem::path& folder, const ModelConfig& config,
                                     Precision precision, const Log& log);
    // Converts the weight file, writes the converted weights and returns the model mapped from
    // them; where the folder cannot take the file, the model converted in memory (log says so).
    static Model build(const std::filesystem::path& folder, const ModelConfig& config,
                       const WeightFile& weights, Precision precision, const Log& log);
    // open(), else build().
    static Model load(const std::filesystem::path& folder, const ModelConfig& config,
                      const WeightFile& weights, Precision precision, const Log& log);
};

}  // namespace mt
