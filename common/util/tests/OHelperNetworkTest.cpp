#include "common/util/OHelperNetwork.h"

#include "testing/StdoutCapture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listening socket on 127.0.0.1; connections complete in the kernel backlog.
class Listener {
public:
    explicit Listener(bool listening)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        if (listening) {
            ::listen(m_fd, 16);
        } else {
            // The port is free again: connecting is refused.
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

OHelper::NetworkProbeHosts hosts(int imPort, int webPort)
{
    OHelper::NetworkProbeHosts h;
    h.imHost = {"127.0.0.1", imPort};
    for (auto& web : h.webHosts)
        web = {"127.0.0.1", webPort};
    return h;
}

class OHelperNetworkTest : public ::testing::Test {
protected:
    void TearDown() override { OHelper::SetNetworkProbeHosts(OHelper::NetworkProbeHosts{}); }
};

TEST_F(OHelperNetworkTest, testConnectSucceedsOnlyWhenSomethingListens)
{
    Listener open(true);
    Listener closed(false);
    EXPECT_TRUE(OHelper::TestConnect("127.0.0.1", open.port()));
    EXPECT_TRUE(OHelper::TestConnect("localhost", open.port()));
    EXPECT_FALSE(OHelper::TestConnect("127.0.0.1", closed.port()));
    EXPECT_FALSE(OHelper::TestConnect("", open.port()));
    EXPECT_FALSE(OHelper::TestConnect("127.0.0.1", 0));
}

TEST_F(OHelperNetworkTest, reachableImServiceAnswersWithoutProbingTheWeb)
{
    Listener im(true);
    Listener closed(false);
    OHelper::SetNetworkProbeHosts(hosts(im.port(), closed.port()));
    ovtest::StdoutCapture capture;
    EXPECT_TRUE(CheckNetworkConnected());
    EXPECT_EQ("", capture.take());
}

TEST_F(OHelperNetworkTest, webHostReachableReportsOk)
{
    Listener closed(false);
    Listener web(true);
    OHelper::SetNetworkProbeHosts(hosts(closed.port(), web.port()));
    ovtest::StdoutCapture capture;
    EXPECT_TRUE(CheckNetworkConnected());
    EXPECT_EQ("test connect 127.0.0.1 ok\n", capture.take());
}

TEST_F(OHelperNetworkTest, failuresAreCountedAndReported)
{
    Listener closed(false);
    OHelper::SetNetworkProbeHosts(hosts(closed.port(), closed.port()));
    ovtest::StdoutCapture first;
    EXPECT_FALSE(CheckNetworkConnected());
    const std::string firstText = first.take();
    ovtest::StdoutCapture second;
    EXPECT_FALSE(CheckNetworkConnected());
    const std::string secondText = second.take();

    const std::regex line(R"(test connect 127\.0\.0\.1 failed, used \d+ seconds, failed_count=(\d+)\n)");
    std::smatch firstMatch, secondMatch;
    ASSERT_TRUE(std::regex_match(firstText, firstMatch, line)) << firstText;
    ASSERT_TRUE(std::regex_match(secondText, secondMatch, line)) << secondText;
    EXPECT_EQ(std::stoi(firstMatch[1]) + 1, std::stoi(secondMatch[1]));
}

TEST_F(OHelperNetworkTest, imHostIsUnsetByDefault)
{
    const OHelper::NetworkProbeHosts defaults;
    EXPECT_EQ("", defaults.imHost.host);
    EXPECT_EQ(5222, defaults.imHost.port);
    for (const auto& web : defaults.webHosts)
        EXPECT_EQ(80, web.port);
}

} // namespace
