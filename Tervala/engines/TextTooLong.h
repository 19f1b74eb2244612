#pragma once

#include <stdexcept>

namespace tervala {

// A text longer than quick translation takes at once; what() is the message for the user.
class TextTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tervala
