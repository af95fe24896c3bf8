/*
 * Turns UDP datagrams into handler calls with numeric arguments, and sends small messages the
 * other way through liblo. A receiving thread waits on the socket in short turns and passes what
 * it reads to readOscPacket, where packet and bundle call each other until single messages are
 * left; deliver then builds the view the message handler gets. A malformed packet goes to the
 * error handler and the thread carries on. The thread and its owner share the socket and a stop
 * flag, so the thread must be joined before the socket is closed. Sending needs no thread and runs
 * on the caller's.
 */
#include "platform/OscSocket.h"

#include "platform/SocketErrors.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <lo/lo.h>
#include <lo/lo_lowlevel.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace velloran::platform {

namespace {

// Bundles inside bundles deeper than this are refused rather than followed.
constexpr int MaxBundleDepth = 8;
// Arguments past this many are not looked at (every address here takes at most one).
constexpr std::size_t MaxArguments = 8;
// Spelled out with its terminator because packet compares all 8 bytes. An OSC address starts with
// '/', so no valid message can be taken for a bundle.
constexpr char BundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

#ifdef _WIN32
using SocketHandle = SOCKET;
constexpr SocketHandle NoSocket = INVALID_SOCKET;
void closeSocket(SocketHandle socket) { ::closesocket(socket); }
int waitReadable(SocketHandle socket, int milliseconds) {
    WSAPOLLFD ready{socket, POLLRDNORM, 0};
    return WSAPoll(&ready, 1, milliseconds);
}
#else
using SocketHandle = int;
constexpr SocketHandle NoSocket = -1;
void closeSocket(SocketHandle socket) { ::close(socket); }
// Like the Windows version, gives a positive number when a datagram can be read, 0 when the time
// ran out and a negative number on failure.
int waitReadable(SocketHandle socket, int milliseconds) {
    pollfd ready{socket, POLLIN, 0};
    return poll(&ready, 1, milliseconds);
}
#endif

uint32_t readBigEndian32(const uint8_t* bytes) {
    // Each byte is widened before its shift: a plain byte becomes a signed int, which a first byte
    // of 0x80 or more would overflow. The bytes 00 00 00 14 (hex) give 20.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

std::string liboError(int code) {
    switch (code) {
        case LO_ESIZE: return "wrong size";
        case LO_EINVALIDPATH: return "bad address";
        case LO_EINVALIDTYPE: return "bad type tags";
        case LO_EBADTYPE: return "unknown argument type";
        case LO_EINVALIDARG: return "bad argument";
        case LO_ETERM: return "text without its terminator";
        case LO_EPAD: return "bad padding";
        case LO_EINVALIDBUND: return "bad bundle";
        default: return "error " + std::to_string(code);
    }
}

// Holds references, not copies, so both functions must outlive the walk through the packet.
struct Handlers {
    const OscReceiver::MessageHandler& message;
    const OscReceiver::ErrorHandler& error;
};

// T must have the width the type tag promises: 4 bytes for 'f' and 'i', 8 for 'd' and 'h'. A wider
// T would read into the next argument or past the message.
template <class T>
T copyOut(const lo_arg* argument) {
    T value;
    std::memcpy(&value, argument, sizeof value);
    return value;
}

void bundle(const uint8_t* data, std::size_t size, int depth, const Handlers& on);
void deliver(const char* path, lo_message message, const Handlers& on);

void packet(const uint8_t* data, std::size_t size, int depth, const Handlers& on) {
    if (size >= 8 && std::memcmp(data, BundleTag, 8) == 0) {
        bundle(data, size, depth, on);
        return;
    }
    int result = 0;
    lo_message message = lo_message_deserialise(const_cast<uint8_t*>(data), size, &result);
    if (!message) {
        on.error("malformed OSC packet of " + std::to_string(size) + " bytes (" + liboError(result) + ")");
        return;
    }
    // The packet begins with its address, which liblo has by now checked to be terminated text, so
    // the data itself serves as the path. The message is freed after the handler returns, since
    // the view's type tags point into it.
    deliver(reinterpret_cast<const char*>(data), message, on);
    lo_message_free(message);
}

// "#bundle", an 8-byte time tag, then elements: a big-endian 32-bit size and that many bytes.
// Time tags are not waited for: a live value is used when it arrives.
void bundle(const uint8_t* data, std::size_t size, int depth, const Handlers& on) {
    // The outermost bundle has depth 0, so 8 levels are followed and a ninth is refused. The limit
    // keeps a small datagram from driving the recursion as deep as it likes.
    if (depth >= MaxBundleDepth) {
        on.error("malformed OSC bundle: nested more than " + std::to_string(MaxBundleDepth) + " deep");
        return;
    }
    if (size < 16) {
        on.error("malformed OSC bundle of " + std::to_string(size) + " bytes (no time tag)");
        return;
    }
    // Elements start after the 8-byte tag and the 8-byte time tag. A bundle of exactly 16 bytes is
    // empty and passes without a message or an error.
    std::size_t at = 16;
    while (at < size) {
        if (size - at < 4) {
            on.error("malformed OSC bundle: an element size is cut off");
            return;
        }
        const uint32_t length = readBigEndian32(data + at);
        at += 4;
        // The length is compared with what is left, not added to the position, so a huge value
        // cannot wrap around. In a bundle of 32 bytes the size is read at 16, the position moves
        // to 20 and at most 12 bytes may follow. Zero is refused, as is a length off the 4-byte
        // grid. Elements before the bad one have already been delivered.
        if (length == 0 || length % 4 != 0 || length > size - at) {
            on.error("malformed OSC bundle: an element claims " + std::to_string(length) + " bytes");
            return;
        }
        packet(data + at, length, depth + 1, on);
        at += length;
    }
}

void deliver(const char* path, lo_message message, const Handlers& on) {
    const char* types = lo_message_get_types(message);
    std::string_view tags = types ? types : "";
    // Without the comma, if there is one, tag i describes argument i.
    if (!tags.empty() && tags.front() == ',') tags.remove_prefix(1);
    lo_arg** argv = lo_message_get_argv(message);
    const std::size_t count = std::min<std::size_t>(tags.size(), MaxArguments);
    std::array<double, MaxArguments> numbers{};
    // Arguments sit on 4-byte boundaries while lo_arg asks for 8: each value is copied out of
    // its bytes rather than read through the union.
    for (std::size_t i = 0; i < count; ++i) {
        // Other types become NaN and keep their place: "fs" gives the float, then NaN. With more
        // than 8 arguments the tags keep their full length while the numbers stop at 8, so a
        // handler must not index one by the size of the other. 64-bit integers beyond 2^53 may be
        // rounded.
        switch (tags[i]) {
            case 'f': numbers[i] = copyOut<float>(argv[i]); break;
            case 'i': numbers[i] = copyOut<int32_t>(argv[i]); break;
            case 'd': numbers[i] = copyOut<double>(argv[i]); break;
            case 'h': numbers[i] = static_cast<double>(copyOut<int64_t>(argv[i])); break;
            default: numbers[i] = std::numeric_limits<double>::quiet_NaN(); break;
        }
    }
    // The view points into this function's array, the message and the packet, so a handler must
    // copy whatever it keeps after it returns.
    on.message(OscMessageView{path, tags, std::span<const double>(numbers.data(), count)});
}

}  // namespace

void readOscPacket(const uint8_t* data, std::size_t size, const OscReceiver::MessageHandler& onMessage,
                   const OscReceiver::ErrorHandler& onError) {
    packet(data, size, 0, Handlers{onMessage, onError});
}

// Must name the same tags as the switch in deliver, so that a tag is numeric here exactly when its
// value is decoded there.
bool isNumericOscType(char type) { return type == 'f' || type == 'i' || type == 'd' || type == 'h'; }

class OscReceiver::Impl {
public:
    Impl(SocketHandle socket, MessageHandler onMessage, ErrorHandler onError)
        : socket_(socket), onMessage_(std::move(onMessage)), onError_(std::move(onError)) {
        // Started in the body, when the members are all set up: the thread reads the socket, the
        // handlers and the stop flag at once.
        thread_ = std::thread([this] { run(); });
    }
    // Joining waits for a handler that is still running, so the receiver must not be destroyed
    // from inside one of its own handlers. Closing the socket first could let its number be reused
    // while the thread still reads from it.
    ~Impl() {
        stop_ = true;
        thread_.join();
        closeSocket(socket_);
    }
    // Asks the socket itself, so a port the system chose for a request of 0 is reported as its
    // real number. Gives 0 if the socket cannot be asked.
    int port() const {
        sockaddr_in bound{};
        socklen_t length = sizeof(bound);
        if (getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
        return ntohs(bound.sin_port);
    }

private:
    void run() {
        // Larger than the biggest UDP payload, so a datagram is not cut short.
        std::vector<uint8_t> buffer(65536);
        while (!stop_) {
            // A short wait, so that closing never waits long for the thread.
            if (waitReadable(socket_, 20) <= 0) continue;
            const auto size = recv(socket_, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
            // Zero here is an empty datagram, not a closed connection as it would be with TCP, so
            // the loop goes on after it as it does after an error.
            if (size <= 0) continue;
            readOscPacket(buffer.data(), static_cast<std::size_t>(size), onMessage_, onError_);
        }
    }

    SocketHandle socket_;
    MessageHandler onMessage_;
    ErrorHandler onError_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

OscReceiver::OscReceiver(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OscReceiver::~OscReceiver() = default;

int OscReceiver::port() const { return impl_->port(); }

std::unique_ptr<OscReceiver> OscReceiver::open(const std::string& host, int port, MessageHandler onMessage,
                                               ErrorHandler onError, std::string& error) {
    if (port < 0 || port > 65535) {
        error = "port " + std::to_string(port) + " is not between 0 and 65535";
        return nullptr;
    }
    // Has to come before the address lookup, because Windows refuses that too until its socket
    // library is started.
    if (!startSockets()) {
        error = "the network is not available (" + socketErrorText(lastSocketErrorCode()) + ")";
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int failed = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); failed != 0 || !found) {
        error = "cannot use the address \"" + host + "\": " + gai_strerror(failed);
        return nullptr;
    }
#ifdef _WIN32
    const SocketHandle fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Like SOCK_CLOEXEC: the programs this one starts do not inherit the socket.
    if (fd != NoSocket) SetHandleInformation(reinterpret_cast<HANDLE>(fd), HANDLE_FLAG_INHERIT, 0);
#else
    const SocketHandle fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
#endif
    if (fd == NoSocket) {
        error = socketErrorText(lastSocketErrorCode());
        freeaddrinfo(found);
        return nullptr;
    }
    // Plenty of room for bursts of small messages while the main thread draws a frame.
    const int receiveBuffer = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof(receiveBuffer));
#ifdef _WIN32
    // Without it Windows lets a second program bind the same port and steal its packets.
    const BOOL exclusive = TRUE;
    setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof(exclusive));
#endif
    const int bound = ::bind(fd, found->ai_addr, static_cast<int>(found->ai_addrlen));
    // The text is taken before the address list is freed, since a later call may overwrite the
    // system's last error.
    const std::string bindError = bound != 0 ? socketErrorText(lastSocketErrorCode()) : std::string();
    freeaddrinfo(found);
    if (bound != 0) {
        error = bindError;
        closeSocket(fd);
        return nullptr;
    }
    return std::unique_ptr<OscReceiver>(
        new OscReceiver(std::make_unique<Impl>(fd, std::move(onMessage), std::move(onError))));
}

OscSender::OscSender(void* address) : address_(address) {}
OscSender::~OscSender() { lo_address_free(static_cast<lo_address>(address_)); }

std::unique_ptr<OscSender> OscSender::open(const std::string& host, int port, std::string& error) {
    if (port <= 0 || port > 65535) {
        error = "port " + std::to_string(port) + " is not between 1 and 65535";
        return nullptr;
    }
    // liblo takes the port as text. The address belongs to the sender, whose destructor frees it.
    lo_address address = lo_address_new(host.c_str(), std::to_string(port).c_str());
    if (!address) {
        error = "cannot send to \"" + host + "\"";
        return nullptr;
    }
    return std::unique_ptr<OscSender>(new OscSender(address));
}

// Success means the system accepted the datagram, not that anyone received it: UDP gives no
// answer.
bool OscSender::send(const char* path) { return lo_send(static_cast<lo_address>(address_), path, "") >= 0; }

// The type string must match the value passed after it, as liblo reads its variable arguments by
// it. A double fits neither this overload nor the integer one better, so callers must pass a real
// float.
bool OscSender::send(const char* path, float value) {
    return lo_send(static_cast<lo_address>(address_), path, "f", value) >= 0;
}

bool OscSender::send(const char* path, int32_t value) {
    return lo_send(static_cast<lo_address>(address_), path, "i", value) >= 0;
}

}  // namespace velloran::platform
