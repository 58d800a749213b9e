/*
 * Serves exactly one connection per instance. The constructor binds a port the system picks and
 * starts Serve on its own thread, so a test reads port() and then connects. request() blocks until
 * Serve marks the reply sent. The destructor sets done_ and shuts the listener so that a Serve
 * still waiting can return, then joins the thread before closing the socket.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

// A one-connection HTTP server on 127.0.0.1: it reads a whole request (headers and the
// body by its Content-Length), keeps it, answers with the given bytes and closes. With
// hold set it keeps the connection open until the client goes away.
class LoopbackServer {
public:
    explicit LoopbackServer(std::string response, bool hold = false) : response_(std::move(response)), hold_(hold)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port stays zero from the value initialisation, so bind takes a free port;
        // getsockname reads that port back and ntohs converts it from network order.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 4);
        // The thread starts last, so Serve only sees fully set members, including the listener and
        // port.
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        // done_ ends the hold loop between reads, and the shutdown below is what lets an accept
        // with no client return. Both come before join, so the listener is closed only after Serve
        // has stopped using it.
        done_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // The request, once the answer is sent.
    std::string request() const
    {
        // Waits at most 500 × 10 ms and then returns whatever was read, even if the reply was
        // never sent.
        for (int i = 0; i < 500 && !answered_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return request_;
    }

private:
    void Serve()
    {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        char bytes[4096];
        for (;;) {
            // The read stops once the headers end and the body named by Content-Length has
            // arrived. For example, headers ending at index 40 with "Content-Length: 4" need at
            // least 48 bytes. The header is matched case-sensitively, and 16 is the length of
            // "Content-Length: ".
            const auto end = request_.find("\r\n\r\n");
            if (end != std::string::npos) {
                const auto length = request_.find("Content-Length: ");
                const std::size_t body = length == std::string::npos ? 0 : std::stoul(request_.substr(length + 16));
                if (request_.size() >= end + 4 + body)
                    break;
            }
            // A closed or failed connection also ends the read, so even a short request gets the
            // reply.
            const ssize_t n = ::recv(client, bytes, sizeof bytes, 0);
            if (n <= 0)
                break;
            request_.append(bytes, static_cast<std::size_t>(n));
        }
        ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
        // Set only after the send above returns; that send uses MSG_NOSIGNAL, so writing to a
        // client that already left does not raise SIGPIPE in the test process.
        answered_ = true;
        if (hold_) {
            // With hold, incoming bytes are read and dropped until the client closes or done_ is
            // seen after a read returns.
            while (!done_ && ::recv(client, bytes, sizeof bytes, 0) > 0) {
            }
        }
        ::close(client);
    }

    std::string response_;
    bool hold_;
    int listener_ = -1;
    int port_ = 0;
    std::string request_;
    // Atomic because the test thread reads these while Serve writes them.
    std::atomic<bool> answered_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

} // namespace testsupport
