#include "packs/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tervala::testing {

namespace {

// Longest wait in the accept loop before stopping_ is looked at again, so an idle server ends
// within about 20 ms.
constexpr int pollMilliseconds = 20;

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool sendAll(int client, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error return; otherwise SIGPIPE could end the test program.
        const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The request line and headers, up to the blank line; empty when the client sent none.
std::string readHead(int client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return {};
        }
        head.append(buffer, static_cast<std::size_t>(count));
    }
    return head;
}

LoopbackHttpServer::Request parse(const std::string& head) {
    LoopbackHttpServer::Request request;
    const auto lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const auto first = line.find(' ');
    const auto second = line.find(' ', first + 1);
    request.method = line.substr(0, first);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4:
    // "/a".
    request.path = line.substr(first + 1, second - first - 1);
    for (auto start = lineEnd + 2; start < head.size();) {
        const auto end = head.find("\r\n", start);
        const std::string header = head.substr(start, end - start);
        if (const auto colon = header.find(':');
            colon != std::string::npos && lowercase(header.substr(0, colon)) == "range") {
            request.range = header.substr(header.find_first_not_of(' ', colon + 1));
        }
        start = end == std::string::npos ? head.size() : end + 2;
    }
    return request;
}

std::string statusLine(int status) {
    switch (status) {
        case 200:
            return "HTTP/1.1 200 OK\r\n";
        case 206:
            return "HTTP/1.1 206 Partial Content\r\n";
        case 302:
            return "HTTP/1.1 302 Found\r\n";
        case 403:
            return "HTTP/1.1 403 Forbidden\r\n";
        case 404:
            return "HTTP/1.1 404 Not Found\r\n";
        case 416:
            return "HTTP/1.1 416 Range Not Satisfiable\r\n";
        default:
            return "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    }
}

// The first byte a "bytes=N-" range asks for; 0 when there is none.
std::size_t rangeStart(const std::string& range) {
    // stoul stops at the dash: "bytes=100-" gives 100. An end after the dash is not looked at.
    return range.starts_with("bytes=") ? std::stoul(range.substr(6)) : 0;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left 0, so bind picks a free one and getsockname writes it back into address;
    // servers running side by side do not collide.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the loopback server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;
    // The listener is closed only after the join, so the thread never polls a closed descriptor.
    thread_.join();
    ::close(listener_);
}

std::string LoopbackHttpServer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackHttpServer::serve(const std::string& path, std::string body,
                               std::map<std::string, std::string> headers) {
    const std::lock_guard lock(mutex_);
    resources_[path] = {std::move(body), std::move(headers), {}};
}

void LoopbackHttpServer::redirect(const std::string& path, const std::string& target,
                                  std::map<std::string, std::string> headers) {
    const std::lock_guard lock(mutex_);
    resources_[path] = {{}, std::move(headers), target};
}

void LoopbackHttpServer::fault(const std::string& path, Fault fault) {
    const std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    const std::lock_guard lock(mutex_);
    return log_;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::gets(const std::string& path) const {
    std::vector<Request> found;
    for (const Request& request : requests()) {
        if (request.method == "GET" && request.path == path) {
            found.push_back(request);
        }
    }
    return found;
}

void LoopbackHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd listening{listener_, POLLIN, 0};
        if (::poll(&listening, 1, pollMilliseconds) <= 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            handle(client);
            ::close(client);
        }
    }
}

void LoopbackHttpServer::handle(int client) {
    const std::string head = readHead(client);
    if (head.empty()) {
        return;
    }
    const Request request = parse(head);
    respond(client, request, answerFor(request));
}

LoopbackHttpServer::Answer LoopbackHttpServer::answerFor(const Request& request) {
    const std::lock_guard lock(mutex_);
    log_.push_back(request);
    Answer answer;
    if (const auto found = resources_.find(request.path); found != resources_.end()) {
        answer.resource = found->second;
    }
    const auto fault = faults_.find(request.path);
    if (fault == faults_.end() || fault->second.times == 0) {
        return answer;
    }
    // A HEAD request meets only the faults that show in the headers, a status or a missing length;
    // the others concern the body.
    answer.faulty = request.method == "GET" || fault->second.status != 0 || fault->second.noLength;
    answer.fault = fault->second;
    // Only a GET uses up a fault. With times at 1, the first GET is faulty and brings it to 0, and
    // the second is answered properly; a negative count is never used up.
    if (request.method == "GET" && fault->second.times > 0) {
        --fault->second.times;
    }
    return answer;
}

void LoopbackHttpServer::respond(int client, const Request& request, const Answer& answer) {
    const Fault& fault = answer.fault;
    // A status fault wins over an existing resource; otherwise an unknown path gives 404. Zero
    // therefore means that answer.resource is set, which the dereference below needs.
    const int refusal = answer.faulty && fault.status != 0 ? fault.status
                        : answer.resource                  ? 0
                                                           : 404;
    std::string headers = "Connection: close\r\n";
    if (refusal != 0) {
        sendAll(client, statusLine(refusal) + headers + "Content-Length: 0\r\n\r\n");
        return;
    }
    const Resource& resource = *answer.resource;
    for (const auto& [name, value] : resource.headers) {
        headers.append(name).append(": ").append(value).append("\r\n");
    }
    if (!resource.redirect.empty()) {
        sendAll(client, statusLine(302) + headers + "Location: " + url() + resource.redirect +
                            "\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    std::string body = resource.body;
    if (answer.faulty && request.method == "GET") {
        body.append(fault.extraBytes, 'x');
    }
    if (answer.faulty && fault.wrongBytes && !body.empty()) {
        // One byte in the middle changes and the length does not, so only a check of the contents
        // can tell. A range that starts beyond that byte is sent unaltered.
        body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x5A);
    }
    const std::size_t start = answer.faulty && fault.ignoreRange ? 0 : rangeStart(request.range);
    int status = 200;
    headers += "Accept-Ranges: bytes\r\n";
    // Asking from the very end counts too: 10 bytes and start 10 give 416. Start 0 is let through,
    // so an empty body is a plain 200.
    if (start > 0 && start >= body.size()) {
        sendAll(client, statusLine(416) + headers + "Content-Range: bytes */" +
                            std::to_string(body.size()) + "\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // For 10 bytes and start 4 this says "bytes 4-9/10" and leaves 6 to send. The header is built
    // before the erase because it needs the full size.
    if (start > 0) {
        status = 206;
        headers += "Content-Range: bytes " + std::to_string(start) + "-" +
                   std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
        body.erase(0, start);
    }
    // Counts what is left after the erase. With extra bytes it is left out, since it would give
    // the longer size away before the body.
    if (!answer.faulty || (!fault.noLength && fault.extraBytes == 0)) {
        headers += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    headers += "\r\n";
    if (!sendAll(client, statusLine(status) + headers) || request.method == "HEAD") {
        return;
    }
    if (answer.faulty && fault.tricklePause.count() > 0) {
        trickle(client, body, fault.tricklePause);
        return;
    }
    const bool cut = answer.faulty && fault.cutAfter;
    const bool stall = answer.faulty && fault.stallAfter;
    // Both limits count from the start of the range. The announced length does not shrink with
    // them: with 100 bytes and cutAfter 40 the client is promised 100, gets 40 and sees the
    // connection close.
    const std::size_t sent = std::min(body.size(), cut     ? *fault.cutAfter
                                                   : stall ? *fault.stallAfter
                                                           : body.size());
    if (sendAll(client, std::string_view(body).substr(0, sent)) && stall) {
        stallUntilClosed(client);
    }
}

void LoopbackHttpServer::trickle(int client, std::string_view body,
                                 std::chrono::milliseconds pause) const {
    for (std::size_t at = 0;
         at < body.size() && sendAll(client, body.substr(at, 1)) && clientStays(client, pause);
         ++at) {
    }
}

// Waits out the pause while watching the client. Bytes it sends are read and dropped, and a recv
// of 0 or less means it has gone.
bool LoopbackHttpServer::clientStays(int client, std::chrono::milliseconds pause) const {
    char buffer[256];
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        pollfd peer{client, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // Clamped to 0 because the deadline may pass after the loop's check, and poll takes a
        // negative timeout as waiting forever.
        if (::poll(&peer, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0))) > 0 &&
            ::recv(client, buffer, sizeof buffer, 0) <= 0) {
            return false;
        }
    }
    return !stopping_;
}

void LoopbackHttpServer::stallUntilClosed(int client) const {
    // Short waits, so that stopping_ is seen soon; a single long pause would keep the destructor
    // waiting in its join.
    while (clientStays(client, std::chrono::milliseconds(pollMilliseconds))) {
    }
}

}  // namespace tervala::testing
