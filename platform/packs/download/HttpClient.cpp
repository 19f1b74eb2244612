/*
 * Carries out one blocking libcurl transfer per request and turns its outcome into a response or a
 * typed error. Each call keeps its state in a Transfer on the stack, which libcurl hands back to
 * three callbacks: one gathers status and headers, one passes body bytes to the caller's sink, one
 * checks the clock and the stop token. A callback can end the transfer only through its return
 * value, so it leaves a flag behind where the cause would otherwise be lost. Once libcurl returns,
 * get() and throwFor() read those flags to tell a wanted stop, a silent server and a slow one
 * apart.
 */
#include "platform/packs/download/HttpClient.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "platform/packs/download/CurlLibrary.h"
#include "platform/packs/download/PackDownloadError.h"

namespace tervala::packs {

namespace {

using Kind = PackDownloadError::Kind;

using Clock = std::chrono::steady_clock;

// The state of one request, reached by the callbacks through libcurl's void pointers, so it must
// outlive easyPerform. Both clocks start when it is built, so the wait before the first byte
// counts towards the timeouts too.
struct Transfer {
    const HttpClient::BodySink* sink = nullptr;
    const HttpClient::Options* options = nullptr;
    HttpClient::Response response;
    // Tells a stop the sink asked for from a real write error; libcurl reports both as
    // CURLE_WRITE_ERROR.
    bool sinkStopped = false;
    // When a byte last arrived, for the stall timeout.
    curl_off_t received = 0;
    Clock::time_point lastArrival = Clock::now();
    bool stalled = false;
    // The bytes at the start of the current window, for the minimum speed.
    curl_off_t windowReceived = 0;
    Clock::time_point windowStart = Clock::now();
    bool tooSlow = false;
};

std::string trimmed(std::string_view text) {
    // The cast matters: isspace is undefined for a negative char, which bytes above 127 can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// Called by libcurl for each header line, redirects included. The data has no terminating null, so
// it is only read through a view with its length. Returning anything but the full length would
// abort the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response of the redirect chain: "HTTP/1.1 200 OK".
        const auto space = line.find(' ');
        // In "HTTP/1.1 200 OK" the space is at index 8, so parsing starts at 9 and ends at the
        // next space with 200. A line without a number gives 0. Each response overwrites the
        // status, so the last one of a redirect chain stays.
        long status = 0;
        if (space != std::string_view::npos) {
            std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
        }
        transfer.response.status = status;
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Only the first colon splits, so a value may hold colons itself. The blank line that ends
        // the headers has none and is skipped.
        std::string name = trimmed(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // emplace leaves a name that is already there untouched; assigning instead would let a
        // redirect's target replace the first value.
        transfer.response.headers.emplace(std::move(name), trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (!transfer.sink || !(*transfer.sink)(transfer.response.status, {data, size * count})) {
        transfer.sinkStopped = true;
        return 0;
    }
    return size * count;
}

// libcurl calls this at least once a second, also while nothing arrives. Its own low-speed
// check averages over several seconds, so a stall would end later than the timeout says.
int onProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    const auto now = Clock::now();
    // Any change counts as an arrival, also a drop of the count.
    if (received != transfer.received) {
        transfer.received = received;
        transfer.lastArrival = now;
    }
    const HttpClient::Options& options = *transfer.options;
    transfer.stalled = now - transfer.lastArrival >= options.stallTimeout;
    if (now - transfer.windowStart >= options.speedWindow) {
        // If the count has dropped below the window's start, min makes the difference 0; a
        // negative one would turn into a huge unsigned number and pass as fast.
        const curl_off_t inWindow = received - std::min(received, transfer.windowReceived);
        // With 1024 bytes a second over 30 seconds, a window needs 30720 bytes; 30719 is too slow.
        transfer.tooSlow =
            static_cast<std::uint64_t>(inWindow) <
            options.minimumSpeed * static_cast<std::uint64_t>(options.speedWindow.count());
        transfer.windowStart = now;
        transfer.windowReceived = received;
    }
    // A nonzero result makes libcurl end with CURLE_ABORTED_BY_CALLBACK, and throwFor() finds the
    // reason in the flags.
    return transfer.stalled || transfer.tooSlow || options.stop.stop_requested() ? 1 : 0;
}

std::string secondsText(std::chrono::seconds duration) {
    return std::to_string(duration.count()) + (duration.count() == 1 ? " second" : " seconds");
}

// The certificate bundle the user points at, as the curl tool and OpenSSL read it.
const char* certificateBundle() {
    // The first variable that is set and not empty wins.
    for (const char* variable : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        // The program never changes its environment, and getenv races only with setenv.
        // NOLINTNEXTLINE(concurrency-mt-unsafe)
        if (const char* value = std::getenv(variable); value && *value) {
            return value;
        }
    }
    return nullptr;
}

// Throws on every path, so get() never goes on after a failed transfer.
void throwFor(const CurlLibrary& libcurl, CURLcode code, long status, const Transfer& transfer,
              const std::string& url, const char* detail) {
    const HttpClient::Options& options = *transfer.options;
    const std::string where = " (" + url + ")";
    switch (code) {
        case CURLE_HTTP_RETURNED_ERROR:
            throw PackDownloadError(Kind::refused,
                                    "the server answered HTTP " + std::to_string(status) + where,
                                    status);
        case CURLE_ABORTED_BY_CALLBACK:
            // A silent server can trip both checks in the same call, since both limits default to
            // 30 seconds; it is then reported as silent, not as slow.
            if (transfer.tooSlow && !transfer.stalled) {
                throw PackDownloadError(
                    Kind::timedOut,
                    "the server sent fewer than " + std::to_string(options.minimumSpeed) +
                        " bytes a second over " + secondsText(options.speedWindow) + where);
            }
            // With neither flag set, the stop token is the only reason left for onProgress() to
            // abort.
            if (!transfer.stalled) {
                throw PackDownloadError(Kind::cancelled, "the download was cancelled");
            }
            [[fallthrough]];
        // Also reached when connecting takes too long; the connect timeout is set from
        // stallTimeout, so the message names the right duration.
        case CURLE_OPERATION_TIMEDOUT:
            throw PackDownloadError(Kind::timedOut, "the server sent nothing for " +
                                                        secondsText(options.stallTimeout) + where);
        default:
            // A stop request can coincide with another failure; the user's wish then decides the
            // kind.
            if (transfer.options->stop.stop_requested()) {
                throw PackDownloadError(Kind::cancelled, "the download was cancelled");
            }
            throw PackDownloadError(
                Kind::network, std::string(*detail ? detail : libcurl.easyStrerror(code)) + where);
    }
}

}  // namespace

// The name must be given in lowercase, as onHeader() stores it. A missing header gives an empty
// string.
std::string HttpClient::Response::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

HttpClient::HttpClient(Options options) : options_(std::move(options)) {}

HttpClient::Response HttpClient::head(const std::string& url) const {
    // The empty sink is what makes get() ask for headers only.
    return get(url, 0, nullptr);
}

// Returns normally when the sink stopped the transfer, so the caller must remember why it did.
// Without a sink the offset is ignored.
HttpClient::Response HttpClient::get(const std::string& url, std::uint64_t offset,
                                     const BodySink& sink) const {
    const CurlLibrary* library = CurlLibrary::get();
    if (!library) {
        throw PackDownloadError(Kind::network, "cannot start a transfer: libcurl is not installed");
    }
    const CurlLibrary& libcurl = *library;
    const std::unique_ptr<CURL, void (*)(CURL*)> handle(libcurl.easyInit(), libcurl.easyCleanup);
    if (!handle) {
        throw PackDownloadError(Kind::network, "cannot start a transfer");
    }
    CURL* curl = handle.get();
    Transfer transfer{.sink = sink ? &sink : nullptr, .options = &options_};
    char detail[CURL_ERROR_SIZE] = "";
    const std::string range = std::to_string(offset) + "-";
    libcurl.easySetopt(curl, CURLOPT_URL, url.c_str());
    libcurl.easySetopt(curl, CURLOPT_ERRORBUFFER, detail);
    // Keeps libcurl from using signals for its timeouts, which would be unsound on a worker
    // thread.
    libcurl.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    libcurl.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    libcurl.easySetopt(curl, CURLOPT_MAXREDIRS, 10L);
    libcurl.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Statuses of 400 and above become an error, so an error page never reaches the sink as file
    // content.
    libcurl.easySetopt(curl, CURLOPT_FAILONERROR, 1L);
    libcurl.easySetopt(curl, CURLOPT_USERAGENT, "tervala");
    // The option is read as a long from variable arguments, so the type must match exactly.
    libcurl.easySetopt(curl, CURLOPT_CONNECTTIMEOUT,
                       static_cast<long>(options_.stallTimeout.count()));
    libcurl.easySetopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    libcurl.easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    libcurl.easySetopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    libcurl.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this line neither the timeouts of onProgress()
    // nor the stop token would work.
    libcurl.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    libcurl.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    libcurl.easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (const char* bundle = certificateBundle()) {
        libcurl.easySetopt(curl, CURLOPT_CAINFO, bundle);
    }
    if (!sink) {
        libcurl.easySetopt(curl, CURLOPT_NOBODY, 1L);
    } else if (offset > 0) {
        // An offset of 400 gives "400-", everything from byte 400 to the end.
        libcurl.easySetopt(curl, CURLOPT_RANGE, range.c_str());
    }
    const CURLcode code = libcurl.easyPerform(curl);
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.sinkStopped)) {
        long status = 0;
        libcurl.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        throwFor(libcurl, code, status, transfer, url, detail);
    }
    // libcurl gives -1 for an unknown length, and contentLength then stays empty. For a ranged
    // answer it is the length of the part sent, not of the file.
    curl_off_t length = -1;
    if (libcurl.easyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
        transfer.response.contentLength = static_cast<std::uint64_t>(length);
    }
    return transfer.response;
}

}  // namespace tervala::packs
