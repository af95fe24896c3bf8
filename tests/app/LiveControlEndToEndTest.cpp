// The program with a project that listens for OSC on a port another program already holds:
// it says so and plays on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ShellState.h"
#include "project/Demo.h"
#include "project/ProjectFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Window.h"

using namespace velloran;
using namespace velloran::test;
using namespace std::chrono_literals;

namespace {

// A UDP socket on 127.0.0.1 with a port the system chose; closed with the object.
struct HeldPort {
    HeldPort() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof(at));
        socklen_t length = sizeof(at);
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
    }
    ~HeldPort() { close(fd); }
    int fd = -1;
    int port = 0;
};

}  // namespace

TEST(LiveControlEndToEnd, APortInUseIsReportedAndTheDemoPlaysOn) {
    X11Session x;
    ASSERT_TRUE(x.ok()) << "no X display (run under xvfb-run)";
    ScratchDir dir;
    HeldPort held;
    ASSERT_GT(held.port, 0);
    {
        // The default project, listening on the held port; written without a GL context.
        auto demo = Demo::makeDefault({.dataOnly = true});
        demo->live.osc = OscInSettings{held.port, std::nullopt};
        saveJsonProject(*demo, dir.file("content.dat.json"), false);
    }
    ChildProcess program(binaryPath("velloran"), {}, dir.path(), dir.file("output.txt"));
    auto window = x.waitForWindow("Velloran :: 0.10", 20s);
    ASSERT_TRUE(window) << readFile(dir.file("output.txt"));
    const std::string expected =
        "OSC cannot listen on 127.0.0.1:" + std::to_string(held.port) + ": Address already in use";
    EXPECT_TRUE(waitFor([&] { return readFile(dir.file("output.txt")).find(expected) != std::string::npos; }, 20s))
        << readFile(dir.file("output.txt"));
    const long before = processCpuTicks(program.pid());
    EXPECT_TRUE(waitFor([&] { return processCpuTicks(program.pid()) > before; }, 20s)) << "the frame loop stopped";
    EXPECT_TRUE(program.running());
    x.sendCloseRequest(*window);
    EXPECT_EQ(program.wait(15s), 0);
}
