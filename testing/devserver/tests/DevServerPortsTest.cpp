// The development server started again on its state folder, after a crash,
// takes every port of its earlier runs back, also while connections of the
// last run wait out TIME_WAIT, so that running clients find it again. Only a
// port another program took while it was down is given up, and said so.
#include "testing/StateFile.h"
#include "testing/TestTime.h"
#include "testing/devserver/tests/DevClientSupport.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace dev_server_ports_test {
namespace {

using namespace devtest;

constexpr int kRestarts = 10;

std::map<std::string, int> Ports(const std::string& stateDir)
{
    std::map<std::string, int> ports;
    const Json::Value saved = ovtest::StateFile(stateDir + "/ports.json").load();
    for (const std::string& name : saved.getMemberNames())
        ports[name] = saved[name].asInt();
    return ports;
}

// Whether another program holds one of the count ports from port on: a bind
// made as the servers make theirs (reusable, so TIME_WAIT does not count)
// is refused.
bool heldElsewhere(int port, int count)
{
    for (int p = port; p < port + count; ++p) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(p));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool taken = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
                           ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
                           errno == EADDRINUSE;
        if (fd >= 0)
            ::close(fd);
        if (taken)
            return true;
    }
    return false;
}

// Waits until the peer closed fd (its end of file, after what it sent first:
// the address server answers at once), within generous bounds.
bool closedByPeer(int fd)
{
    char bytes[1024];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ovtest::scaled(15000)) != 1)
            return false;
        if (::read(fd, bytes, sizeof bytes) <= 0)
            return true;
    }
}

TEST(DevServerPortsTest, tenRestartsAfterCrashesWithOpenConnectionsKeepEveryPort)
{
    ServerRun run;
    ASSERT_TRUE(run.server.waitReady()) << run.log();
    std::map<std::string, int> ports = Ports(run.state.path());
    std::vector<std::string> names;
    for (const auto& port : ports)
        names.push_back(port.first);
    ASSERT_EQ(names, (std::vector<std::string>{"chat", "cms", "files", "im", "offlineFiles", "relay", "stun",
                                               "web", "work"}));
    int given = 0;
    for (int restart = 1; restart <= kRestarts; ++restart) {
        // A connection to every server; the server's side closes first when it
        // dies, so that side waits out TIME_WAIT on the server's port.
        std::vector<int> connections;
        for (const auto& port : ports) {
            const int fd = ovtest::connectLoopback(port.second);
            ASSERT_GE(fd, 0) << port.first << " at restart " << restart;
            connections.push_back(fd);
        }
        run.server.kill();
        for (int fd : connections) {
            EXPECT_TRUE(closedByPeer(fd));
            ::close(fd);
        }
        run.server.start();
        ASSERT_TRUE(run.server.waitReady()) << run.log();
        const std::map<std::string, int> now = Ports(run.state.path());
        for (const auto& port : ports) {
            if (now.at(port.first) == port.second)
                continue;
            // Other tests draw ports from the same range while this one is down.
            const int count = port.first == "work" ? 6 : 1;
            EXPECT_TRUE(heldElsewhere(port.second, count))
                << port.first << " left port " << port.second << " at restart " << restart;
            ++given;
        }
        ports = now;
    }
    EXPECT_EQ(given > 0, run.log().find("is taken") != std::string::npos) << run.log();
    EXPECT_EQ(0, run.server.stop());
}

} // namespace
} // namespace dev_server_ports_test
