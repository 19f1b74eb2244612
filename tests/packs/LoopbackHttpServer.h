#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tervala::testing {

// An HTTP/1.1 server on 127.0.0.1 and a port of its own, on a thread, for download tests:
// files served with byte ranges, redirects, and faults the test scripts.
class LoopbackHttpServer {
public:
    // What goes wrong with the next GETs of a path (HEADs see only status and noLength).
    struct Fault {
        std::optional<std::size_t> cutAfter;    // the connection closes after so many body bytes
        std::optional<std::size_t> stallAfter;  // nothing more is sent after so many body bytes
        int status = 0;                         // the answer instead of the file
        bool wrongBytes = false;                // one byte of the body is changed
        bool ignoreRange = false;               // the whole file is sent whatever was asked
        bool noLength = false;       // no Content-Length: the body ends when the connection does
        std::size_t extraBytes = 0;  // so many bytes more than the file, with no length
        std::chrono::milliseconds tricklePause{0};  // the body a byte at a time, paused after each
        int times = 1;                              // how many GETs it spoils; -1 for every one
    };

    struct Request {
        std::string method;
        std::string path;
        std::string range;  // the Range header, empty when none was sent
    };

    LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
    ~LoopbackHttpServer();

    // "http://127.0.0.1:PORT"
    std::string url() const;

    void serve(const std::string& path, std::string body,
               std::map<std::string, std::string> headers = {});
    // A 302 to another path of this server, with headers of its own.
    void redirect(const std::string& path, const std::string& target,
                  std::map<std::string, std::string> headers = {});
    void fault(const std::string& path, Fault fault);

    std::vector<Request> requests() const;
    // The GETs of a path, in order.
    std::vector<Request> gets(const std::string& path) const;

private:
    struct Resource {
        std::string body;
        std::map<std::string, std::string> headers;
        std::string redirect;
    };
    // What one answer is to be, decided under the lock.
    struct Answer {
        std::optional<Resource> resource;
        Fault fault;
        bool faulty = false;
    };

    void acceptLoop();
    void handle(int client);
    Answer answerFor(const Request& request);
    void respond(int client, const Request& request, const Answer& answer);
    void stallUntilClosed(int client) const;
    void trickle(int client, std::string_view body, std::chrono::milliseconds pause) const;
    // Waits up to the pause; false when the client closed or the server stops.
    bool clientStays(int client, std::chrono::milliseconds pause) const;

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;  // guards resources_, faults_ and log_
    std::map<std::string, Resource> resources_;
    std::map<std::string, Fault> faults_;
    std::vector<Request> log_;
    std::thread thread_;
};

}  // namespace tervala::testing
