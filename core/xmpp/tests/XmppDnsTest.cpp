#include "core/xmpp/XmppDns.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Srv {
    uint16_t priority, weight, port;
    std::string target;
};

std::string u16(uint16_t v)
{
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xff)};
}

std::string encodeName(const std::string& name)
{
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        out += static_cast<char>(dot - start);
        out += name.substr(start, dot - start);
        start = dot + 1;
    }
    return out + '\0';
}

// An answer to a query: its header id and question echoed, then the records
// (the first record's name compressed as a pointer to the question).
std::string answerFor(const std::string& query, const std::vector<Srv>& records, int rcode = 0)
{
    std::string a = query.substr(0, 2) + "\x81" + static_cast<char>(0x80 | rcode) + u16(1) +
                    u16(static_cast<uint16_t>(records.size())) + u16(0) + u16(0);
    a += query.substr(12);
    for (const Srv& r : records) {
        std::string rdata = u16(r.priority) + u16(r.weight) + u16(r.port) + encodeName(r.target);
        a += std::string("\xc0\x0c", 2) + u16(33) + u16(1) + std::string("\0\0\x0e\x10", 4) +
             u16(static_cast<uint16_t>(rdata.size())) + rdata;
    }
    return a;
}

// A UDP name server on loopback that answers through a callback (empty: silent).
class FakeDnsServer {
public:
    using Responder = std::function<std::vector<std::string>(const std::string& query)>;

    explicit FakeDnsServer(Responder responder)
        : m_responder(std::move(responder))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FakeDnsServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    unsigned short port() const { return m_port; }
    std::vector<std::string> queries() const { return m_queries; }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char buf[1024];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0)
                continue;
            std::string q(buf, static_cast<size_t>(n));
            m_queries.push_back(q);
            for (const std::string& reply : m_responder(q))
                ::sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }
    Responder m_responder;
    int m_fd = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::string> m_queries;
};

class XmppDnsTest : public ::testing::Test {
protected:
    void TearDown() override { XmppDns_SetConfig(nullptr); }
    // Points the lookup at 127.0.0.1:port through a resolver file of its own.
    void useServer(unsigned short port, const std::string& extraLines = "")
    {
        conf = dir.file("resolv.conf");
        ovtest::writeFile(conf, "# test\nsearch example\n" + extraLines + "nameserver 127.0.0.1\n");
        XmppDnsConfig cfg{conf.c_str(), port, 300};
        XmppDns_SetConfig(&cfg);
    }
    int resolve(std::string* target, unsigned short* port)
    {
        char buf[2048];
        int rc = XmppDns_ResolveSrv("xmpp-client", "tcp", "example.org", buf, sizeof buf, port);
        *target = buf;
        return rc;
    }
    ovtest::TempDir dir;
    std::string conf;
};

TEST_F(XmppDnsTest, queryBytesFollowRfc1035)
{
    unsigned char buf[512];
    int n = XmppDns_BuildQuery("_xmpp-client._tcp.example.org", 0x3039, buf, sizeof buf);
    std::string expected = std::string("\x30\x39\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) +
                           encodeName("_xmpp-client._tcp.example.org") + std::string("\x00\x21\x00\x01", 4);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), expected);
    EXPECT_EQ(XmppDns_BuildQuery((std::string(64, 'a') + ".org").c_str(), 1, buf, sizeof buf), -1);
    EXPECT_EQ(XmppDns_BuildQuery("a..b", 1, buf, sizeof buf), -1);
}

TEST_F(XmppDnsTest, nameServersComeFromResolverFileInOrder)
{
    std::string path = dir.file("r.conf");
    ovtest::writeFile(path, "nameserver 10.0.0.1\n# nameserver 1.1.1.1\nnameserver fe80::1\n"
                            "options ndots:2\nnameserver   192.168.1.1  \nnameserver bogus\n");
    char servers[16][16];
    ASSERT_EQ(XmppDns_ReadNameServers(path.c_str(), servers, 16), 2);
    EXPECT_STREQ(servers[0], "10.0.0.1");
    EXPECT_STREQ(servers[1], "192.168.1.1");
    EXPECT_EQ(XmppDns_ReadNameServers(dir.file("missing").c_str(), servers, 16), 0);
}

TEST_F(XmppDnsTest, srvAnswerGivesTargetAndPortLastRecordWins)
{
    FakeDnsServer dns([](const std::string& q) {
        return std::vector<std::string>{answerFor(q, {{10, 5, 5223, "first.example.org"}, {20, 0, 5269, "xmpp.example.org"}})};
    });
    useServer(dns.port());
    std::string target;
    unsigned short port = 0;
    EXPECT_EQ(resolve(&target, &port), 1);
    EXPECT_EQ(target, "xmpp.example.org");
    EXPECT_EQ(port, 5269);
    ASSERT_EQ(dns.queries().size(), 1u);
    std::string q = dns.queries()[0];
    EXPECT_EQ(q.substr(2, 10), std::string("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    EXPECT_EQ(q.substr(12), encodeName("_xmpp-client._tcp.example.org") + std::string("\x00\x21\x00\x01", 4));
}

TEST_F(XmppDnsTest, answersWithWrongIdAreIgnoredUntilTheRightOne)
{
    FakeDnsServer dns([](const std::string& q) {
        std::string forged = answerFor(q, {{0, 0, 1, "evil.example.net"}});
        forged[0] = static_cast<char>(forged[0] ^ 0x55);
        return std::vector<std::string>{forged, answerFor(q, {{0, 0, 5222, "good.example.org"}})};
    });
    useServer(dns.port());
    std::string target;
    unsigned short port = 0;
    EXPECT_EQ(resolve(&target, &port), 1);
    EXPECT_EQ(target, "good.example.org");
}

TEST_F(XmppDnsTest, queryIdsAreRandomPerLookup)
{
    FakeDnsServer dns([](const std::string& q) { return std::vector<std::string>{answerFor(q, {})}; });
    useServer(dns.port());
    std::string target;
    unsigned short port;
    for (int i = 0; i < 4; ++i)
        resolve(&target, &port);
    auto qs = dns.queries();
    ASSERT_EQ(qs.size(), 4u);
    bool differ = false;
    for (const auto& q : qs)
        differ = differ || q.substr(0, 2) != qs[0].substr(0, 2);
    EXPECT_TRUE(differ);
}

struct FallbackCase {
    const char* name;
    std::function<std::vector<std::string>(const std::string&)> responder;
};

class XmppDnsFallbackTest : public XmppDnsTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(XmppDnsFallbackTest, withoutUsableRecordFallsBackToDomainAnd5222)
{
    FakeDnsServer dns(GetParam().responder);
    useServer(dns.port());
    std::string target;
    unsigned short port = 0;
    EXPECT_EQ(resolve(&target, &port), 0);
    EXPECT_EQ(target, "example.org");
    EXPECT_EQ(port, 5222);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, XmppDnsFallbackTest,
    ::testing::Values(
        FallbackCase{"noRecords", [](const std::string& q) { return std::vector<std::string>{answerFor(q, {})}; }},
        FallbackCase{"nameError", [](const std::string& q) { return std::vector<std::string>{answerFor(q, {}, 3)}; }},
        FallbackCase{"silent", [](const std::string&) { return std::vector<std::string>{}; }},
        FallbackCase{"truncatedAnswer",
                     [](const std::string& q) {
                         std::string a = answerFor(q, {{0, 0, 5222, "x.example.org"}});
                         return std::vector<std::string>{a.substr(0, a.size() - 5)};
                     }},
        FallbackCase{"pointerLoop",
                     [](const std::string& q) {
                         std::string a = answerFor(q, {{0, 0, 5222, "x.example.org"}});
                         // The record's name points at itself.
                         size_t at = q.size();
                         a[at] = static_cast<char>(0xc0 | (at >> 8));
                         a[at + 1] = static_cast<char>(at & 0xff);
                         return std::vector<std::string>{a};
                     }},
        FallbackCase{"otherQuestion",
                     [](const std::string& q) {
                         std::string a = answerFor(q, {{0, 0, 5222, "x.example.org"}});
                         a[15] = 'q';
                         return std::vector<std::string>{a};
                     }}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

TEST_F(XmppDnsTest, noNameServersFallsBackAtOnce)
{
    std::string path = dir.file("empty.conf");
    ovtest::writeFile(path, "search example\n");
    XmppDnsConfig cfg{path.c_str(), 53, 300};
    XmppDns_SetConfig(&cfg);
    std::string target;
    unsigned short port = 0;
    EXPECT_EQ(resolve(&target, &port), 0);
    EXPECT_EQ(target, "example.org");
    EXPECT_EQ(port, 5222);
}

}  // namespace
