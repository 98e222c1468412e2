/*
 * Checks SRV lookup for an XMPP domain by sending real queries to a fake DNS server on 127.0.0.1.
 * The fixture writes a resolver file, installs it with a port and timeout as the process-wide
 * lookup configuration, then runs one lookup and collects its result code, target and port. A
 * server must therefore exist before useServer, and useServer must come before lookup. The
 * parameterized cases send good, forged, damaged or absent answers through the same path and
 * expect either the good record or the fallback to the domain itself.
 */
#include "core/xmpp/XmppDns.h"
#include "testing/TempDir.h"
#include "testing/xmpp/FakeDnsServer.h"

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

namespace xmpp_dns_test {

namespace {

using ovtest::FakeDnsServer;
using Srv = FakeDnsServer::Srv;

std::string encodeName(const std::string& name)
{
    return FakeDnsServer::encodeName(name);
}

std::string answerFor(const std::string& query, const std::vector<Srv>& records, int rcode = 0)
{
    return FakeDnsServer::srvAnswer(query, records, rcode);
}

class XmppDnsTest : public ::testing::Test {
protected:
    // The configuration is global and would carry over to the next test, so it is cleared while
    // conf and dir still exist.
    void TearDown() override { XmppDns_SetConfig(nullptr); }
    // A lookup that must get its answer waits long enough for a loaded
    // machine (the answer ends the wait); one that must find none waits briefly.
    static constexpr int kAnswerWaitMs = 10000;
    static constexpr int kSilenceWaitMs = 300;
    // Points the lookup at 127.0.0.1:port through a resolver file of its own.
    void useServer(unsigned short port, const std::string& extraLines = "", int timeoutMs = kAnswerWaitMs)
    {
        // The path is kept in the fixture because cfg holds only a pointer to its characters,
        // which must stay valid after this returns.
        conf = dir.file("resolv.conf");
        ovtest::writeFile(conf, "# test\nsearch example\n" + extraLines + "nameserver 127.0.0.1\n");
        XmppDnsConfig cfg{conf.c_str(), port, timeoutMs};
        XmppDns_SetConfig(&cfg);
    }
    // rc is 1 when a record was found and 0 on fallback; target and port are filled in both cases.
    struct Lookup {
        int rc;
        std::string target;
        unsigned short port;
    };
    Lookup lookup()
    {
        char buf[2048];
        Lookup l{0, "", 0};
        l.rc = XmppDns_ResolveSrv("xmpp-client", "tcp", "example.org", buf, sizeof buf, &l.port);
        l.target = buf;
        return l;
    }
    ovtest::TempDir dir;
    std::string conf;
};

TEST_F(XmppDnsTest, queryBytesFollowRfc1035)
{
    unsigned char buf[512];
    int n = XmppDns_BuildQuery("_xmpp-client._tcp.example.org", 0x3039, buf, sizeof buf);
    // The explicit lengths keep the zero bytes, at which a plain C string would end. The ID 0x3039
    // goes out high byte first, then come the recursion-desired flag and a count of one question;
    // the tail is type 33 (SRV), class 1 (IN).
    std::string expected = std::string("\x30\x39\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12) +
                           encodeName("_xmpp-client._tcp.example.org") + std::string("\x00\x21\x00\x01", 4);
    ASSERT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), expected);
    // A label may hold at most 63 bytes, so 64 must be refused.
    EXPECT_EQ(XmppDns_BuildQuery((std::string(64, 'a') + ".org").c_str(), 1, buf, sizeof buf), -1);
    // An empty label would encode as a zero length byte, which ends the name early.
    EXPECT_EQ(XmppDns_BuildQuery("a..b", 1, buf, sizeof buf), -1);
}

TEST_F(XmppDnsTest, nameServersComeFromResolverFileInOrder)
{
    std::string path = dir.file("r.conf");
    // Only two lines count: the commented entry, the IPv6 address and the malformed one are
    // skipped, while extra blanks around an address are accepted.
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
        return std::vector<std::string>{
            answerFor(q, {{10, 5, 5223, "first.example.org"}, {20, 0, 5269, "xmpp.example.org"}})};
    });
    useServer(dns.port());
    Lookup r = lookup();
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.target, "xmpp.example.org");
    EXPECT_EQ(r.port, 5269);
    ASSERT_EQ(dns.queries().size(), 1u);
    std::string q = dns.queries()[0];
    // The comparison starts at offset 2 because the first two bytes are the ID, which changes per
    // lookup.
    EXPECT_EQ(q.substr(2, 10), std::string("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    EXPECT_EQ(q.substr(12), encodeName("_xmpp-client._tcp.example.org") + std::string("\x00\x21\x00\x01", 4));
}

// Target and port differ from both the good record and the fallback, so an accepted forgery shows
// up.
std::string evilAnswer(const std::string& q)
{
    return answerFor(q, {{0, 0, 1, "evil.example.net"}});
}

// Port 5222 equals the fallback port, so target and rc are what tell the two outcomes apart.
std::string goodAnswer(const std::string& q)
{
    return answerFor(q, {{0, 0, 5222, "good.example.org"}});
}

TEST_F(XmppDnsTest, nameErrorIsFinalAndEndsTheLookupAtOnce)
{
    FakeDnsServer dns([](const std::string& q) { return std::vector<std::string>{answerFor(q, {}, 3)}; });
    // Two server entries are listed so that wrongly moving on after response code 3 would show as
    // a second query.
    useServer(dns.port(), "nameserver 127.0.0.1\n");
    Lookup r = lookup();
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.target, "example.org");
    EXPECT_EQ(dns.queries().size(), 1u);
}

TEST_F(XmppDnsTest, serverFailureMovesOnToTheNextServer)
{
    std::atomic<int> asked{0};
    FakeDnsServer dns([&asked](const std::string& q) {
        // Both entries reach this one server, so the counter gives the first query a server
        // failure (code 2) and the next the good record.
        return std::vector<std::string>{++asked == 1 ? answerFor(q, {}, 2) : goodAnswer(q)};
    });
    useServer(dns.port(), "nameserver 127.0.0.1\n");
    Lookup r = lookup();
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.target, "good.example.org");
    EXPECT_EQ(dns.queries().size(), 2u);
}

TEST_F(XmppDnsTest, queryIdsAreRandomPerLookup)
{
    FakeDnsServer dns([](const std::string& q) { return std::vector<std::string>{answerFor(q, {})}; });
    useServer(dns.port());
    for (int i = 0; i < 4; ++i)
        lookup();
    auto qs = dns.queries();
    ASSERT_EQ(qs.size(), 4u);
    // One ID unlike the first is enough, since two random 16-bit IDs may coincide by chance.
    bool differ = false;
    for (const auto& q : qs)
        differ = differ || q.substr(0, 2) != qs[0].substr(0, 2);
    EXPECT_TRUE(differ);
}

struct AnswerCase {
    const char* name;
    FakeDnsServer::Responder responder;
    FakeDnsServer::Responder impostor;
    bool found; // else the domain with 5222
};

class XmppDnsAnswerTest : public XmppDnsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(XmppDnsAnswerTest, onlyAValidMatchingAnswerGivesTheRecord)
{
    FakeDnsServer dns(GetParam().responder, GetParam().impostor);
    useServer(dns.port(), "", GetParam().found ? kAnswerWaitMs : kSilenceWaitMs);
    Lookup r = lookup();
    EXPECT_EQ(r.rc, GetParam().found ? 1 : 0);
    EXPECT_EQ(r.target, GetParam().found ? "good.example.org" : "example.org");
    EXPECT_EQ(r.port, 5222);
}

FakeDnsServer::Responder answers(std::function<std::string(const std::string&)> make)
{
    // make is captured by copy because the returned responder outlives this call.
    return [make](const std::string& q) { return std::vector<std::string>{make(q)}; };
}

// The good answer with its bytes changed.
FakeDnsServer::Responder damaged(std::function<void(const std::string& q, std::string& a)> change)
{
    return answers([change](const std::string& q) {
        // Starting from a valid answer to this very query means the change alone can cause a
        // rejection.
        std::string a = goodAnswer(q);
        change(q, a);
        return a;
    });
}

INSTANTIATE_TEST_SUITE_P(
    Answers, XmppDnsAnswerTest,
    ::testing::Values(
        AnswerCase{"forgedIdFirst",
                   [](const std::string& q) {
                       std::string forged = evilAnswer(q);
                       // XOR with a nonzero value guarantees an ID that differs from the query's.
                       forged[0] = static_cast<char>(forged[0] ^ 0x55);
                       return std::vector<std::string>{forged, goodAnswer(q)};
                   },
                   nullptr, true},
        AnswerCase{"forgedFromOtherServerFirst", answers(goodAnswer), answers(evilAnswer), true},
        AnswerCase{"noRecords", answers([](const std::string& q) { return answerFor(q, {}); }), nullptr,
                   false},
        AnswerCase{"nameError", answers([](const std::string& q) { return answerFor(q, {}, 3); }), nullptr,
                   false},
        AnswerCase{"silent", [](const std::string&) { return std::vector<std::string>{}; }, nullptr, false},
        AnswerCase{"truncatedAnswer",
                   damaged([](const std::string&, std::string& a) { a.resize(a.size() - 5); }), nullptr,
                   false},
        AnswerCase{"pointerLoop", damaged([](const std::string& q, std::string& a) {
                       // The record's name points at itself.
                       size_t at = q.size();
                       // A compression pointer has its top two bits set and a 14-bit offset below
                       // them. Here the query is 12 + 31 + 4 = 47 bytes, so the name becomes c0
                       // 2f, pointing at offset 47.
                       a[at] = static_cast<char>(0xc0 | (at >> 8));
                       a[at + 1] = static_cast<char>(at & 0xff);
                   }),
                   nullptr, false},
        AnswerCase{"otherQuestion", damaged([](const std::string&, std::string& a) { a[15] = 'q'; }), nullptr,
                   false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(XmppDnsTest, noNameServersFallsBackAtOnce)
{
    std::string path = dir.file("empty.conf");
    // With no nameserver line there is no address to query, and the result must match the fallback
    // for an unanswered lookup.
    ovtest::writeFile(path, "search example\n");
    XmppDnsConfig cfg{path.c_str(), 53, 300};
    XmppDns_SetConfig(&cfg);
    Lookup r = lookup();
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.target, "example.org");
    EXPECT_EQ(r.port, 5222);
}

} // namespace

} // namespace xmpp_dns_test
