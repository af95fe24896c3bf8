/*
 * Gives tests scoped folders, whole-file reading and writing, shell commands and child processes.
 * The scoped objects undo their work in their destructors, so the order in which a test declares
 * them matters: a WorkingDirectory declared after its ScratchDir leaves the folder before the
 * folder is deleted. A ChildProcess moves from running to exited once, and running(), wait() and
 * kill() share the saved status. The working directory and the environment belong to the whole
 * process, so a change to them reaches every thread.
 */
#include "tests/support/TestSupport.h"

#include "tests/support/GlTest.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace velloran::test {

ScratchDir::ScratchDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the folder already exists, so a name clash draws another
    // random number; other errors throw and end the loop.
    for (;;) {
        path_ = base / ("velloran-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        if (std::filesystem::create_directory(path_)) break;
    }
}

ScratchDir::~ScratchDir() {
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// The initializer reads the old directory before the body changes it; a `dir` that cannot be
// entered throws.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

void copyShowcase(const std::filesystem::path& to) {
    std::filesystem::copy(std::filesystem::path(VELLORAN_SOURCE_DIR) / "examples" / "showcase", to,
                          std::filesystem::copy_options::recursive);
}

// The returned object must die before `scratch` does, or the folder is removed while it is still
// the working directory.
std::unique_ptr<WorkingDirectory> insideShowcaseCopy(const ScratchDir& scratch) {
    copyShowcase(scratch.path());
    return std::make_unique<WorkingDirectory>(scratch.path());
}

std::string testDataPath(const std::string& name) { return std::string(VELLORAN_TEST_DATA) + "/" + name; }
std::string binaryPath(const std::string& name) { return std::string(VELLORAN_BINARY_DIR) + "/" + name; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::ostringstream out;
    // An empty file makes this insertion set the fail bit on `out`, but str() still returns the
    // empty string.
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

#ifndef _WIN32
// Processes are started only by the Linux tests.
ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& workingDir, const std::string& outputFile) {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The child leaves through _exit so that it does not flush stdio buffers or run exit
        // handlers copied from the parent. A wrong folder and a failed execv both show up as exit
        // code 127.
        if (chdir(workingDir.c_str()) != 0) _exit(127);
        if (!outputFile.empty()) {
            int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
        }
        // The pointers borrow from `program` and `args`, which live until execv replaces the
        // process. execv needs the closing null.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::running() {
    if (exited_ || pid_ <= 0) return false;
    int status = 0;
    // A successful waitpid reaps the child, after which the system may reuse its id. The status is
    // therefore kept and `exited_` stops later calls from asking again.
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        status_ = status;
        return false;
    }
    return r == 0;
}

// A timeout leaves the child running, so the caller may wait again. A child ended by SIGKILL (9)
// gives -1009.
int ChildProcess::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!exited_) return -1;
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) return -1000 - WTERMSIG(status_);
    return -1;
}

void ChildProcess::kill() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // This wait blocks until the killed child is reaped, so no zombie remains.
        waitpid(pid_, &status, 0);
        exited_ = true;
        status_ = status;
    }
}

std::string runCommand(const std::string& command, int* exitCode) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (exitCode) *exitCode = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    int status = pclose(pipe);
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

#endif

void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1);
    else unsetenv(name);
#endif
}

bool colourNear(Rgba a, Rgba e, int t) {
    // The channels are promoted to int before subtracting, so 0 - 255 is -255 and does not wrap.
    return std::abs(a.r - e.r) <= t && std::abs(a.g - e.g) <= t && std::abs(a.b - e.b) <= t && std::abs(a.a - e.a) <= t;
}

std::string difference(const std::string& a, const std::string& b) {
    if (a == b) return {};
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // With the first difference at 100 the excerpts start at 20. When one text is a prefix of the
    // other, `i` is the shorter length, so substr stays in range for both.
    const size_t from = i > 80 ? i - 80 : 0;
    return "first difference at " + std::to_string(i) + ":\n" + a.substr(from, 200) + "\n---\n" + b.substr(from, 200);
}

}  // namespace velloran::test
