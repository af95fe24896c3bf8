#pragma once
// Small helpers shared by the tests: scratch directories, data paths, running executables.

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Platform.h"

namespace velloran::test {

// A fresh empty directory under the system temp folder, removed when the object dies.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / platform::utf8Path(name)).string(); }

private:
    std::filesystem::path path_;
};

// Changes the working directory for the lifetime of the object.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& dir);
    ~WorkingDirectory();

private:
    std::filesystem::path previous_;
};

// Copies examples/showcase, resources and all, into the folder `to`.
void copyShowcase(const std::filesystem::path& to);
// A copy of examples/showcase in `scratch`, the working directory until the returned object dies.
std::unique_ptr<WorkingDirectory> insideShowcaseCopy(const ScratchDir& scratch);

// Polls `condition` every 50 ms until it holds (true) or `timeout` passes (false). End-to-end
// tests wait for what they expect to see rather than sleeping a fixed time, so a slow machine
// only makes them slower, never red.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The object called `name` in one of a project's lists; throws, failing the test, when there is
// none.
template <typename T>
T& named(const std::vector<std::unique_ptr<T>>& list, std::string_view name) {
    for (const auto& object : list)
        if (object->name == name) return *object;
    throw std::runtime_error("nothing named \"" + std::string(name) + "\"");
}

std::string testDataPath(const std::string& name);  // tests/data/<name>
std::string binaryPath(const std::string& name);    // <build dir>/<name>
std::string readFile(const std::string& path);
// Empty when the texts are equal, else the neighbourhood of the first difference (project texts
// are long).
std::string difference(const std::string& a, const std::string& b);
void writeFile(const std::string& path, const std::string& bytes);

// A child process started with fork/exec, killed by process id if still running at destruction.
class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& workingDir, const std::string& outputFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    bool running();
    // Waits up to `timeout`; returns the exit code, or -1000 - signal, or -1 on timeout.
    int wait(std::chrono::milliseconds timeout);
    void kill();

private:
    int pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

// Sets (or with null removes) an environment variable of this process.
void setEnvironment(const char* name, const char* value);

// Runs a shell command and returns its standard output (trailing newline kept).
std::string runCommand(const std::string& command, int* exitCode = nullptr);

}  // namespace velloran::test
