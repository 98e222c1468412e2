/*
 * Checks connection probing against listeners and unused ports on the loopback address, so no
 * outside host is needed. The overall check asks the IM host first and turns to the web hosts only
 * if that fails. What it prints is captured, because the text shows which path was taken.
 */
#include "common/util/OHelperNetwork.h"

#include "testing/StdoutCapture.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>
#include <regex>

namespace o_helper_network_test {

namespace {

// A loopback peer that accepts and hangs up at once.
struct Listener : ovtest::LoopbackAcceptor {
    Listener() : ovtest::LoopbackAcceptor([](int) {}) {}
};

OHelper::NetworkProbeHosts hosts(int imPort, int webPort)
{
    OHelper::NetworkProbeHosts h;
    h.imHost = {"127.0.0.1", imPort};
    // All web hosts get the same address, so they succeed or fail together.
    for (auto& web : h.webHosts)
        web = {"127.0.0.1", webPort};
    return h;
}

class OHelperNetworkTest : public ::testing::Test {
protected:
    // The probe hosts outlive a single test, so the defaults are put back to keep one case from
    // affecting the next.
    void TearDown() override { OHelper::SetNetworkProbeHosts(OHelper::NetworkProbeHosts{}); }
};

TEST_F(OHelperNetworkTest, testConnectSucceedsOnlyWhenSomethingListens)
{
    Listener open;
    const int closed = ovtest::unusedLoopbackPort();
    EXPECT_TRUE(OHelper::TestConnect("127.0.0.1", open.port()));
    EXPECT_TRUE(OHelper::TestConnect("localhost", open.port()));
    EXPECT_FALSE(OHelper::TestConnect("127.0.0.1", closed));
    EXPECT_FALSE(OHelper::TestConnect("", open.port()));
    EXPECT_FALSE(OHelper::TestConnect("127.0.0.1", 0));
}

TEST_F(OHelperNetworkTest, reachableImServiceAnswersWithoutProbingTheWeb)
{
    Listener im;
    // Nothing listens on the web port, so a true answer can come only from the IM host. The empty
    // output confirms that no web result was reported.
    const int closed = ovtest::unusedLoopbackPort();
    OHelper::SetNetworkProbeHosts(hosts(im.port(), closed));
    ovtest::StdoutCapture capture;
    EXPECT_TRUE(CheckNetworkConnected());
    EXPECT_EQ("", capture.take());
}

TEST_F(OHelperNetworkTest, webHostReachableReportsOk)
{
    const int closed = ovtest::unusedLoopbackPort();
    Listener web;
    OHelper::SetNetworkProbeHosts(hosts(closed, web.port()));
    ovtest::StdoutCapture capture;
    EXPECT_TRUE(CheckNetworkConnected());
    // Just one line is expected although every web host would answer, so the first success ends
    // the probing.
    EXPECT_EQ("test connect 127.0.0.1 ok\n", capture.take());
}

TEST_F(OHelperNetworkTest, failuresAreCountedAndReported)
{
    const int closed = ovtest::unusedLoopbackPort();
    OHelper::SetNetworkProbeHosts(hosts(closed, closed));
    ovtest::StdoutCapture first;
    EXPECT_FALSE(CheckNetworkConnected());
    const std::string firstText = first.take();
    ovtest::StdoutCapture second;
    EXPECT_FALSE(CheckNetworkConnected());
    const std::string secondText = second.take();

    // The pattern must match the entire output, so a failed round prints a single line. The
    // seconds vary and are not compared.
    const std::regex line(R"(test connect 127\.0\.0\.1 failed, used \d+ seconds, failed_count=(\d+)\n)");
    std::smatch firstMatch, secondMatch;
    ASSERT_TRUE(std::regex_match(firstText, firstMatch, line)) << firstText;
    ASSERT_TRUE(std::regex_match(secondText, secondMatch, line)) << secondText;
    // The failure count carries over from call to call and may not start at zero here, so only the
    // step of one is checked.
    EXPECT_EQ(std::stoi(firstMatch[1]) + 1, std::stoi(secondMatch[1]));
}

TEST_F(OHelperNetworkTest, imHostIsUnsetByDefault)
{
    const OHelper::NetworkProbeHosts defaults;
    // No IM host is built in. An empty name has to be replaced through SetNetworkProbeHosts before
    // that probe can succeed.
    EXPECT_EQ("", defaults.imHost.host);
    EXPECT_EQ(5222, defaults.imHost.port);
    for (const auto& web : defaults.webHosts)
        EXPECT_EQ(80, web.port);
}

} // namespace

} // namespace o_helper_network_test
