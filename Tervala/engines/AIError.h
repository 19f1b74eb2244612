#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "Tervala/engines/AIProvider.h"

namespace tervala {

// A failure of the AI route. what() is the Korean message the user sees; the detail of
// `failed` is for the log only. The reason says what the tool said and how it ended, for a
// user at a terminal; it is commentary, left out of comparisons.
class AIError : public std::runtime_error {
public:
    enum class Kind { notFound, needsLogin, failed, notConnected, timeout };

    static AIError notFound(AIProvider provider);
    static AIError needsLogin(AIProvider provider, std::string reason = {});
    // The reason defaults to the detail.
    static AIError failed(std::string detail, std::string reason = {});
    static AIError notConnected();
    static AIError timeout(std::string reason = {});

    Kind kind() const { return kind_; }
    std::optional<AIProvider> provider() const { return provider_; }
    const std::string& detail() const { return detail_; }
    // Empty when the message says all there is to say.
    const std::string& reason() const { return reason_.empty() ? detail_ : reason_; }

    // The message; the same text what() gives.
    std::string errorDescription() const { return what(); }

    bool operator==(const AIError& other) const {
        return kind_ == other.kind_ && provider_ == other.provider_ && detail_ == other.detail_;
    }

private:
    AIError(Kind kind, std::optional<AIProvider> provider, std::string detail,
            std::string reason = {});

    Kind kind_;
    std::optional<AIProvider> provider_;
    std::string detail_;
    std::string reason_;
};

}  // namespace tervala
