#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tervala::packs {

// Blocking HTTP(S) requests through libcurl, which also takes the proxies from the usual
// variables (http_proxy, https_proxy, no_proxy). Redirects are followed over HTTP(S) only.
// Failures throw PackDownloadError.
class HttpClient {
public:
    struct Options {
        // A transfer that receives nothing for this long ends as timed out.
        std::chrono::seconds stallTimeout{30};
        // A transfer that receives fewer bytes than this a second, over a window, ends as too
        // slow: a server that trickles is never silent long enough for the stall timeout.
        std::uint64_t minimumSpeed = 1024;
        std::chrono::seconds speedWindow{30};
        std::stop_token stop;
    };

    struct Response {
        long status = 0;
        // Lowercase names; for a header sent along a redirect and again at its end, the first
        // value (the hub's own) is kept.
        std::map<std::string, std::string> headers;
        std::optional<std::uint64_t> contentLength;

        std::string header(const std::string& name) const;
    };

    // Receives the body of the final response as it arrives, with that response's status;
    // returns false to stop the transfer.
    using BodySink = std::function<bool(long status, std::string_view bytes)>;

    explicit HttpClient(Options options);

    Response head(const std::string& url) const;
    // A GET of the bytes from offset on; a server may answer with the whole body instead
    // (status 200 rather than 206).
    Response get(const std::string& url, std::uint64_t offset, const BodySink& sink) const;

private:
    Options options_;
};

}  // namespace tervala::packs
