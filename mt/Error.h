#pragma once

#include <string>

namespace mt {

// Why a model could not be used, as a value the caller can branch on. The file is the one the
// fault was found in (empty when the fault is not about one file).
struct Error {
    enum class Kind {
        notInstalled,     // the model folder or one of its required files is missing
        unsupportedPair,  // the model translates another pair of languages
        damagedFile,      // a file is truncated, malformed or inconsistent
        unsupportedFile,  // a well-formed file asks for something the engine does not implement
    };

    Kind kind;
    std::string file;
    std::string reason;

    std::string message() const { return file.empty() ? reason : file + ": " + reason; }
};

}  // namespace mt
