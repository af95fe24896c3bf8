#include "platform/TcpSocket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velloran::platform {

namespace {

bool makeNonBlocking(int handle) {
    const int flags = fcntl(handle, F_GETFL, 0);
    return flags >= 0 && fcntl(handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

// host:port as an IPv4 socket address; host may be a name, looked up once.
bool resolve(const std::string& host, int port, sockaddr_in& address, std::string& error) {
    if (port < 0 || port > 65535) {
        error = "port " + std::to_string(port) + " is out of range";
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = "\"" + host + "\" is not an IPv4 address or a known host";
        return false;
    }
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

}  // namespace

TcpStream::TcpStream(int handle, State state) : handle_(handle), state_(state) {}

TcpStream::~TcpStream() { close(); }

std::unique_ptr<TcpStream> TcpStream::connect(const std::string& host, int port, std::string& error) {
    sockaddr_in address;
    if (!resolve(host, port, address, error)) return nullptr;
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (handle < 0 || !makeNonBlocking(handle)) {
        error = std::strerror(errno);
        if (handle >= 0) ::close(handle);
        return nullptr;
    }
    const int rc = ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    std::unique_ptr<TcpStream> stream(new TcpStream(handle, rc == 0 ? State::Open : State::Connecting));
    if (rc != 0 && errno != EINPROGRESS) {
        stream->error_ = std::strerror(errno);
        stream->close();
    }
    return stream;
}

TcpStream::State TcpStream::poll() {
    if (state_ != State::Connecting) return state_;
    // The connect is over when the socket can be written to; its outcome is the socket's error.
    pollfd waiting{handle_, POLLOUT, 0};
    if (::poll(&waiting, 1, 0) <= 0) return state_;
    int failure = 0;
    socklen_t length = sizeof(failure);
    ::getsockopt(handle_, SOL_SOCKET, SO_ERROR, &failure, &length);
    if (failure != 0) {
        error_ = std::strerror(failure);
        close();
    } else {
        state_ = State::Open;
    }
    return state_;
}

long TcpStream::send(const uint8_t* data, std::size_t size) {
    if (state_ != State::Open) return state_ == State::Connecting ? 0 : -1;
    if (size == 0) return 0;
    const ssize_t sent = ::send(handle_, data, size, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<long>(sent);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    error_ = std::strerror(errno);
    close();
    return -1;
}

long TcpStream::receive(uint8_t* data, std::size_t capacity) {
    if (state_ != State::Open) return state_ == State::Connecting ? 0 : -1;
    const ssize_t got = ::recv(handle_, data, capacity, 0);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
    error_ = got == 0 ? "closed by the peer" : std::strerror(errno);
    close();
    return -1;
}

std::size_t TcpStream::sendRoom() const {
    if (state_ != State::Open) return 0;
    int buffer = 0;
    socklen_t length = sizeof(buffer);
    int queued = 0;
    if (::getsockopt(handle_, SOL_SOCKET, SO_SNDBUF, &buffer, &length) != 0 || ::ioctl(handle_, SIOCOUTQ, &queued) != 0)
        return SIZE_MAX;
    // The system doubles the size it was asked for and keeps the other half for its own books.
    const long room = static_cast<long>(buffer) / 2 - queued;
    return room > 0 ? static_cast<std::size_t>(room) : 0;
}

void TcpStream::setSendBuffer(std::size_t bytes) {
    if (handle_ < 0) return;
    const int size = static_cast<int>(std::min<std::size_t>(bytes, 1u << 28));
    ::setsockopt(handle_, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
}

void TcpStream::setNoDelay() {
    if (handle_ < 0) return;
    const int on = 1;
    ::setsockopt(handle_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

void TcpStream::close() {
    if (handle_ >= 0) ::close(handle_);
    handle_ = -1;
    state_ = State::Closed;
}

TcpListener::~TcpListener() {
    if (handle_ >= 0) ::close(handle_);
}

std::unique_ptr<TcpListener> TcpListener::open(const std::string& host, int port, std::string& error) {
    sockaddr_in address;
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "\"" + host + "\" is not an IPv4 address";
        return nullptr;
    }
    if (!resolve(host, port, address, error)) return nullptr;
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (handle < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(handle, 4) != 0 ||
        !makeNonBlocking(handle)) {
        error = std::strerror(errno);
        ::close(handle);
        return nullptr;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &length);
    return std::unique_ptr<TcpListener>(new TcpListener(handle, ntohs(bound.sin_port)));
}

std::unique_ptr<TcpStream> TcpListener::accept() {
    const int handle = ::accept(handle_, nullptr, nullptr);
    if (handle < 0) return nullptr;
    if (!makeNonBlocking(handle)) {
        ::close(handle);
        return nullptr;
    }
    return std::unique_ptr<TcpStream>(new TcpStream(handle, TcpStream::State::Open));
}

}  // namespace velloran::platform
