/*
 * Wraps one IPv4 TCP descriptor, held in fd_, that open makes non-blocking. connect usually
 * answers Pending; the caller then waits for writability and reads the outcome with pending_error
 * before exchanging bytes with send and receive. Every call checks fd_ first. close sets fd_ to
 * -1, so a later close or the destructor does nothing twice.
 */
#include "platform/net/tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform::net {

TcpSocket::~TcpSocket()
{
    close();
}

bool TcpSocket::open()
{
    // Reopening releases any earlier descriptor first.
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0)
        return false;
    const int flags = ::fcntl(fd_, F_GETFL, 0);
    // Without O_NONBLOCK, connect and receive could block, so a failure here closes the socket
    // rather than keep it.
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0) {
        close();
        return false;
    }
    return true;
}

TcpSocket::Connect TcpSocket::connect(std::uint32_t address, int port)
{
    if (fd_ < 0 || port < 1 || port > 65535)
        return Connect::Failed;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    target.sin_addr.s_addr = address;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
        return Connect::Done;
    // A non-blocking connect rarely finishes at once; EINPROGRESS means it goes on in the
    // background.
    return errno == EINPROGRESS ? Connect::Pending : Connect::Failed;
}

TcpSocket::Wait TcpSocket::wait(bool for_read, bool for_write, int timeout_ms)
{
    if (fd_ < 0)
        return Wait::Error;
    pollfd entry{};
    entry.fd = fd_;
    entry.events = static_cast<short>((for_read ? POLLIN : 0) | (for_write ? POLLOUT : 0));
    const int n = ::poll(&entry, 1, timeout_ms);
    if (n < 0)
        return errno == EINTR ? Wait::Timeout : Wait::Error;
    if (n == 0)
        return Wait::Timeout;
    // A closed peer is readable (the receive sees the end); an error is not.
    if ((entry.revents & (POLLERR | POLLNVAL)) != 0)
        return Wait::Error;
    // When only writing was asked, a hang-up means nothing more can be sent.
    if ((entry.revents & POLLHUP) != 0 && !for_read)
        return Wait::Error;
    return Wait::Ready;
}

long TcpSocket::send(const void* bytes, std::size_t count)
{
    if (fd_ < 0)
        return -1;
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
    const ssize_t n = ::send(fd_, bytes, count, MSG_NOSIGNAL);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    return static_cast<long>(n);
}

long TcpSocket::receive(void* bytes, std::size_t count)
{
    if (fd_ < 0)
        return -1;
    const ssize_t n = ::recv(fd_, bytes, count, 0);
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -2 : -1;
    return static_cast<long>(n);
}

int TcpSocket::pending_error()
{
    if (fd_ < 0)
        return EBADF;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
        return errno;
    return error;
}

void TcpSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool resolve_ipv4(const std::string& host, std::uint32_t& address)
{
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        address = dotted.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // Only the first address returned is used; the list is freed once it is copied.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

} // namespace platform::net
