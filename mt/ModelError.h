#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "mt/Error.h"

namespace mt {

// Carries an Error out of the readers, which are deep and many; Engine::load turns it back into a
// value at the library's edge.
class ModelError : public std::runtime_error {
public:
    explicit ModelError(Error error)
        : std::runtime_error(error.message()), error_(std::move(error)) {}
    ModelError(Error::Kind kind, std::string file, std::string reason)
        : ModelError(Error{kind, std::move(file), std::move(reason)}) {}

    const Error& error() const { return error_; }

private:
    Error error_;
};

inline ModelError damaged(std::string file, std::string reason) {
    return {Error::Kind::damagedFile, std::move(file), std::move(reason)};
}

inline ModelError unsupported(std::string file, std::string reason) {
    return {Error::Kind::unsupportedFile, std::move(file), std::move(reason)};
}

}  // namespace mt
