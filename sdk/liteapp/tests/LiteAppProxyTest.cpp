/*
 * Talks to the module's local HTTP endpoint over real loopback sockets. A request sent by
 * RawClient reaches the recording handler as a body plus a pairing text; the test answers by
 * passing that pairing text to reply, and the client then reads the response and sees the close. A
 * refused request shows up as a closed connection and a handler that recorded nothing. SetUp
 * starts the endpoint, and every start brings a new token, so requests are built after it. Limits
 * and allowed origins live in shared settings, so tests that change them put them back.
 */
#include "LiteAppFixture.h"

#include "sdk/liteapp/iproxy.h"
#include "sdk/liteapp/liteapp_settings.h"
#include "sdk/liteapp/proxy.h"
#include "testing/ChildPeer.h"
#include "testing/TestSelection.h"
#include "testing/net/LoopbackAcceptor.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstddef>

#include <memory>
#include <regex>

namespace lite_app_proxy_test {
namespace {

// Initialised before main runs, so the environment is registered ahead of the first test. The
// variable exists only to make that call happen.
const auto* const stopModuleThreads = ovtest::addEnvironment(new latest::StopModuleThreads());

namespace {

// A raw HTTP client on one loopback connection.
class RawClient {
public:
    explicit RawClient(int port)
    {
        m_fd = ovtest::connectLoopback(port);
        // A constructor cannot use a fatal assertion, so a failed connection is recorded here and
        // the object lives on with a negative descriptor.
        EXPECT_GE(m_fd, 0) << "no connection to port " << port;
    }
    ~RawClient()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor a second time.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void send(const std::string& bytes)
    {
        // Without MSG_NOSIGNAL, writing to a connection the endpoint has closed would raise
        // SIGPIPE and end the whole test program. A partial send counts as a failure too.
        EXPECT_EQ(::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // For a flood: the endpoint may close the connection meanwhile.
    void sendQuietly(const std::string& bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads until the peer closes or scaled(timeoutMs) pass without data;
    // closed tells which.
    std::string receive(int timeoutMs, bool* closed = nullptr)
    {
        std::string data;
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            // The timeout starts afresh for each piece of data, so a call can last longer than
            // timeoutMs in total.
            if (::poll(&p, 1, ovtest::scaled(timeoutMs)) <= 0) {
                break;
            }
            char buffer[4096];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            // An orderly close gives 0 and a reset gives -1. Both are reported as closed, together
            // with the data read before.
            if (n <= 0) {
                if (closed) {
                    *closed = true;
                }
                return data;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        if (closed) {
            *closed = false;
        }
        return data;
    }

private:
    int m_fd = -1;
};

// The token of the endpoint's current start.
std::string token()
{
    return ov::liteapp::Proxy::instance()->token();
}

// The default target is evaluated at each call, so it carries the token valid at that moment. An
// empty host stands for the endpoint's own address and port, and extra must bring its own line
// ends.
std::string request(int port, const std::string& method, const std::string& body,
                    const std::string& extra = std::string(), const std::string& host = std::string(),
                    const std::string& target = "/api?token=" + token())
{
    return method + " " + target +
           " HTTP/1.1\r\nHost: " + (host.empty() ? "127.0.0.1:" + std::to_string(port) : host) + "\r\n" +
           extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string gunzip(const std::string& packed)
{
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, not its own
    // format.
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    // The output has to fit into these 65536 bytes: inflate runs once with Z_FINISH and reports
    // Z_STREAM_END only if everything was unpacked.
    std::string out(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

std::string headOf(const std::string& reply)
{
    // The 4 keeps the blank line in the head, and bodyOf starts right behind it. Both expect a
    // reply that contains the blank line.
    return reply.substr(0, reply.find("\r\n\r\n") + 4);
}

std::string bodyOf(const std::string& reply)
{
    return reply.substr(reply.find("\r\n\r\n") + 4);
}

} // namespace

class LiteAppProxyTest : public latest::LiteAppFixture {
protected:
    void SetUp() override
    {
        LiteAppFixture::SetUp();
        initModule();
        port = module->proxy()->start();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // a listening port.
        ASSERT_GT(port, 0);
    }
    // The pairing text the host received for the n-th request.
    std::string pairing(size_t n)
    {
        // n counts from 0, so the n-th request needs n + 1 recorded ones. If the wait runs out,
        // the failure is recorded and an empty string returned, with no read past the end.
        EXPECT_TRUE(handler.waitForRequests(n + 1, 10000));
        const std::vector<latest::RecordingHandler::Request> requests = handler.requests();
        return requests.size() > n ? requests[n].pairing : std::string();
    }
    void reply(const std::string& pairingText, const std::string& body)
    {
        module->proxy()->reply(pairingText.c_str(), static_cast<int>(pairingText.size()), body.data(),
                               static_cast<int>(body.size()));
    }

    int port = 0;
};

TEST_F(LiteAppProxyTest, startKeepsItsPortAndAFailedStartGivesMinusOne)
{
    EXPECT_EQ(module->proxy()->start(), port);
    // A repeated start on a running endpoint must return the same port, not open a second one.
    kqwf::SharedPtr<ov::liteapp::Proxy> unreachable(new ov::liteapp::Proxy("203.0.113.7"));
    // The address comes from a range reserved for documentation, so this machine is not expected
    // to own it and listening there fails. The second call shows that a failed start is not taken
    // for a running endpoint.
    EXPECT_EQ(unreachable->start(), -1);
    EXPECT_EQ(unreachable->start(), -1);
}

TEST_F(LiteAppProxyTest, requestBodyAndPairingReachTheHost)
{
    RawClient post(port);
    post.send(request(port, "POST", "0123456789"));
    const std::string pairingText = pairing(0);
    // The pairing text is a small JSON object with 32 uppercase hex digits, and the newline at its
    // end is part of it.
    EXPECT_TRUE(std::regex_match(pairingText, std::regex("\\{\"pairid\":\"[0-9A-F]{32}\"\\}\n")))
        << pairingText;
    EXPECT_EQ(handler.requests()[0].body, "0123456789");

    RawClient get(port);
    // The token is the second query parameter here, the header name is in lower case and the host
    // is a name in upper case. With no Content-Length, the body the host sees is empty.
    get.send("GET /x?a=1&token=" + token() + " HTTP/1.1\r\nhost: LOCALHOST:" + std::to_string(port) +
             "\r\n\r\n");
    pairing(1);
    EXPECT_EQ(handler.requests()[1].body, "");
    EXPECT_NE(handler.requests()[1].pairing, pairingText);
}

TEST_F(LiteAppProxyTest, repliesArePlainBelow150BytesAndGzipFrom150)
{
    // One byte below the limit: even though the client accepts gzip, the reply must go out
    // unpacked with Content-Length 149.
    const std::string small(149, 's');
    RawClient plain(port);
    plain.send(request(port, "POST", "{}", "Accept-Encoding: gzip\r\n"));
    reply(pairing(0), small);
    bool closed = false;
    const std::string first = plain.receive(3000, &closed);
    EXPECT_EQ(headOf(first), "HTTP/1.1 200 ok\r\nContent-Length: 149\r\n"
                             "Content-Type: application/json;charset=utf-8\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(bodyOf(first), small);

    std::string large;
    for (int i = 0; i < 150; ++i) {
        // Builds 150 bytes of repeated "abc", exactly at the limit.
        large += static_cast<char>('a' + i % 3);
    }
    RawClient zipped(port);
    // Header name and coding differ in case from the first request, and gzip is one entry of a
    // list, so the match has to cope with both.
    zipped.send(request(port, "POST", "{}", "accept-encoding: GZIP, br\r\n"));
    reply(pairing(1), large);
    const std::string second = zipped.receive(3000);
    const std::string packed = bodyOf(second);
    // Searching backwards from position 0 tests for a prefix. Content-Length must give the packed
    // size, not the 150 bytes of the original.
    EXPECT_EQ(second.rfind("HTTP/1.1 200 ok\r\nContent-Encoding: gzip\r\nContent-Length: " +
                               std::to_string(packed.size()) + "\r\n",
                           0),
              0u)
        << headOf(second);
    EXPECT_EQ(gunzip(packed), large);

    // Without Accept-Encoding even a long body goes out as it is.
    RawClient none(port);
    none.send(request(port, "POST", "{}"));
    reply(pairing(2), large);
    EXPECT_EQ(bodyOf(none.receive(3000)), large);
}

TEST_F(LiteAppProxyTest, eachReplyReachesOnlyItsConnectionWhichClosesAfterIt)
{
    RawClient first(port);
    RawClient second(port);
    first.send(request(port, "POST", "one"));
    // Waiting for this pairing before the second request is sent fixes which connection index 0
    // belongs to.
    const std::string firstPairing = pairing(0);
    second.send(request(port, "POST", "two"));
    const std::string secondPairing = pairing(1);
    EXPECT_NE(firstPairing, secondPairing);
    // Answering in reverse order shows that the pairing text picks the connection, not the order
    // of arrival.
    reply(secondPairing, "for-two");
    EXPECT_EQ(bodyOf(second.receive(3000)), "for-two");
    // Nothing is expected here, so the wait is short. It also shows that the first connection was
    // not closed along with the second.
    EXPECT_EQ(first.receive(300), "");
    reply(firstPairing, "for-one");
    // The answer, then the close (once the endpoint's idle time after a reply
    // has passed).
    bool closed = false;
    EXPECT_EQ(bodyOf(first.receive(12000, &closed)), "for-one");
    EXPECT_TRUE(closed);
    // A pairing whose connection is gone, or no pairing at all, sends nothing.
    reply(firstPairing, "late");
    reply("not json", "x");
    reply("{\"pairid\":\"00000000000000000000000000000000\"}", "x");
}

TEST_F(LiteAppProxyTest, otherHostsAndOversizedBodiesNeverReachTheHost)
{
    // A foreign name, the right address with another port, and the right address with no port. The
    // token is valid in each, so the Host header alone decides.
    for (const std::string& host : {std::string("evil.example:") + std::to_string(port),
                                    std::string("127.0.0.1:1"), std::string("127.0.0.1")}) {
        RawClient client(port);
        client.send(request(port, "POST", "{}", "", host));
        bool closed = false;
        client.receive(3000, &closed);
        EXPECT_TRUE(closed) << host;
    }
    // Written out by hand because request() puts in a Host header even when its host argument is
    // empty.
    RawClient noHost(port);
    noHost.send("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}");
    bool closed = false;
    noHost.receive(3000, &closed);
    EXPECT_TRUE(closed);

    ov::liteapp::LiteAppSettings& settings = ov::liteapp::LiteAppSettings::instance();
    const ov::liteapp::EndpointLimits saved = settings.endpoint_limits();
    ov::liteapp::EndpointLimits small = saved;
    // The body sent below has 101 bytes, one more than this limit allows.
    small.max_request_body = 100;
    settings.set_endpoint_limits(small);
    RawClient big(port);
    big.send(request(port, "POST", std::string(101, 'b')));
    big.receive(3000, &closed);
    // The settings object is shared by the whole program, so the old limits return before the
    // results are checked.
    settings.set_endpoint_limits(saved);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(handler.requests().empty());
}

// The reply names the origin of an allowed request, never "*".
TEST_F(LiteAppProxyTest, allowedOriginsAreEchoedAndASetting)
{
    ov::liteapp::LiteAppSettings& settings = ov::liteapp::LiteAppSettings::instance();
    EXPECT_TRUE(settings.allowed_origins().empty());
    settings.set_allowed_origins({"*", "app://host"});
    // The star is dropped when the list is set; only concrete origins are kept.
    EXPECT_EQ(settings.allowed_origins(), std::vector<std::string>{"app://host"});
    const std::string own = "http://127.0.0.1:" + std::to_string(port);
    const std::vector<std::string> origins{own, "app://host"};
    for (size_t n = 0; n < origins.size(); ++n) {
        RawClient client(port);
        client.send(request(port, "POST", "{}", "Origin: " + origins[n] + "\r\n"));
        // Each round sends one request, so the loop index is also the index of its pairing.
        reply(pairing(n), "{}");
        const std::string got = client.receive(3000);
        EXPECT_NE(got.find("\r\nAccess-Control-Allow-Origin: " + origins[n] + "\r\n"), std::string::npos)
            << got;
    }
    // Later tests must find the shared list empty, as this one did at its start.
    settings.set_allowed_origins({});
}

// Holds a function in place of finished bytes because the parameters are created before SetUp has
// run, when neither port nor token is known.
struct Refused {
    const char* name;
    std::string (*bytes)(int port);
};

class LiteAppProxyRefusalTest : public LiteAppProxyTest, public ::testing::WithParamInterface<Refused> {};

// Each is closed without an answer and never reaches the host.
TEST_P(LiteAppProxyRefusalTest, isClosedWithoutReachingTheHost)
{
    RawClient client(port);
    client.send(GetParam().bytes(port));
    bool closed = false;
    // An empty result separates these refusals from those answered with a status line, such as the
    // 400 for two Host headers.
    EXPECT_EQ(client.receive(10000, &closed), "");
    EXPECT_TRUE(closed);
    // A good request after it is the first the host sees.
    RawClient good(port);
    good.send(request(port, "POST", "good"));
    pairing(0);
    // Fatal because the next line reads element 0, and exactly one because the refused request
    // must not have been recorded.
    ASSERT_EQ(handler.requests().size(), 1u);
    EXPECT_EQ(handler.requests()[0].body, "good");
}

// The rows about origins keep the valid default token, so the origin alone has to cause the
// refusal; the three token rows carry no Origin header at all. The last argument turns the name
// field into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Requests, LiteAppProxyRefusalTest,
    ::testing::Values(
        Refused{"foreignOrigin",
                [](int port) { return request(port, "POST", "{}", "Origin: https://evil.example\r\n"); }},
        Refused{"originInOtherCase",
                [](int port) { return request(port, "POST", "{}", "ORIGIN: https://evil.example\r\n"); }},
        Refused{"nullOrigin", [](int port) { return request(port, "POST", "{}", "Origin: null\r\n"); }},
        Refused{"otherPortOrigin",
                [](int port) { return request(port, "POST", "{}", "Origin: http://127.0.0.1:1\r\n"); }},
        Refused{"noToken", [](int port) { return request(port, "POST", "{}", "", "", "/api"); }},
        Refused{"wrongToken",
                [](int port) {
                    return request(port, "POST", "{}", "", "", "/api?token=00000000000000000000000000000000");
                }},
        Refused{"tokenAsOtherName",
                [](int port) { return request(port, "POST", "{}", "", "", "/api?xtoken=" + token()); }},
        Refused{"options", [](int port) { return request(port, "OPTIONS", ""); }},
        Refused{"textPlainFromAPage",
                [](int port) {
                    // Browsers may post text/plain to another origin without asking first, so
                    // there is no preflight to stop such a request and the endpoint has to judge
                    // it by its Origin.
                    return request(port, "POST", "{\"action\":\"x\"}",
                                   "Origin: https://evil.example\r\nContent-Type: text/plain\r\n", "",
                                   "/api?token=" + token());
                }}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST_F(LiteAppProxyTest, tokenIsNewForEachStart)
{
    // Copied before the restart, since token() returns the new value afterwards.
    const std::string first = token();
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{32}"))) << first;
    module->proxy()->stop();
    const int again = module->proxy()->start();
    ASSERT_GT(again, 0);
    EXPECT_NE(token(), first);
    RawClient stale(again);
    // The target is given explicitly because the default one would carry the new token. Everything
    // else about the request is right, so only the old token can refuse it.
    stale.send(request(again, "POST", "{}", "", "", "/api?token=" + first));
    bool closed = false;
    stale.receive(10000, &closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(handler.requests().empty());
    port = again;
}

// Two requests in one read: the host gets the first; the rest is not read.
TEST_F(LiteAppProxyTest, firstOfTwoRequestsInOneReadReachesTheHost)
{
    RawClient client(port);
    // Both requests go out in a single send so that they can arrive in a single read.
    client.send(request(port, "POST", "one") + request(port, "POST", "two"));
    reply(pairing(0), "for-one");
    EXPECT_EQ(bodyOf(client.receive(3000)), "for-one");
    // Counted after the reply has come back, when a second request from the same read would have
    // had its chance to be forwarded.
    ASSERT_EQ(handler.requests().size(), 1u);
    EXPECT_EQ(handler.requests()[0].body, "one");
}

// A socket of another local user is refused even with the right token.
TEST_F(LiteAppProxyTest, anotherLocalUserIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "switching to another user needs root";
    }
    // Built before the fork, so the child only has to connect and send.
    const std::string bytes = request(port, "POST", "{}");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // After fork the child has just this one thread. It leaves through _exit so that the parent's
    // exit handlers and test framework do not run twice. The group is changed before the user,
    // because the right to change it goes with the user. Exit code 3 means that this switch
    // failed.
    if (child == 0) {
        // 65534: nobody. Exit 0: closed without an answer; 1: answered; 2: no connection.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        const int fd = ovtest::connectLoopback(port);
        if (fd < 0 ||
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
            ::_exit(2);
        }
        pollfd ready{fd, POLLIN, 0};
        char buffer[64];
        // A close without data makes recv return 0, which counts as not answered, and so does a
        // wait that runs out.
        const bool answered = ::poll(&ready, 1, 20000) == 1 && ::recv(fd, buffer, sizeof buffer, 0) > 0;
        ::_exit(answered ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself and not through a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(handler.requests().empty());
    // Ties the closed connection to the caller's user; a refusal for another reason would not
    // write this line.
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"local request from another user refused"}));
}

// Flooding the endpoint keeps it within its caps, and the host still gets a
// normal request.
class LiteAppProxyFloodTest : public LiteAppProxyTest {
protected:
    ov::liteapp::Proxy* proxy() { return ov::liteapp::Proxy::instance(); }
    void expectNormalRequestServed()
    {
        const ov::liteapp::EndpointLimits limits = ov::liteapp::LiteAppSettings::instance().endpoint_limits();
        // Both caps are inclusive, and they are checked while the flood's clients still exist.
        EXPECT_LE(proxy()->open_connections(), limits.max_connections);
        EXPECT_LE(proxy()->buffered_bytes(), limits.max_buffered);
        RawClient normal(port);
        normal.send(request(port, "POST", "normal"));
        // The flood's requests are never complete, so this is the first one the handler records.
        // It has to get through although the test has closed none of the flood's clients.
        ASSERT_TRUE(handler.waitForRequests(1, 10000));
        EXPECT_EQ(handler.requests().back().body, "normal");
        reply(handler.requests().back().pairing, "ok");
        EXPECT_EQ(bodyOf(normal.receive(5000)), "ok");
    }
    // The flood's clients go, and the endpoint is left with no connection
    // before the next test (or the end of the program).
    void closeAll(std::vector<std::unique_ptr<RawClient>>& clients)
    {
        // Destroying the clients closes their sockets, but the endpoint notices this on its own
        // threads, hence the wait for its count to reach 0.
        clients.clear();
        EXPECT_TRUE(ovtest::eventually([this] { return proxy()->open_connections() == 0; }, 20000));
    }
};

TEST_F(LiteAppProxyFloodTest, halfOpenConnectionsStayUnderTheCap)
{
    const size_t cap = ov::liteapp::LiteAppSettings::instance().endpoint_limits().max_connections;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int n = 0; n < 2000; ++n) {
        clients.push_back(std::make_unique<RawClient>(port));
        // The text stops in the middle of the Host header, so the endpoint can never finish
        // reading the head. The vector keeps all the clients alive meanwhile.
        const std::string head = "POST /api?token=" + token() + " HTTP/1.1\r\nHost: 127.0.0.1:";
        clients.back()->sendQuietly(head);
        // Checked after every client, so that passing the cap for a while is noticed too and not
        // only the state at the end.
        ASSERT_LE(proxy()->open_connections(), cap);
    }
    expectNormalRequestServed();
    closeAll(clients);
}

TEST_F(LiteAppProxyFloodTest, slowLargeBodiesStayUnderTheHeldBytes)
{
    const ov::liteapp::EndpointLimits limits = ov::liteapp::LiteAppSettings::instance().endpoint_limits();
    std::vector<std::unique_ptr<RawClient>> clients;
    // 64 clients with 512 KiB each offer 32 MiB in all. Each announces a body of 4 MiB and sends
    // an eighth of it, so no request completes and the endpoint has to hold what it accepts.
    const std::string part(512 * 1024, 'b');
    for (int n = 0; n < 64; ++n) {
        clients.push_back(std::make_unique<RawClient>(port));
        clients.back()->sendQuietly("POST /api?token=" + token() +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nContent-Length: " + std::to_string(4 << 20) + "\r\n\r\n" + part);
        ASSERT_LE(proxy()->buffered_bytes(), limits.max_buffered);
    }
    // The bytes sent reach past the cap: wait until the endpoint has taken them.
    ovtest::eventually([&] { return proxy()->buffered_bytes() >= limits.max_buffered / 2; });
    EXPECT_LE(proxy()->buffered_bytes(), limits.max_buffered);
    expectNormalRequestServed();
    closeAll(clients);
}

TEST_F(LiteAppProxyTest, headersNotDoneInTimeCloseTheConnection)
{
    ov::liteapp::LiteAppSettings& settings = ov::liteapp::LiteAppSettings::instance();
    const ov::liteapp::EndpointLimits saved = settings.endpoint_limits();
    ov::liteapp::EndpointLimits quick = saved;
    // Set before the client connects, so the short limit applies to its whole life. The wait of 30
    // seconds leaves ample room beyond this one second.
    quick.header_seconds = 1;
    settings.set_endpoint_limits(quick);
    RawClient slow(port);
    // Without the blank line the head stays unfinished, and only the time limit can end the
    // connection.
    slow.send("POST /api?token=" + token() + " HTTP/1.1\r\nHost: 127.0.0.1:");
    bool closed = false;
    slow.receive(30000, &closed);
    settings.set_endpoint_limits(saved);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(handler.requests().empty());
}

// Which of two names a request meant is not known: two "Host" headers, in
// either order, are answered 400 and never reach the host.
TEST_F(LiteAppProxyTest, twoHostHeadersAreAnswered400)
{
    const std::string own = "127.0.0.1:" + std::to_string(port);
    // The last pair repeats the valid host: two equal headers are refused as well, so the count
    // matters and not the values.
    const std::pair<std::string, std::string> hosts[] = {
        {"evil.example", own}, {own, "evil.example"}, {own, own}};
    for (const auto& [first, second] : hosts) {
        SCOPED_TRACE(first + " then " + second);
        RawClient client(port);
        // request() writes its host argument first and the extra headers after it, so the order on
        // the wire is first, then second.
        client.send(request(port, "POST", "{}", "Host: " + second + "\r\n", first));
        bool closed = false;
        const std::string answer = client.receive(10000, &closed);
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer;
        EXPECT_TRUE(closed);
    }
    EXPECT_TRUE(handler.requests().empty());
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"local request naming two hosts refused"}));
    // A normal request still gets through, and it is number 0 because none of the refused ones was
    // recorded.
    RawClient good(port);
    good.send(request(port, "POST", "good"));
    EXPECT_EQ(pairing(0).empty(), false);
}

// A caller of another user who resets the connection right after the request
// leaves nothing in the kernel's table to tell its user: refused all the same.
TEST_F(LiteAppProxyTest, callerOfAnotherUserResettingAtOnceIsNeverForwarded)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "switching to another user needs root";
    }
    const std::string bytes = request(port, "POST", "{}");
    // Whether a reset arrives before or after the endpoint looks up the caller depends on timing,
    // so many tries are made to meet both orders.
    const int tries = 100;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 65534: nobody. Exit 0: every request sent and reset; 2: a connection failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(3);
        }
        for (int n = 0; n < tries; ++n) {
            const int fd = ovtest::connectLoopback(port);
            if (fd < 0) {
                ::_exit(2);
            }
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // Lingering switched on with a time of 0 makes close send a reset in place of the
            // normal shutdown.
            const linger reset{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::close(fd);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Every connection is handled and gone before the host is looked at.
    EXPECT_TRUE(
        ovtest::eventually([&] { return ov::liteapp::Proxy::instance()->open_connections() == 0; }, 30000));
    EXPECT_TRUE(handler.requests().empty()) << handler.requests().size() << " of " << tries << " forwarded";
    // Shows that the endpoint still works after the resets and that a caller of its own user is
    // served as before.
    RawClient good(port);
    good.send(request(port, "POST", "good"));
    EXPECT_EQ(pairing(0).empty(), false);
}

// Without the kernel's socket table no caller's user is known: the endpoint
// says so once when it starts and refuses every request, its own user's too.
// The child process plays it with sockets of the kernel's diagnostics denied.
const char kNoTableVar[] = "ORVAN_LITEAPP_NO_SOCKET_TABLE";

// Denies this thread and the threads it starts every netlink socket.
bool denyNetlinkSockets()
{
    // Read top to bottom: load the system call number; if it is not socket, skip 3 instructions to
    // the final allow. Otherwise load the first argument, the address family; if it is not
    // AF_NETLINK, skip 1 to the same allow. What remains fails with EACCES. The jump distances
    // count instructions, so adding or removing one means adjusting them.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The first call lets a process without privileges install a filter, so it has to come first.
    // Neither step can be undone, which is why this is used only in a child process.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

TEST_F(LiteAppProxyTest, unreadableSocketTableIsSaidOnceAndRefusesEveryRequest)
{
    // The same test body serves both processes. The parent starts the child, takes its exit code
    // as the result and returns; everything below runs in the child alone.
    if (!ovtest::ChildPeer::IsPeer(kNoTableVar)) {
        ovtest::ChildPeer child(kNoTableVar);
        EXPECT_EQ(child.reap(120000), 0) << "the child's test failed; its output tells why";
        return;
    }
    ASSERT_TRUE(denyNetlinkSockets());
    // Confirms that the filter works before the endpoint is judged by it.
    ASSERT_LT(::socket(AF_NETLINK, SOCK_DGRAM, 0), 0);
    // SetUp started the endpoint before the filter was in place. Only a new start meets the denied
    // sockets, and it also changes port and token.
    module->proxy()->stop();
    port = module->proxy()->start();
    ASSERT_GT(port, 0);
    // Two requests, so that a message written once per start can be told from one written for each
    // request.
    for (int n = 0; n < 2; ++n) {
        RawClient client(port);
        client.send(request(port, "POST", "mine"));
        bool closed = false;
        EXPECT_EQ(client.receive(10000, &closed), "");
        EXPECT_TRUE(closed);
    }
    EXPECT_TRUE(handler.requests().empty());
    int said = 0;
    for (const std::string& line : logLines()) {
        // Counted over the whole log, which includes the first start made by SetUp; that one could
        // still read the table and adds nothing.
        said += line.find("the kernel's socket table cannot be read") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(ovtest::logHasLine(logLines(), {"local request from an unknown user refused"}));
}

} // namespace
} // namespace lite_app_proxy_test
