// The development server started again on its state folder, after a crash,
// takes every port of its earlier runs back, also while connections of the
// last run wait out TIME_WAIT, so that running clients find it again.
#include "testing/StateFile.h"
#include "testing/TestTime.h"
#include "testing/devserver/tests/DevClientSupport.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <poll.h>
#include <unistd.h>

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
    const std::map<std::string, int> first = Ports(run.state.path());
    std::vector<std::string> names;
    for (const auto& port : first)
        names.push_back(port.first);
    ASSERT_EQ(names, (std::vector<std::string>{"chat", "cms", "files", "im", "offlineFiles", "relay", "stun",
                                               "web", "work"}));
    for (int restart = 1; restart <= kRestarts; ++restart) {
        // A connection to every server; the server's side closes first when it
        // dies, so that side waits out TIME_WAIT on the server's port.
        std::vector<int> connections;
        for (const auto& port : first) {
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
        EXPECT_EQ(first, Ports(run.state.path())) << "restart " << restart;
    }
    EXPECT_EQ(run.log().find("is taken"), std::string::npos) << run.log();
    EXPECT_EQ(0, run.server.stop());
}

} // namespace
} // namespace dev_server_ports_test
