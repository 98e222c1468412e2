#include "IMClientFixture.h"

#include "core/im/IMMsgRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace im_client_outbox_test {

namespace {

using namespace imclienttest;

const char kBody[] = "unsealed-body-7f3a";
const char kWaitedId[] = "WAITED-1";

// When the message is handed to the session, relative to its sign-in.
enum class When {
    Connecting,  // right after the start, before the TCP connect completes
    PlainStream, // the first stream header reached the server: before STARTTLS
    TlsStream,   // the stream after TLS opened: secured, not yet logged in
    Offline,     // the logged-in session lost its connection; the network is back later
};

struct OutboxCase {
    const char* label;
    When when;
};

class IMClientOutboxTest : public IMClientFixture, public ::testing::WithParamInterface<OutboxCase> {
protected:
    void sendText(const char* id, const char* body, int timeoutMs)
    {
        auto* text = new IMTextMsgData;
        text->id = id;
        text->to = "5@" + d;
        text->type = "chat";
        text->body = body;
        client->Send(&handler, text, timeoutMs);
    }
    void start()
    {
        CMSData::passport_t passport{10086, kToken, 1800000000000ULL};
        ASSERT_TRUE(client->Start(passport));
    }
    // Logged in, then cut off with the network down: the session stays down.
    void loginThenLoseConnection()
    {
        login();
        g_network = false;
        server->closeSocket();
        ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.subType == 0; }));
        ASSERT_FALSE(client->IsConnected());
        ASSERT_TRUE(client->AcceptsRequests());
    }
    static bool isAckOf(const Seen& s, const char* id) { return s.category == 15000 && s.id == id; }
    // Index in what the server received of the last login request and of the message.
    void positions(const std::string& id, long& lastLogin, long& message)
    {
        lastLogin = message = -1;
        const std::vector<XmlElement> all = server->received();
        for (size_t i = 0; i < all.size(); ++i) {
            const XmlElement* action = all[i].child("action");
            if (all[i].name == "iq" && action && action->attr("class") == "user" &&
                action->attr("method") == "detail")
                lastLogin = static_cast<long>(i);
            if (all[i].name == "message" && all[i].attr("id") == id)
                message = static_cast<long>(i);
        }
    }
};

TEST_P(IMClientOutboxTest, messageWaitsForTheLoginAndLeavesOnlyInsideTheSecuredStream)
{
    const OutboxCase& c = GetParam();
    std::atomic<int> sent{0};
    if (c.when == When::PlainStream || c.when == When::TlsStream) {
        const std::string stage = c.when == When::PlainStream ? "plain" : "tls";
        server->xmpp().onStreamHeader([&, stage](const std::string& at) {
            if (at == stage && sent++ == 0)
                sendText(kWaitedId, kBody, 15000);
        });
    }
    if (c.when == When::Offline) {
        loginThenLoseConnection();
        sendText(kWaitedId, kBody, 15000);
        ASSERT_TRUE(waitChecks(4));
        EXPECT_TRUE(server->receivedNamed("message").empty());
        g_network = true;
    } else {
        start();
        if (c.when == When::Connecting)
            sendText(kWaitedId, kBody, 15000);
    }
    Seen auth;
    ASSERT_TRUE(
        Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.subType == 1; }, &auth));
    EXPECT_EQ(auth.errorCode, 0) << auth.errorText;
    Seen ack;
    const bool acknowledged = Recorder::waitFor([](const Seen& s) { return isAckOf(s, kWaitedId); }, &ack);
    // The recording holds the plain start of every stream, and never the body.
    const std::string plain = server->xmpp().plainReceived();
    EXPECT_NE(plain.find("<starttls"), std::string::npos);
    EXPECT_EQ(plain.find(kBody), std::string::npos);
    EXPECT_EQ(plain.find("<message"), std::string::npos);
    ASSERT_TRUE(acknowledged);
    EXPECT_EQ(ack.errorCode, 0) << ack.errorText;
    EXPECT_EQ(ack.type, "ack");
    long lastLogin = -1;
    long message = -1;
    positions(kWaitedId, lastLogin, message);
    ASSERT_GE(lastLogin, 0);
    EXPECT_GT(message, lastLogin);
    EXPECT_EQ(server->receivedNamed("message").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sends, IMClientOutboxTest,
                         ::testing::Values(OutboxCase{"whileConnecting", When::Connecting},
                                           OutboxCase{"beforeStartTls", When::PlainStream},
                                           OutboxCase{"afterTlsBeforeLogin", When::TlsStream},
                                           OutboxCase{"whileReconnecting", When::Offline}),
                         [](const ::testing::TestParamInfo<OutboxCase>& info) {
                             return std::string(info.param.label);
                         });

class IMClientOutboxExpiryTest : public IMClientOutboxTest {};

// A request whose time ran out while it waited was reported failed: it never
// goes out, also when the session comes back; the next one does.
TEST_F(IMClientOutboxExpiryTest, requestThatTimedOutWhileWaitingIsNeverSent)
{
    loginThenLoseConnection();
    sendText("EXPIRED-1", "too late", 50);
    Seen failed;
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "EXPIRED-1"); }, &failed));
    EXPECT_EQ(failed.errorCode, -1);
    EXPECT_EQ(failed.errorText, "Wait for server response timeout.");
    sendText("AFTER-1", "in time", 15000);
    g_network = true;
    Seen ack;
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "AFTER-1"); }, &ack));
    EXPECT_EQ(ack.errorCode, 0);
    const auto messages = server->receivedNamed("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].attr("id"), "AFTER-1");
}

// Stopped for good, the session takes nothing more: a request comes back failed at once.
TEST_F(IMClientOutboxExpiryTest, stoppedSessionRefusesAtOnceAndDropsWhatWaited)
{
    loginThenLoseConnection();
    sendText("DROPPED-1", "never", 15000);
    client->Stop(false);
    Seen dropped;
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "DROPPED-1"); }, &dropped));
    EXPECT_EQ(dropped.errorCode, -1);
    EXPECT_FALSE(client->AcceptsRequests());
    sendText("REFUSED-1", "never", 15000);
    Seen refused;
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "REFUSED-1"); }, &refused));
    EXPECT_EQ(refused.errorText, "Not connected to server.");
    g_network = true;
    login();
    ASSERT_TRUE(waitChecks(4));
    EXPECT_TRUE(server->receivedNamed("message").empty());
}

// Written, then the connection dies before the acknowledgement: the message may
// never have been read. It goes out again under its id once the session is
// back, before what was sent meanwhile, and its acknowledgement ends it.
class IMClientResendTest : public IMClientOutboxTest {
protected:
    void sendWhileUnanswered(const char* id, int timeoutMs)
    {
        login();
        server->setAckMessages(false);
        sendText(id, kBody, timeoutMs);
        ASSERT_TRUE(eventually([&] { return countOf(id) == 1; }));
    }
    size_t countOf(const std::string& id)
    {
        size_t n = 0;
        for (const XmlElement& m : server->receivedNamed("message"))
            n += m.attr("id") == id ? 1 : 0;
        return n;
    }
};

TEST_F(IMClientResendTest, unacknowledgedMessageGoesOutAgainUnderItsIdOnceTheSessionIsBack)
{
    sendWhileUnanswered("INFLIGHT-1", 15000);
    g_network = false;
    server->setAckMessages(true);
    server->closeSocket();
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return s.category == 10000 && s.subType == 0; }));
    sendText("MEANWHILE-1", "sent while away", 15000);
    g_network = true;
    Seen ack;
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "INFLIGHT-1"); }, &ack));
    EXPECT_EQ(ack.errorCode, 0) << ack.errorText;
    EXPECT_EQ(ack.type, "ack");
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "MEANWHILE-1"); }, &ack));
    EXPECT_EQ(ack.errorCode, 0) << ack.errorText;
    EXPECT_EQ(countOf("INFLIGHT-1"), 2u);
    long lastLogin = -1;
    long again = -1;
    long meanwhile = -1;
    positions("INFLIGHT-1", lastLogin, again);
    positions("MEANWHILE-1", lastLogin, meanwhile);
    EXPECT_GT(again, lastLogin);
    EXPECT_LT(again, meanwhile);
    // Acknowledged, it is not written a third time when the connection goes
    // again; what is sent next goes out after the login that follows.
    server->closeSocket();
    sendText("LATER-1", "after", 15000);
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "LATER-1"); }));
    EXPECT_EQ(countOf("INFLIGHT-1"), 2u);
}

TEST_F(IMClientResendTest, unacknowledgedMessageWhoseTimeRanOutWhileAwayFailsAndIsNotSentAgain)
{
    sendWhileUnanswered("LOST-1", 300);
    g_network = false;
    server->setAckMessages(true);
    server->closeSocket();
    Seen failed;
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "LOST-1"); }, &failed));
    EXPECT_EQ(failed.errorCode, -1);
    EXPECT_EQ(failed.errorText, "Wait for server response timeout.");
    sendText("NEXT-1", "in time", 15000);
    g_network = true;
    ASSERT_TRUE(Recorder::waitFor([](const Seen& s) { return isAckOf(s, "NEXT-1"); }));
    EXPECT_EQ(countOf("LOST-1"), 1u);
}

} // namespace

} // namespace im_client_outbox_test
