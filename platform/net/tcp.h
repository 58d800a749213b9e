#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::net {

// A non-blocking IPv4 TCP client socket. Every call reports failure by result; the
// socket closes with the object.
class TcpSocket {
public:
    enum class Wait { Ready, Timeout, Error };
    enum class Connect { Done, Pending, Failed };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Creates the socket and makes it non-blocking; false when either fails.
    bool open();
    bool is_open() const { return fd_ >= 0; }
    Connect connect(std::uint32_t address, int port);
    // Waits up to timeout_ms for the socket to become readable or writable (as asked). An
    // error condition on the socket, or a failed wait, gives Error.
    Wait wait(bool for_read, bool for_write, int timeout_ms);
    // Bytes sent or received; 0 when the peer closed (receive) and -1 on failure. A
    // receive or send that would block gives -2.
    long send(const void* bytes, std::size_t count);
    long receive(void* bytes, std::size_t count);
    // The error left on the socket by a pending connect (0 when it succeeded).
    int pending_error();
    void close();

private:
    int fd_ = -1;
};

// A dotted IPv4 address, else the first IPv4 address the host name resolves to, in
// network byte order. False when the name does not resolve.
bool resolve_ipv4(const std::string& host, std::uint32_t& address);

} // namespace platform::net
