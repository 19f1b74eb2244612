#pragma once

#include <stdexcept>
#include <string>

namespace tervala::packs {

// Why a pack could not be downloaded; the message says it in a user's words.
class PackDownloadError : public std::runtime_error {
public:
    enum class Kind {
        refused,    // the server answered with an error status (404, 403, …)
        network,    // the connection failed or was cut
        timedOut,   // the server stopped sending
        integrity,  // a file is not what it must be
        disk,       // the pack could not be written
        cancelled,  // the user stopped it
        busy,       // another download of the same pack is running
    };

    PackDownloadError(Kind kind, const std::string& message, long status = 0)
        : std::runtime_error(message), kind_(kind), status_(status) {}

    Kind kind() const { return kind_; }
    // The HTTP status of a refused request; 0 otherwise.
    long status() const { return status_; }
    // Whether what was downloaded so far is kept for the next attempt to continue.
    bool resumable() const {
        return kind_ == Kind::network || kind_ == Kind::timedOut || kind_ == Kind::cancelled;
    }

private:
    Kind kind_;
    long status_;
};

}  // namespace tervala::packs
