/*
 * Tests the connection beneath the login: connecting, the stream header, the send queue, the ways
 * a stream can end, reconnecting, and the sharing of a connection between threads. Most tests use
 * a fake server that sends no features, so that no login traffic mixes with the test's own. The
 * client's loop advances only while a test runs it, which lets a test queue, close or reset at a
 * chosen moment between passes. Results are read from the recorded events, the log and the
 * server's list of received elements.
 */
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppDns.h"
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppSocks.h"
#include "testing/TempDir.h"
#include "testing/TestTime.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/xmpp/FakeDnsServer.h"
#include "testing/xmpp/FakeXmppServer.h"
#include "testing/xmpp/XmppTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>

namespace xmpp_conn_test {

namespace {

using ovtest::FakeXmppServer;
using xmpptest::Client;

// Compared byte for byte with the client's output, so the order of the attributes counts. It also
// serves to leave the header out when sent texts are collected.
const char kHeader[] =
    "<stream:stream to=\"localhost\" xml:lang=\"en\" version=\"1.0\" orvanconnectVersion=\"1.0\" "
    "appVersion=\"5.2.1\" xmlns=\"jabber:client\" "
    "xmlns:stream=\"http://etherx.jabber.org/streams\">";

// Without features the client stays in its wait for them, and the server receives only what the
// test itself sends.
FakeXmppServer::Options silentFeatures()
{
    FakeXmppServer::Options o;
    o.sendFeatures = false;
    return o;
}

class XmppConnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XmppConn_SetJid(client.conn, "10001@localhost");
        XmppConn_SetConnectVersion(client.conn, "1.0");
        XmppConn_SetAppVersion(client.conn, "5.2.1");
        // Long enough that the wait for the features, which do not come, does not end in the
        // middle of a test.
        XmppConn_SetStepTimeout(client.conn, 60000);
    }
    // Returns once the server has read the client's header, so the stream is open on the client's
    // side. A failed ASSERT in here leaves only this helper, not the test that called it.
    void connectTo(FakeXmppServer& server)
    {
        ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(server.port())), 0);
        ASSERT_TRUE(client.runUntil([&] { return server.headers().size() == 1; }));
    }
    Client client;
};

TEST_F(XmppConnTest, streamHeaderCarriesExtraAttributesInOrder)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    auto header = server.headers()[0];
    EXPECT_EQ(header["to"], "localhost");
    EXPECT_EQ(header["orvanconnectVersion"], "1.0");
    EXPECT_EQ(header["appVersion"], "5.2.1");
    EXPECT_EQ(header["xml:lang"], "en");
    EXPECT_EQ(client.sentText(), kHeader);
    EXPECT_EQ(client.eventKinds().front(), XMPP_CONN_CONNECTED);
    // The id comes with the server's own header, which may arrive after the client's header has
    // been read.
    ASSERT_TRUE(client.runUntil([&] { return XmppConn_GetStreamId(client.conn) != nullptr; }));
    EXPECT_STREQ(XmppConn_GetStreamId(client.conn), "fake1");
}

TEST_F(XmppConnTest, sendNeedsConnectedStateAndNumbersFromOne)
{
    XmppStanza* s = XmppStanza_New(client.ctx);
    XmppStanza_SetName(s, "presence");
    // Sending is refused both in state 0, before the connect, and in state 1, while connecting.
    // The same stanza is used for all three attempts and released once at the end, as sending does
    // not take over the caller's reference.
    EXPECT_EQ(XmppConn_Send(client.conn, s), -1);
    FakeXmppServer server(silentFeatures());
    ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(server.port())), 0);
    EXPECT_EQ(XmppConn_GetState(client.conn), 1);
    EXPECT_EQ(XmppConn_Send(client.conn, s), -1);
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_CONNECTED));
    EXPECT_EQ(XmppConn_Send(client.conn, s), 2); // the stream header took 1
    ASSERT_TRUE(client.runUntil([&] { return server.received().size() == 1; }));
    EXPECT_EQ(server.received()[0].name, "presence");
    XmppStanza_Release(s);
}

TEST_F(XmppConnTest, textsLongerThanTheFormatBufferGoOutAndAreLoggedWhole)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    std::string longId(5000, 'r');
    // The raw variant formats like printf and returns 0 on success, whereas sending a stanza
    // returns its sequence number.
    EXPECT_EQ(XmppConn_SendRaw(client.conn, "<presence id='%s'/>", longId.c_str()), 0);
    XmppStanza* s = XmppStanza_New(client.ctx);
    XmppStanza_SetName(s, "message");
    XmppStanza_SetId(s, std::string(3000, 'm').c_str());
    EXPECT_GT(XmppConn_Send(client.conn, s), 0);
    XmppStanza_Release(s);
    ASSERT_TRUE(client.runUntil([&] { return server.received().size() == 2; }));
    EXPECT_EQ(server.received()[0].attr("id"), longId);
    EXPECT_EQ(server.received()[1].attr("id"), std::string(3000, 'm'));
    std::string logged = "0 conn SENT: <message id=\"" + std::string(3000, 'm') + "\"/>";
    EXPECT_NE(std::find(client.logLines.begin(), client.logLines.end(), logged), client.logLines.end());
}

TEST_F(XmppConnTest, sequenceNumbersWrapAfterLargestValue)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    // Set by hand to come close to the end of the range. The three texts get 2147483646, 0 and 1,
    // so the largest int, 2147483647, is never used as a number.
    client.conn->sendQueueSeq = 2147483645;
    EXPECT_EQ(XmppConn_SendRaw(client.conn, "<a/>"), 0);
    EXPECT_EQ(client.conn->sendQueueSeq, 2147483646);
    XmppConn_SendRaw(client.conn, "<b/>");
    EXPECT_EQ(client.conn->sendQueueSeq, 0);
    XmppConn_SendRaw(client.conn, "<c/>");
    EXPECT_EQ(client.conn->sendQueueSeq, 1);
    ASSERT_TRUE(client.runUntil([&] { return server.received().size() == 3; }));
    std::vector<int> seqs;
    // The header was reported as sent too, with a number from before the change, and is left out.
    for (const auto& e : client.events)
        if (e.event == XMPP_CONN_SENT && e.text != kHeader)
            seqs.push_back(e.sequence);
    EXPECT_EQ(seqs, (std::vector<int>{2147483646, 0, 1}));
}

// Texts queued together leave in shared writes, cut where the socket takes
// no more; each arrives whole and in order and is reported sent once.
TEST_F(XmppConnTest, queuedTextsShareWritesYetEachArrivesWholeAndIsReportedOnce)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    const std::vector<std::string> ids = xmpptest::QueueVariedPresences(client, 60);
    ASSERT_TRUE(client.runUntil([&] { return server.received().size() == ids.size(); }));
    const auto sent = xmpptest::SentAfterHeader(client);
    ASSERT_EQ(sent.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(server.received()[i].attr("id"), ids[i]) << i;
        // With 60 texts the numbers run from 2 for index 0 to 61 for index 59.
        EXPECT_EQ(sent[i].first, static_cast<int>(i) + 2) << i; // the header took 1
        EXPECT_EQ(sent[i].second, "<presence id='" + ids[i] + "'/>") << i;
    }
}

TEST_F(XmppConnTest, disconnectSendsStreamEndAndClosesLater)
{
    FakeXmppServer::Options o = silentFeatures();
    // The server keeps silent on the stream end, so the connection can only close through the
    // client's own timer.
    o.answerStreamEnd = false;
    FakeXmppServer server(o);
    connectTo(server);
    auto start = std::chrono::steady_clock::now();
    XmppConn_Disconnect(client.conn);
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    // The library's clock counts whole milliseconds.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(99));
    EXPECT_NE(client.sentText().find("</stream:stream>"), std::string::npos);
    EXPECT_EQ(client.find(XMPP_CONN_DISCONNECT)->result, 0);
    EXPECT_EQ(XmppConn_GetState(client.conn), 0);
}

TEST_F(XmppConnTest, serverEndingStreamGivesStreamEndThenDisconnect)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    server.endStream();
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    auto kinds = client.eventKinds();
    // Both positions are looked up in the same list of events, so comparing them shows which was
    // raised first.
    auto end = std::find(kinds.begin(), kinds.end(), XMPP_CONN_STREAM_END);
    auto disc = std::find(kinds.begin(), kinds.end(), XMPP_CONN_DISCONNECT);
    ASSERT_NE(end, kinds.end());
    EXPECT_LT(end, disc);
}

TEST_F(XmppConnTest, wrongRootElementEndsInDisconnect)
{
    FakeXmppServer::Options o = silentFeatures();
    // The reply is well-formed XML but opens the wrong element, so it is the check of the root and
    // not the parser that must refuse it.
    o.rootName = "html";
    FakeXmppServer server(o);
    ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(server.port())), 0);
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    EXPECT_EQ(e->code, XMPP_SE_INVALID_XML);
    EXPECT_EQ(e->text, "Server did not open valid stream.");
    EXPECT_EQ(client.find(XMPP_CONN_AUTHENTICATED)->result, -1);
}

// A way for the server to end the stream and what the disconnect event must then report. The code
// gives the kind of stream error and is compared with the event's code; the error is compared with
// the event's result.
struct CloseCase {
    const char* name;
    std::function<void(FakeXmppServer&)> act;
    int code;
    int error;
    const char* text;
};

class XmppConnCloseTest : public XmppConnTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(XmppConnCloseTest, serverSideEndIsReportedWithCodeAndText)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    GetParam().act(server);
    // Parsing the largest cases takes seconds under the sanitizers on a loaded machine.
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT, 60000));
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    EXPECT_EQ(e->result, GetParam().error);
    EXPECT_EQ(e->code, GetParam().code);
    EXPECT_EQ(e->text, GetParam().text);
    // The login had not completed: it is reported as failed first.
    const auto* login = client.find(XMPP_CONN_AUTHENTICATED);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->result, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Closes, XmppConnCloseTest,
    ::testing::Values(CloseCase{"socketClosed", [](FakeXmppServer& s) { s.closeSocket(); }, 6, 10054,
                                "Socket closed by remote host."},
                      CloseCase{"malformedXml", [](FakeXmppServer& s) { s.inject("<a><b></a>"); }, 15, -1,
                                "XML parse error."},
                      // Stanzas over the default limits end the stream the same way.
                      CloseCase{"millionLevelNesting",
                                [](FakeXmppServer& s) {
                                    // A million tags of three bytes, 3,000,000 bytes in all and
                                    // none of them closed, so the depth keeps growing until the
                                    // limit ends the stream.
                                    std::string open;
                                    for (int i = 0; i < 1000000; ++i)
                                        open += "<a>";
                                    s.injectRaw(open);
                                },
                                15, -1, "XML parse error."},
                      CloseCase{"elevenMebibyteStanza",
                                [](FakeXmppServer& s) {
                                    // The body alone is 11 * 1,048,576 = 11,534,336 characters
                                    // long.
                                    s.injectRaw("<message><body>" + std::string(11u << 20, 'x') +
                                                "</body></message>");
                                },
                                15, -1, "XML parse error."}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(XmppConnTest, writeErrorClosesWithErrorNumber10053)
{
    // A peer that resets the connection when the test says so.
    std::promise<void> reset;
    // A shared future can be copied along with the lambda that captures it, which a plain future
    // cannot.
    std::shared_future<void> resetNow = reset.get_future().share();
    ovtest::LoopbackAcceptor peer([resetNow](int fd) {
        resetNow.wait();
        // Lingering switched on with a time of 0 makes the close send a reset instead of an
        // orderly end.
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    });
    ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(peer.port())), 0);
    // The header has to be out before the reset, so that the failing write is the presence and not
    // the header.
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_SENT));
    reset.set_value();
    // Waits until the reset has reached the client's socket. Without this the next write could
    // still succeed, and the error would turn up in a later read instead.
    pollfd p{XmppConn_GetSocket(client.conn), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, ovtest::scaled(5000)), 1);
    // The write of the next pass meets the reset before anything is read.
    XmppConn_SendRaw(client.conn, "<presence/>");
    // A single pass has to be enough: the write fails and the disconnect is reported within it.
    XmppRunOnce(client.ctx, 10);
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->result, 10053);
    EXPECT_NE(std::find(client.logLines.begin(), client.logLines.end(),
                        "3 xmpp Send error occured, disconnecting."),
              client.logLines.end());
    EXPECT_EQ(XmppConn_GetState(client.conn), 0);
}

TEST_F(XmppConnTest, receiveComesBeforeHandlersAndParsedAfter)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    std::vector<std::string> order;
    client.onEvent = [&](XmppConn*, const xmpptest::Event& e) {
        if (e.event == XMPP_CONN_RECV || e.event == XMPP_CONN_PARSED)
            order.push_back(e.event == XMPP_CONN_RECV ? "recv" : "parsed");
    };
    // The handler must be a lambda without captures to serve as a function pointer, so it reaches
    // the local list through this static pointer.
    static std::vector<std::string>* s_order = nullptr;
    s_order = &order;
    XmppHandler_AddUser(
        client.conn,
        [](XmppConn*, XmppStanza*, void*) {
            s_order->push_back("stanza");
            return 1;
        },
        nullptr, "message", nullptr, nullptr);
    server.inject("<message><body>hi</body></message>");
    ASSERT_TRUE(client.runUntil([&] { return order.size() >= 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"recv", "stanza", "parsed"}));
}

TEST_F(XmppConnTest, reconnectWhileConnectedDoesNothing)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    // A result of 1 means that nothing was started; the test below gets 0 for a reconnect that
    // does begin. State 2 is the open connection, which is left untouched.
    EXPECT_EQ(XmppConn_Reconnect(client.conn), 1);
    EXPECT_EQ(XmppConn_GetState(client.conn), 2);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(XmppConnTest, reconnectUsesStoredHostAfterClose)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    // Closed at once and without a server-side end, so the reconnect has only the host and port
    // kept from the first connect to go by.
    XmppConn_Close(client.conn);
    EXPECT_EQ(XmppConn_Reconnect(client.conn), 0);
    ASSERT_TRUE(client.runUntil([&] { return server.headers().size() == 2; }));
    EXPECT_EQ(server.connections(), 2);
}

// A close asked for on the old stream (its close timer, and on an open stream
// its queued stream end), cut short by the stream's end, must not reach the
// next stream: it logs in, sends and stays open.
class XmppConnCloseCarryTest : public XmppConnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(XmppConnCloseCarryTest, reconnectDropsWhatTheEndedStreamLeft)
{
    const bool streamOpen = GetParam();
    FakeXmppServer server(silentFeatures());
    if (streamOpen)
        connectTo(server);
    else
        ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(server.port())), 0);
    ASSERT_EQ(XmppConn_GetState(client.conn), streamOpen ? 2 : 1);
    // Asks for the orderly close and then cuts it short before the loop has run, so its timer and
    // any queued stream end are still pending when the reconnect begins.
    XmppConn_Disconnect(client.conn);
    XmppConn_Close(client.conn);
    ASSERT_EQ(XmppConn_Reconnect(client.conn), 0);
    // In the connecting case the first connection was dropped before it sent a header, so the
    // server sees only the header of the second one.
    const size_t headers = streamOpen ? 2 : 1;
    ASSERT_TRUE(client.runUntil([&] { return server.headers().size() == headers; }));
    XmppStanza* s = XmppStanza_New(client.ctx);
    XmppStanza_SetName(s, "presence");
    EXPECT_GT(XmppConn_Send(client.conn, s), 0);
    XmppStanza_Release(s);
    ASSERT_TRUE(client.runUntil([&] { return !server.received().empty(); }));
    EXPECT_EQ(server.received().front().name, "presence");
    EXPECT_EQ(XmppConn_GetState(client.conn), 2);
    EXPECT_FALSE(XmppConn_ClosePending(client.conn));
    // The stream end queued on the old stream was dropped with it and has been written on neither
    // connection.
    EXPECT_EQ(client.sentText().find("</stream:stream>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(XmppConnTest, XmppConnCloseCarryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "streamOpen" : "connecting"; });

TEST_F(XmppConnTest, explicitHostWithoutPortUses5222)
{
    // The result is not checked, because something may or may not be listening on that port; the
    // host and port are stored either way.
    XmppConn_Connect(client.conn, "127.0.0.1", 0, nullptr, nullptr);
    EXPECT_EQ(XmppConn_GetConnectPort(client.conn), 5222);
    EXPECT_STREQ(XmppConn_GetConnectHost(client.conn), "127.0.0.1");
}

TEST_F(XmppConnTest, connectFailingAtOnceReportsLoginResult)
{
    // An IPv6 literal cannot resolve for IPv4: the connect fails before any traffic.
    EXPECT_EQ(client.connect("::1", 5222), -1);
    const auto* e = client.find(XMPP_CONN_AUTHENTICATED);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->result, -1);
    EXPECT_EQ(e->code, XMPP_SE_HOST_UNKNOWN);
    EXPECT_EQ(e->text, "Connection failed.");
}

TEST_F(XmppConnTest, refusedConnectEndsWithConnectionFailed)
{
    int port = ovtest::unusedLoopbackPort();
    // The refusal can be reported by the connect call itself or only by a later pass of the loop.
    // Either way the login event must be there afterwards.
    if (client.connect("127.0.0.1", static_cast<unsigned short>(port)) == 0) {
        ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_AUTHENTICATED));
    }
    const auto* e = client.find(XMPP_CONN_AUTHENTICATED);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->result, -1);
    EXPECT_EQ(e->code, XMPP_SE_HOST_UNKNOWN);
    EXPECT_FALSE(client.has(XMPP_CONN_CONNECTED));
}

TEST_F(XmppConnTest, withoutHostTheSrvRecordIsUsed)
{
    FakeXmppServer server(silentFeatures());
    unsigned short port = static_cast<unsigned short>(server.port());
    // Answers whatever name is asked for with one SRV record: priority 0, weight 0, then the port
    // and host of the fake server.
    ovtest::FakeDnsServer dns([port](const std::string& q) {
        return std::vector<std::string>{ovtest::FakeDnsServer::srvAnswer(q, {{0, 0, port, "127.0.0.1"}})};
    });
    ovtest::TempDir dir;
    ovtest::writeFile(dir.file("resolv.conf"), "nameserver 127.0.0.1\n");
    // Kept in a variable of its own because the configuration holds only a pointer to its
    // characters.
    std::string conf = dir.file("resolv.conf");
    XmppDnsConfig cfg{conf.c_str(), dns.port(), 1000};
    XmppDns_SetConfig(&cfg);
    int rc = client.connect(nullptr, 0);
    // Reset before the result is checked: a failed ASSERT would leave the test early, and the
    // configuration for later lookups would still point at this test's locals.
    XmppDns_SetConfig(nullptr);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(XmppConn_GetConnectPort(client.conn), port);
    ASSERT_TRUE(client.runUntil([&] { return server.headers().size() == 1; }));
}

TEST_F(XmppConnTest, failedProxyHandshakeInConnectedEventEndsWithoutStreamHeader)
{
    // A "proxy" that refuses every method.
    ovtest::LoopbackAcceptor proxy([](int fd) {
        // The SOCKS5 greeting with one method is three bytes: version, number of methods, method.
        // The answer 05 ff means that none of them is accepted.
        char buf[3];
        if (ovtest::recvAll(fd, buf, 3))
            ovtest::sendAll(fd, "\x05\xff", 2);
    });
    client.onEvent = [](XmppConn* conn, const xmpptest::Event& e) {
        // The connected event comes before the stream header is sent, so the proxy handshake can
        // use the bare socket here and closing in this place keeps the header from going out.
        if (e.event != XMPP_CONN_CONNECTED)
            return;
        if (!XmppSocks_Handshake(5, XmppConn_GetSocket(conn), "im.example.com", 5222, "", "",
                                 XmppConn_GetConnectTimeout(conn))) {
            // Set before the close, so that the disconnect event carries this code instead of one
            // for an ordinary end.
            XmppConn_SetError(conn, XMPP_SE_REMOTE_CONN_FAILED, -1, "Proxy handshake failed.");
            XmppConn_Close(conn);
        }
    };
    ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(proxy.port())), 0);
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    EXPECT_EQ(e->code, XMPP_SE_REMOTE_CONN_FAILED);
    EXPECT_EQ(client.find(XMPP_CONN_AUTHENTICATED)->result, -1);
    EXPECT_EQ(client.sentText(), "");
}

TEST_F(XmppConnTest, sentLogLineMasksSecrets)
{
    XmppConn_SetPass(client.conn, "{\"passport\":\"TOPSECRET\"}");
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    XmppStanza* iq = XmppStanza_New(client.ctx);
    XmppStanza_SetName(iq, "iq");
    XmppStanza* digest = XmppStanza_New(client.ctx);
    XmppStanza_SetName(digest, "digest");
    XmppStanza* t = XmppStanza_New(client.ctx);
    XmppStanza_SetText(t, "{\"passport\":\"TOPSECRET\"}");
    XmppStanza_AddChild(digest, t);
    XmppStanza_AddChild(iq, digest);
    XmppConn_Send(client.conn, iq);
    // The parents hold their own references to their children, so the creator's three can be given
    // up in any order.
    for (XmppStanza* s : {t, digest, iq})
        XmppStanza_Release(s);
    // No pass of the loop is run after the send: the line is logged when the stanza is queued, not
    // when it is written to the socket.
    bool found = false;
    for (const std::string& line : client.logLines) {
        EXPECT_EQ(line.find("TOPSECRET"), std::string::npos) << line;
        found = found || line.find("SENT: <iq><digest>***</digest></iq>") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

// Does nothing but fill a place in the handler tables, so that the reset has something to remove.
int keepHandler(XmppConn*, XmppStanza*, void*)
{
    return 1;
}
int keepTimed(XmppConn*, int, void*)
{
    return 1;
}

TEST_F(XmppConnTest, resetClosesWithoutEventAndEmptiesTablesAndQueue)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    XmppHandler_Add(client.conn, keepHandler, nullptr, "message", nullptr, nullptr);
    XmppHandler_AddId(client.conn, keepHandler, "x", nullptr);
    XmppHandler_AddTimed(client.conn, keepTimed, 1000, nullptr);
    // No pass of the loop follows, so this text is still in the queue when the reset comes.
    XmppConn_SendRaw(client.conn, "<never/>");
    size_t before = client.events.size();
    XmppConn_Reset(client.conn);
    // Unlike the other ways to close, a reset raises no disconnect event, so an owner that resets
    // a connection must not wait for one.
    EXPECT_EQ(client.events.size(), before);
    EXPECT_EQ(XmppConn_GetState(client.conn), 0);
    EXPECT_EQ(XmppConn_GetSocket(client.conn), -1);
    EXPECT_EQ(client.conn->sendQueueHead, nullptr);
    EXPECT_EQ(client.conn->sendQueueSeq, 0);
    EXPECT_EQ(client.conn->handlers, nullptr);
    EXPECT_EQ(client.conn->timedHandlers, nullptr);
    EXPECT_EQ(XmppRunOnce(client.ctx, 10), -1);
}

// Owners and senders on other threads read the state, send and share
// references while the loop thread closes the connection.
TEST_F(XmppConnTest, stateAndReferencesAreSharedWithOtherThreadsWhileTheLoopCloses)
{
    FakeXmppServer server(silentFeatures());
    connectTo(server);
    std::atomic<int> sawClosed{0};
    std::atomic<int> keptReferences{0};
    // Run by two threads at once: each takes a reference, queues a presence and drops the
    // reference until it sees state 0. The time limit keeps a connection that never closes from
    // hanging the test.
    auto watch = [&] {
        auto end = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::seconds(10));
        while (XmppConn_GetState(client.conn) != 0 && std::chrono::steady_clock::now() < end) {
            XmppConn* ref = XmppConn_Clone(client.conn);
            XmppStanza* s = XmppStanza_New(client.ctx);
            XmppStanza_SetName(s, "presence");
            // The result is ignored, since the loop thread may close the connection between the
            // check of the state and this call, and sending is then refused with -1.
            XmppConn_Send(client.conn, s);
            XmppStanza_Release(s);
            // Releasing returns 1 only for the last reference. The client still holds its own, so
            // any 1 here would mean that a count was lost between the threads.
            keptReferences += XmppConn_Release(ref) == 0 ? 0 : 1;
        }
        sawClosed += XmppConn_GetState(client.conn) == 0 ? 1 : 0;
    };
    std::thread a(watch);
    std::thread b(watch);
    ASSERT_TRUE(client.runUntil([&] { return server.received().size() >= 10; }));
    server.closeSocket();
    // Kept in a variable and checked only after the joins, because leaving the test while the
    // threads are still joinable would end the whole program.
    bool closed = client.runUntilEvent(XMPP_CONN_DISCONNECT);
    a.join();
    b.join();
    ASSERT_TRUE(closed);
    EXPECT_EQ(sawClosed, 2);
    EXPECT_EQ(keptReferences, 0);
    EXPECT_EQ(client.conn->ref, 1);
}

TEST(XmppConnLifeTest, releaseRemovesFromContextAfterLastReference)
{
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    XmppConn* a = XmppConn_New(ctx);
    XmppConn* b = XmppConn_New(ctx);
    EXPECT_EQ(XmppConn_GetContext(a), ctx);
    EXPECT_EQ(XmppConn_GetSocket(a), -1);
    // Cloning returns the same pointer and adds a reference, making two. The first release
    // therefore gives 0 and the second, which frees the connection, gives 1.
    EXPECT_EQ(XmppConn_Clone(a), a);
    EXPECT_EQ(XmppConn_Release(a), 0);
    EXPECT_EQ(XmppConn_Release(a), 1);
    // The second connection must still be usable after the first has been taken out of the context
    // they share.
    EXPECT_EQ(XmppConn_Release(b), 1);
    XmppCtx_Destroy(ctx);
}

} // namespace

} // namespace xmpp_conn_test
