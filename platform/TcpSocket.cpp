/*
 * Makes, accepts and drives non-blocking IPv4 connections. The helpers in the unnamed namespace
 * hide the differences between Winsock and Linux sockets, so the classes below are written once on
 * top of them. A stream starts as Connecting or Open; poll has to be called to move it from
 * Connecting to Open, and until then send and receive report 0 bytes. A failure stores its text in
 * error_ and closes the stream, after which the handle is -1 and the state stays Closed.
 */
#include "platform/TcpSocket.h"

#include "platform/SocketErrors.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace velloran::platform {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
// The invalid value is tested in both forms, as the stored -1 and as Winsock's own unsigned
// constant.
bool isSocket(std::intptr_t handle) { return handle != -1 && static_cast<Socket>(handle) != INVALID_SOCKET; }
Socket socketOf(std::intptr_t handle) { return static_cast<Socket>(handle); }
void closeSocket(std::intptr_t handle) { ::closesocket(socketOf(handle)); }
// An interrupted call counts as "try again later", so it does not close the connection.
bool wouldBlock(int code) { return code == WSAEWOULDBLOCK || code == WSAEINTR; }
bool connectGoesOn(int code) { return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS; }
// A new socket, not inherited by the programs this one starts.
std::intptr_t newSocket() {
    if (!startSockets()) return -1;
    const Socket handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (handle == INVALID_SOCKET) return -1;
    // Winsock handles are inheritable by default, so the flag is cleared right after creation.
    SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
    return static_cast<std::intptr_t>(handle);
}
bool makeNonBlocking(std::intptr_t handle) {
    u_long on = 1;
    return ioctlsocket(socketOf(handle), FIONBIO, &on) == 0;
}
// Without it a second listener could bind the same port; plain SO_REUSEADDR would even allow it.
void prepareListener(std::intptr_t handle) {
    const BOOL on = TRUE;
    ::setsockopt(socketOf(handle), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof(on));
}
// The outcome of a pending connect: 1 done, 0 still going, -1 failed with `failure` set. A
// failed connect shows among the exceptions in select (WSAPoll misses it on some systems).
int connectOutcome(std::intptr_t handle, int& failure) {
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socketOf(handle), &writable);
    FD_SET(socketOf(handle), &failed);
    // A zero timeout makes select look once and return; a null pointer in its place would wait.
    timeval now{0, 0};
    if (::select(0, nullptr, &writable, &failed, &now) <= 0) return 0;
    int code = 0;
    int length = sizeof(code);
    ::getsockopt(socketOf(handle), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &length);
    // A socket listed among the exceptions has failed even if its error reads 0; without a
    // substitute code the last line would report it as connected.
    if (FD_ISSET(socketOf(handle), &failed) && code == 0) code = WSAECONNREFUSED;
    failure = code;
    return code == 0 ? 1 : -1;
}
long sendSome(std::intptr_t handle, const uint8_t* data, std::size_t size) {
    // Winsock takes the length as an int, so one call is limited to 1 GiB. For 3 GiB of data at
    // most 1073741824 bytes go out, and the caller sends the rest from the returned count.
    const int count = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
    return ::send(socketOf(handle), reinterpret_cast<const char*>(data), count, 0);
}
long receiveSome(std::intptr_t handle, uint8_t* data, std::size_t capacity) {
    const int count = static_cast<int>(std::min<std::size_t>(capacity, 1u << 30));
    return ::recv(socketOf(handle), reinterpret_cast<char*>(data), count, 0);
}
// Windows does not tell how much of the send buffer is still queued.
std::size_t freeSendRoom(std::intptr_t) { return SIZE_MAX; }
#else
bool isSocket(std::intptr_t handle) { return handle >= 0; }
int socketOf(std::intptr_t handle) { return static_cast<int>(handle); }
void closeSocket(std::intptr_t handle) { ::close(socketOf(handle)); }
bool wouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINTR; }
bool connectGoesOn(int code) { return code == EINPROGRESS; }
// Programs the editor starts (ffmpeg) never inherit a socket: a listener they held would keep
// its port busy after the program closed it.
std::intptr_t newSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
bool makeNonBlocking(std::intptr_t handle) {
    // The present flags are read first and kept, since F_SETFL replaces the whole set.
    const int flags = fcntl(socketOf(handle), F_GETFL, 0);
    return flags >= 0 && fcntl(socketOf(handle), F_SETFL, flags | O_NONBLOCK) == 0;
}
void prepareListener(std::intptr_t handle) {
    // Lets the port be bound again while old connections on it are still in TIME_WAIT. On Linux
    // this does not let a second socket bind a port that is being listened on.
    const int on = 1;
    ::setsockopt(socketOf(handle), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
}
// The connect is over when the socket can be written to; its outcome is the socket's error.
int connectOutcome(std::intptr_t handle, int& failure) {
    pollfd waiting{socketOf(handle), POLLOUT, 0};
    if (::poll(&waiting, 1, 0) <= 0) return 0;
    int code = 0;
    socklen_t length = sizeof(code);
    ::getsockopt(socketOf(handle), SOL_SOCKET, SO_ERROR, &code, &length);
    failure = code;
    return code == 0 ? 1 : -1;
}
long sendSome(std::intptr_t handle, const uint8_t* data, std::size_t size) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed raises SIGPIPE, which ends
    // the process by default; with it the call fails with an error code.
    return static_cast<long>(::send(socketOf(handle), data, size, MSG_NOSIGNAL));
}
long receiveSome(std::intptr_t handle, uint8_t* data, std::size_t capacity) {
    return static_cast<long>(::recv(socketOf(handle), data, capacity, 0));
}
// Subtracts the bytes still queued from the usable half of the buffer. A reported size of 212992
// with 6496 bytes queued gives 106496 - 6496 = 100000. If either figure cannot be read, the answer
// is SIZE_MAX, meaning unknown.
std::size_t freeSendRoom(std::intptr_t handle) {
    int buffer = 0;
    socklen_t length = sizeof(buffer);
    int queued = 0;
    if (::getsockopt(socketOf(handle), SOL_SOCKET, SO_SNDBUF, &buffer, &length) != 0 ||
        ::ioctl(socketOf(handle), SIOCOUTQ, &queued) != 0)
        return SIZE_MAX;
    // The system doubles the size it was asked for and keeps the other half for its own books.
    const long room = static_cast<long>(buffer) / 2 - queued;
    // More can be queued than half the buffer, so a negative result becomes 0 and does not wrap to
    // a huge unsigned number.
    return room > 0 ? static_cast<std::size_t>(room) : 0;
}
#endif

// host:port as an IPv4 socket address; host may be a name, looked up once.
bool resolve(const std::string& host, int port, sockaddr_in& address, std::string& error) {
    // Checked before the cast to 16 bits, which would turn 65536 into port 0.
    if (port < 0 || port > 65535) {
        error = "port " + std::to_string(port) + " is out of range";
        return false;
    }
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A numeric address is finished here without a name look-up.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = "\"" + host + "\" is not an IPv4 address or a known host";
        return false;
    }
    // Only the address part of the first result is copied, so the port set above is kept.
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

}  // namespace

TcpStream::TcpStream(std::intptr_t handle, State state) : handle_(handle), state_(state) {}

TcpStream::~TcpStream() { close(); }

std::unique_ptr<TcpStream> TcpStream::connect(const std::string& host, int port, std::string& error) {
    sockaddr_in address;
#ifdef _WIN32
    // Name look-ups need Winsock started too.
    if (!startSockets()) {
        error = "the system's sockets could not be started";
        return nullptr;
    }
#endif
    if (!resolve(host, port, address, error)) return nullptr;
    const std::intptr_t handle = newSocket();
    if (!isSocket(handle) || !makeNonBlocking(handle)) {
        // The error code is read before closeSocket, which could overwrite it.
        error = socketErrorText(lastSocketErrorCode());
        if (isSocket(handle)) closeSocket(handle);
        return nullptr;
    }
    const int rc = ::connect(socketOf(handle), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Saved at once, because creating the stream below may change the last error.
    const int code = rc == 0 ? 0 : lastSocketErrorCode();
    std::unique_ptr<TcpStream> stream(new TcpStream(handle, rc == 0 ? State::Open : State::Connecting));
    // A connect that fails immediately still returns a stream, already closed and with its error
    // set. Callers therefore have to check the state as well as a null result.
    if (rc != 0 && !connectGoesOn(code)) {
        stream->error_ = socketErrorText(code);
        stream->close();
    }
    return stream;
}

TcpStream::State TcpStream::poll() {
    if (state_ != State::Connecting) return state_;
    int failure = 0;
    const int outcome = connectOutcome(handle_, failure);
    if (outcome < 0) {
        error_ = socketErrorText(failure);
        close();
    } else if (outcome > 0) {
        state_ = State::Open;
    }
    return state_;
}

// A result below size is normal: the caller keeps the remaining bytes and offers them again. A
// full buffer gives 0 and leaves the stream open, while any other failure closes it.
long TcpStream::send(const uint8_t* data, std::size_t size) {
    if (state_ != State::Open) return state_ == State::Connecting ? 0 : -1;
    if (size == 0) return 0;
    const long sent = sendSome(handle_, data, size);
    if (sent >= 0) return sent;
    const int code = lastSocketErrorCode();
    if (wouldBlock(code)) return 0;
    error_ = socketErrorText(code);
    close();
    return -1;
}

// The capacity has to be above 0, because a result of 0 from the system is taken as the peer's
// orderly close.
long TcpStream::receive(uint8_t* data, std::size_t capacity) {
    if (state_ != State::Open) return state_ == State::Connecting ? 0 : -1;
    const long got = receiveSome(handle_, data, capacity);
    if (got > 0) return got;
    const int code = got < 0 ? lastSocketErrorCode() : 0;
    if (got < 0 && wouldBlock(code)) return 0;
    error_ = got == 0 ? "closed by the peer" : socketErrorText(code);
    close();
    return -1;
}

std::size_t TcpStream::sendRoom() const {
    if (state_ != State::Open) return 0;
    return freeSendRoom(handle_);
}

void TcpStream::setSendBuffer(std::size_t bytes) {
    if (!isSocket(handle_)) return;
    // The limit of 268435456 keeps the size within an int.
    const int size = static_cast<int>(std::min<std::size_t>(bytes, 1u << 28));
    ::setsockopt(socketOf(handle_), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof(size));
}

void TcpStream::setNoDelay() {
    if (!isSocket(handle_)) return;
    const int on = 1;
    ::setsockopt(socketOf(handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof(on));
}

// May be called repeatedly, and the destructor relies on that. error_ is left alone, so the reason
// can still be read afterwards.
void TcpStream::close() {
    if (isSocket(handle_)) closeSocket(handle_);
    handle_ = -1;
    state_ = State::Closed;
}

TcpListener::~TcpListener() {
    if (isSocket(handle_)) closeSocket(handle_);
}

std::unique_ptr<TcpListener> TcpListener::open(const std::string& host, int port, std::string& error) {
    sockaddr_in address;
    // Refuses host names such as "localhost", which resolve would otherwise look up; a listener
    // takes a numeric address only.
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "\"" + host + "\" is not an IPv4 address";
        return nullptr;
    }
    if (!resolve(host, port, address, error)) return nullptr;
    const std::intptr_t handle = newSocket();
    if (!isSocket(handle)) {
        error = socketErrorText(lastSocketErrorCode());
        return nullptr;
    }
    prepareListener(handle);
    // The steps stop at the first failure, so the error code read below belongs to the step that
    // failed.
    if (::bind(socketOf(handle), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(socketOf(handle), 4) != 0 || !makeNonBlocking(handle)) {
        error = socketErrorText(lastSocketErrorCode());
        closeSocket(handle);
        return nullptr;
    }
    // Asks the system which port was really bound, since port 0 lets it choose one.
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    ::getsockname(socketOf(handle), reinterpret_cast<sockaddr*>(&bound), &length);
    return std::unique_ptr<TcpListener>(new TcpListener(handle, ntohs(bound.sin_port)));
}

// The listener does not block, so an empty queue returns null at once, as does a failed accept.
std::unique_ptr<TcpStream> TcpListener::accept() {
#ifdef _WIN32
    const Socket accepted = ::accept(socketOf(handle_), nullptr, nullptr);
    if (accepted == INVALID_SOCKET) return nullptr;
    const std::intptr_t handle = static_cast<std::intptr_t>(accepted);
    SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
#else
    const std::intptr_t handle = ::accept4(socketOf(handle_), nullptr, nullptr, SOCK_CLOEXEC);
    if (handle < 0) return nullptr;
#endif
    // On Linux an accepted socket does not take over the listener's non-blocking mode, so it is
    // set here; otherwise receive could wait.
    if (!makeNonBlocking(handle)) {
        closeSocket(handle);
        return nullptr;
    }
    return std::unique_ptr<TcpStream>(new TcpStream(handle, TcpStream::State::Open));
}

}  // namespace velloran::platform
