#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "Tervala/engines/AIProvider.h"

namespace tervala {

// A failure of the AI route. what() is the Korean message the user sees; the detail of
// `failed` is for the log only.
class AIError : public std::runtime_error {
public:
    enum class Kind { notFound, needsLogin, failed, notConnected, timeout };

    static AIError notFound(AIProvider provider);
    static AIError needsLogin(AIProvider provider);
    static AIError failed(std::string detail);
    static AIError notConnected();
    static AIError timeout();

    Kind kind() const { return kind_; }
    std::optional<AIProvider> provider() const { return provider_; }
    const std::string& detail() const { return detail_; }

    // The message; the same text what() gives.
    std::string errorDescription() const { return what(); }

    bool operator==(const AIError& other) const {
        return kind_ == other.kind_ && provider_ == other.provider_ && detail_ == other.detail_;
    }

private:
    AIError(Kind kind, std::optional<AIProvider> provider, std::string detail);

    Kind kind_;
    std::optional<AIProvider> provider_;
    std::string detail_;
};

}  // namespace tervala
