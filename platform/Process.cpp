/*
 * Runs another program, waits for it and returns its exit code, or -1 when it cannot be started or
 * its end cannot be read. Its input and output are tied to the null device, and its error text is
 * shown only on request. While it runs, both versions of runProcess look at the caller's stop flag
 * about every 20 ms, ask or force the child to end once, and then keep waiting until it has.
 * Windows takes one command line instead of a list, so the arguments are first quoted and joined
 * there.
 */
#include "platform/Process.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <vector>

#include "platform/Unicode.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;
#endif

namespace velloran::platform {

std::string quoteWindowsArgument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each one is doubled and the quote escaped.
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // Before the closing quote they are doubled too, so that it stays a closing quote.
    quoted.append(backslashes * 2, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string windowsCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        // No quoted argument is empty, so an empty line here can only mean the first argument.
        if (!line.empty()) line.push_back(' ');
        line += quoteWindowsArgument(arg);
    }
    return line;
}

#ifdef _WIN32

int runProcess(const std::vector<std::string>& args, bool showErrors, const std::atomic<bool>* stop) {
    if (args.empty()) return -1;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        CloseHandle(nul);
        return -1;
    }
    // The child must not inherit the read end, which was created inheritable along with the write
    // end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul;
    startup.StartupInfo.hStdOutput = nul;
    startup.StartupInfo.hStdError = writeEnd;
    // The child inherits these two handles and no other (not the program's open files).
    HANDLE inherited[] = {nul, writeEnd};
    SIZE_T listSize = 0;
    // This first call is expected to fail: it only reports how much room the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<char> list(listSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    const bool limited = InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) &&
                         UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                   sizeof(inherited), nullptr, nullptr);
    if (limited) startup.lpAttributeList = attributes;
    // CreateProcessW may write into the command line it is given, so it needs a buffer of its own.
    std::wstring commandLine = widen(windowsCommandLine(args));
    PROCESS_INFORMATION child{};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (limited ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                        &startup.StartupInfo, &child);
    if (limited) DeleteProcThreadAttributeList(attributes);
    // Only the child holds the write end now, so the pipe ends when the child does.
    CloseHandle(writeEnd);
    CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    // The pipe is read as its bytes arrive, and the child is looked at every 20 ms, so that a stop
    // request is seen while it runs.
    char buffer[4096];
    const auto drain = [&] {
        DWORD waiting = 0, got = 0;
        // ReadFile would block on an empty pipe and hold up the stop check, so the pipe is peeked
        // at first. It is emptied even when errors are not shown, since a child writing to a full
        // pipe would hang.
        while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
               ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            if (showErrors) {
                std::fwrite(buffer, 1, got, stderr);
                std::fflush(stderr);
            }
        }
    };
    bool asked = false;
    while (WaitForSingleObject(child.hProcess, 20) == WAIT_TIMEOUT) {
        drain();
        if (stop && stop->load() && !asked) {
            // Ends the child at once, without a chance to clean up; the 130 then comes back as its
            // exit code.
            TerminateProcess(child.hProcess, 130);
            asked = true;
        }
    }
    // Picks up what the child wrote between the last look and its end.
    drain();
    CloseHandle(readEnd);
    DWORD status = 0;
    const bool known = GetExitCodeProcess(child.hProcess, &status) != 0;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return known ? static_cast<int>(status) : -1;
}

#else

int runProcess(const std::vector<std::string>& args, bool showErrors, const std::atomic<bool>* stop) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    // The pointers borrow the text in args, which outlives the call. The cast is only there
    // because posix_spawnp wants non-const pointers.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Otherwise the child inherits this program's error stream and writes to it directly.
    if (!showErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so anything but 0 is a failure.
    if (started != 0) return -1;
    int status = 0;
    bool asked = false;
    for (;;) {
        // Without a stop flag this blocks until the child ends. With one it returns 0 at once
        // while the child runs, which leads to the short sleep below.
        const pid_t done = waitpid(child, &status, stop ? WNOHANG : 0);
        if (done == child) break;
        // A signal that interrupts the wait is no failure; the loop simply asks again.
        if (done < 0 && errno != EINTR) return -1;
        // SIGINT is a request, so a child that ignores it is waited for all the same. It is sent
        // once, however long the flag stays set.
        if (stop && stop->load() && !asked) {
            ::kill(child, SIGINT);
            asked = true;
        }
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child that exits with 3 gives 3; one killed by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

}  // namespace velloran::platform
