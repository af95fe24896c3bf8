#pragma once
// What the OSC and TCP sockets share: starting the system's sockets and their failures in words.

#include <string>

namespace velloran::platform {

// Starts the system's sockets once for the process (Winsock on Windows, left running until the
// process ends); always true on Linux.
bool startSockets();
// The code of the last socket call's failure: errno, or WSAGetLastError on Windows.
int lastSocketErrorCode();
// A socket failure in words; the ones a user can act on read the same on every platform
// ("Address already in use", "Connection refused").
std::string socketErrorText(int code);

}  // namespace velloran::platform
