/*
 * Wraps the two socket libraries' start-up and error reporting. A failure's code has to be fetched
 * right after the failing call, before another call can replace it, and then turned into words.
 */
#include "platform/SocketErrors.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#endif

namespace velloran::platform {

#ifdef _WIN32
bool startSockets() {
    // The static runs its initializer once, even with several threads calling, and a failed start
    // is remembered, not retried.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

int lastSocketErrorCode() { return WSAGetLastError(); }

std::string socketErrorText(int code) {
    switch (code) {
        case WSAECONNREFUSED: return "Connection refused";
        case WSAECONNRESET: return "Connection reset by peer";
        case WSAECONNABORTED: return "Software caused connection abort";
        case WSAETIMEDOUT: return "Connection timed out";
        case WSAEHOSTUNREACH: return "No route to host";
        case WSAENETUNREACH: return "Network is unreachable";
        case WSAEADDRINUSE: return "Address already in use";
        case WSAEADDRNOTAVAIL: return "Cannot assign requested address";
        case WSAEACCES: return "Permission denied";
        default: break;
    }
    // The system allocates this buffer, so it is copied into the string before LocalFree. It stays
    // null when no text exists, giving "socket error 12345" for code 12345.
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = text ? text : "socket error " + std::to_string(code);
    if (text) LocalFree(text);
    // System messages end in a full stop and line break; "Failed.\r\n" becomes "Failed".
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}
#else
bool startSockets() { return true; }
int lastSocketErrorCode() { return errno; }
std::string socketErrorText(int code) { return std::strerror(code); }
#endif

}  // namespace velloran::platform
