#pragma once
// TCP over IPv4 without blocking, kept behind two small classes so that nothing above this
// floor sees a socket. Every call returns at once: a connect goes on in the background (see
// TcpStream::poll), a send takes what the system accepts now, a receive gives what has come.
//
// A TcpListener listens on one address and port (the caller says which) and hands over each
// connection that has arrived. A TcpStream is one connection, made by connect or by accept.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velloran::platform {

class TcpStream {
public:
    enum class State { Connecting, Open, Closed };

    // Starts connecting to host:port (an IPv4 address or a host name). Null with `error` set
    // when no connection can even be started (an unknown host, no socket).
    static std::unique_ptr<TcpStream> connect(const std::string& host, int port, std::string& error);
    ~TcpStream();
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Where the connection stands; a pending connect is finished here when it has. `error` says
    // why a connection is closed ("Connection refused").
    State poll();
    const std::string& error() const { return error_; }

    // Sends what the system takes now: the bytes taken (0 when its buffer is full), or -1 when
    // the connection is gone.
    long send(const uint8_t* data, std::size_t size);
    // Reads what has arrived, up to `capacity`: the bytes read (0 when nothing is waiting), or
    // -1 when the peer closed the connection or it failed.
    long receive(uint8_t* data, std::size_t capacity);
    // Bytes a send would surely take whole right now (a lower estimate); SIZE_MAX where the
    // system cannot tell. A caller that must not split a message sends no more than this.
    std::size_t sendRoom() const;
    // Small messages leave at once instead of waiting to be merged with later ones.
    void setNoDelay();
    // Asks for a send buffer of about this many bytes.
    void setSendBuffer(std::size_t bytes);
    void close();

private:
    // A socket descriptor on Linux, a SOCKET on Windows; -1 when there is none.
    explicit TcpStream(std::intptr_t handle, State state);
    std::intptr_t handle_ = -1;
    State state_ = State::Closed;
    std::string error_;
    friend class TcpListener;
};

class TcpListener {
public:
    // Listens on host:port (port 0: the system chooses, see port()). Null with `error` set
    // ("Address already in use", "not an IPv4 address").
    static std::unique_ptr<TcpListener> open(const std::string& host, int port, std::string& error);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // The next connection that has arrived, or null when none is waiting.
    std::unique_ptr<TcpStream> accept();
    int port() const { return port_; }

private:
    explicit TcpListener(std::intptr_t handle, int port) : handle_(handle), port_(port) {}
    std::intptr_t handle_ = -1;
    int port_ = 0;
};

}  // namespace velloran::platform
