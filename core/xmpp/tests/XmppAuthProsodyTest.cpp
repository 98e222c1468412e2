// The login and stream against a real server: Debian's prosody, started by the
// suite on a free loopback port with a certificate from a run-time CA.

#include "core/xmpp/XmppHandler.h"
#include "testing/xmpp/ProsodyFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace xmpp_auth_prosody_test {

namespace {

using xmpptest::Client;

// Successful logins here use alice with "secret" and bob with "s3cret", so the server's accounts
// must match these.
class XmppAuthProsodyTest : public xmpptest::ProsodyFixture {};

TEST_F(XmppAuthProsodyTest, startTlsThenPlainBindAndSession)
{
    Client c;
    prepare(c, "alice@localhost/desk", "secret");
    // Stops the test on failure, because the checks below dereference the session event that a
    // completed login leaves behind.
    ASSERT_TRUE(login(c)) << s_prosody->log();
    EXPECT_TRUE(XmppConn_IsSecured(c.conn));
    EXPECT_TRUE(XmppConn_IsAuthenticated(c.conn));
    EXPECT_STREQ(XmppConn_GetBoundJid(c.conn), "alice@localhost/desk");
    EXPECT_EQ(c.find(XMPP_CONN_SESSION)->text, "Session establishment successful.");
    EXPECT_NE(c.sentText().find("id=\"_xmpp_session1\""), std::string::npos);
    EXPECT_NE(XmppConn_GetStreamId(c.conn), nullptr);
    EXPECT_NE(c.sentText().find("<starttls xmlns=\"urn:ietf:params:xml:ns:xmpp-tls\"/>"), std::string::npos);
    EXPECT_EQ(c.sentText().find("secret"), std::string::npos);
    XmppConn_Disconnect(c.conn);
    ASSERT_TRUE(c.runUntilEvent(XMPP_CONN_DISCONNECT));
    // A disconnect the client asked for reports 0, unlike one caused by an error.
    EXPECT_EQ(c.find(XMPP_CONN_DISCONNECT)->result, 0);
}

TEST_F(XmppAuthProsodyTest, wrongPasswordFailsLogin)
{
    Client c;
    prepare(c, "alice@localhost/desk", "wrong");
    EXPECT_FALSE(login(c));
    // The failed login is not the end: the loop must run on until the connection closes before the
    // recorded events are checked.
    ASSERT_TRUE(c.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* login = c.find(XMPP_CONN_AUTHENTICATED);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->result, -1);
    EXPECT_FALSE(XmppConn_IsAuthenticated(c.conn));
    // Shows that the password was really tried, so the failure is not just a missing common
    // mechanism.
    EXPECT_NE(c.sentText().find("mechanism=\"PLAIN\""), std::string::npos);
    EXPECT_FALSE(c.has(XMPP_CONN_SESSION));
}

TEST_F(XmppAuthProsodyTest, anonymousLoginGetsBoundJid)
{
    Client c;
    prepare(c, "anon.localhost", "");
    // The certificate names the server host, not the anonymous domain.
    XmppConn_SetTlsServerName(c.conn, "localhost");
    ASSERT_TRUE(login(c)) << s_prosody->log();
    std::string bound = XmppConn_GetBoundJid(c.conn);
    // The server picks the user part and the resource, so only the domain between them can be
    // checked.
    EXPECT_NE(bound.find("@anon.localhost/"), std::string::npos) << bound;
}

TEST_F(XmppAuthProsodyTest, unknownHostEndsWithHostUnknownStreamError)
{
    Client c;
    prepare(c, "alice@unknown.example/desk", "secret");
    // Connects directly instead of through login(), since the expected end is a disconnect. The
    // stream error's code arrives with that event, while the login itself is reported as failed
    // with -1.
    ASSERT_EQ(c.connect("127.0.0.1", static_cast<unsigned short>(s_prosody->port())), 0);
    ASSERT_TRUE(c.runUntilEvent(XMPP_CONN_DISCONNECT));
    EXPECT_EQ(c.find(XMPP_CONN_DISCONNECT)->code, XMPP_SE_HOST_UNKNOWN);
    EXPECT_EQ(c.find(XMPP_CONN_AUTHENTICATED)->result, -1);
}

TEST_F(XmppAuthProsodyTest, secondLoginWithSameResourceGetsConflict)
{
    Client first;
    prepare(first, "bob@localhost/phone", "s3cret");
    ASSERT_TRUE(login(first));
    // Sharing the first client's context lets one loop drive both connections. Declared second,
    // this client is also destroyed before the one whose context it uses.
    Client second(first.ctx);
    prepare(second, "bob@localhost/phone", "s3cret");
    ASSERT_EQ(second.connect("127.0.0.1", static_cast<unsigned short>(s_prosody->port())), 0);
    // One condition covers both events, because the old connection's end and the new one's session
    // may come in either order.
    ASSERT_TRUE(
        first.runUntil([&] { return first.has(XMPP_CONN_DISCONNECT) && second.has(XMPP_CONN_SESSION); }));
    EXPECT_EQ(first.find(XMPP_CONN_DISCONNECT)->code, XMPP_SE_CONFLICT);
    EXPECT_EQ(second.find(XMPP_CONN_SESSION)->result, 0);
}

// Carries the received text from the handler to the test, as the handler is registered without
// userdata.
std::string g_body;
int onMessage(XmppConn*, XmppStanza* s, void*)
{
    XmppStanza* body = XmppStanza_GetChildByName(s, "body");
    char* text = body ? XmppStanza_GetText(body) : nullptr;
    g_body = text ? text : "";
    XmppCtx_Free(XmppStanza_GetContext(s), text);
    // A non-zero value keeps the handler registered.
    return 1;
}

TEST_F(XmppAuthProsodyTest, largeMessageIsRoutedAndReadInPieces)
{
    Client alice;
    prepare(alice, "alice@localhost/laptop", "secret");
    Client bob(alice.ctx);
    prepare(bob, "bob@localhost/tablet", "s3cret");
    ASSERT_TRUE(login(alice));
    ASSERT_TRUE(login(bob));
    // The wait below ends as soon as this is non-empty, so text from an earlier run must be gone
    // first.
    g_body.clear();
    XmppHandler_AddUser(bob.conn, onMessage, nullptr, "message", nullptr, nullptr);
    std::string body(200000, 'x');
    // A changing letter every 1000 bytes makes lost or swapped pieces show up in the comparison:
    // offset 27000 gets 27 % 26 = 1, which is 'b'.
    for (size_t i = 0; i < body.size(); i += 1000)
        body[i] = static_cast<char>('a' + (i / 1000) % 26);
    XmppStanza* msg = XmppStanza_New(alice.ctx);
    XmppStanza_SetName(msg, "message");
    XmppStanza_SetAttribute(msg, "to", "bob@localhost/tablet");
    XmppStanza_SetType(msg, "chat");
    XmppStanza* b = XmppStanza_New(alice.ctx);
    XmppStanza_SetName(b, "body");
    XmppStanza* t = XmppStanza_New(alice.ctx);
    XmppStanza_SetText(t, body.c_str());
    XmppStanza_AddChild(b, t);
    XmppStanza_AddChild(msg, b);
    // Marks where bob's events stand before the send, so that reads made during his login are not
    // counted.
    size_t recvBefore = bob.events.size();
    EXPECT_GT(XmppConn_Send(alice.conn, msg), 0);
    for (XmppStanza* s : {t, b, msg})
        XmppStanza_Release(s);
    // Running alice's loop also serves bob, whose client was built on her context.
    ASSERT_TRUE(alice.runUntil([&] { return !g_body.empty(); })) << s_prosody->log();
    EXPECT_EQ(g_body, body);
    int reads = 0;
    for (size_t i = recvBefore; i < bob.events.size(); ++i)
        reads += bob.events[i].event == XMPP_CONN_RECV;
    // More than one read event shows that the message did not arrive in a single piece.
    EXPECT_GT(reads, 1);
}

} // namespace

} // namespace xmpp_auth_prosody_test
