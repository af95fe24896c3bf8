#pragma once
// Starting another program and waiting for it: posix_spawnp on Linux, CreateProcessW on Windows.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace velloran::platform {

// Runs `args[0]` (looked up on PATH) with the arguments after it and waits for it to end. Its
// standard input is empty and its standard output is discarded; its standard error reaches ours
// when `showErrors` (on Windows it is read through a pipe and passed on, so a program without a
// console still shows it), and is discarded otherwise. No console window opens for it.
// Once `stop` is set the program is asked to end: SIGINT on Linux (a terminal's Ctrl+C reaches
// it by itself; a SIGTERM sent to this process alone does not), TerminateProcess on Windows (no
// console signal reaches a program started without a console).
// Returns its exit status, or -1 when it could not be started or did not end normally.
int runProcess(const std::vector<std::string>& args, bool showErrors, const std::atomic<bool>* stop = nullptr);

// One argument quoted for a Windows command line so that the C run-time's parser
// (CommandLineToArgvW's rules) gives back exactly `arg`: spaces, tabs, quotes and the
// backslashes before them survive.
std::string quoteWindowsArgument(std::string_view arg);

// The arguments joined into one Windows command line.
std::string windowsCommandLine(const std::vector<std::string>& args);

}  // namespace velloran::platform
