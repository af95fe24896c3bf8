#pragma once
// Open Sound Control over UDP, kept behind two small classes so that nothing above this floor
// sees liblo or a socket.
//
// OscReceiver binds one UDP socket to the address and port it is given (127.0.0.1 unless the
// caller asks for another) and reads it on a thread of its own. liblo decodes each datagram;
// bundles are unpacked here, element by element. Every message reaches the message handler on
// that thread, every datagram liblo refuses reaches the error handler with what was wrong.
// The handlers must be quick and must not block: they run once per message.
//
// OscSender sends single messages to one host and port.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velloran::platform {

// One received message: its address, its type tags ("f", "if", ...) and the numeric value of
// each argument (NaN where the argument is not a number: a string, a blob, ...).
struct OscMessageView {
    std::string_view path;
    std::string_view types;
    std::span<const double> numbers;
};

// True for the tags of numeric arguments: 32- and 64-bit integers and floats.
bool isNumericOscType(char type);

class OscReceiver {
public:
    using MessageHandler = std::function<void(const OscMessageView& message)>;
    using ErrorHandler = std::function<void(std::string_view what)>;

    // Binds host:port and starts receiving. Returns null with `error` set ("Address already in
    // use", "not an IPv4 address") when the socket cannot be made; nothing keeps running then.
    // Port 0 lets the system choose (see port()).
    static std::unique_ptr<OscReceiver> open(const std::string& host, int port, MessageHandler onMessage,
                                             ErrorHandler onError, std::string& error);
    ~OscReceiver();
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;

    int port() const;  // the bound port

    class Impl;

private:
    explicit OscReceiver(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Decodes one datagram as the receiver does: a message, or a bundle of them (nested up to a
// limit), each message to `onMessage` and each problem to `onError`, on the calling thread.
void readOscPacket(const uint8_t* data, std::size_t size, const OscReceiver::MessageHandler& onMessage,
                   const OscReceiver::ErrorHandler& onError);

class OscSender {
public:
    // Null with `error` set when the host or port cannot be used.
    static std::unique_ptr<OscSender> open(const std::string& host, int port, std::string& error);
    ~OscSender();
    OscSender(const OscSender&) = delete;
    OscSender& operator=(const OscSender&) = delete;

    bool send(const char* path);               // a message without arguments
    bool send(const char* path, float value);  // one 32-bit float
    bool send(const char* path, int32_t value);

private:
    explicit OscSender(void* address);
    void* address_;  // lo_address
};

}  // namespace velloran::platform
