/*
 * Runs a client connection through login against a scripted fake server and checks the outcome
 * from several sides: the login event, the disconnect event, the client's log and what the server
 * received. A test first sets up the connection, then starts the server with its options and reply
 * rules, connects, and reads the login result. The cases follow the order in which the client
 * picks its way in: TLS first, then the auth iq if the features offer it, then SASL, then the
 * legacy query. Failures are checked for their code and text and for what must not have been sent
 * by then. Parameterized suites hold the variants that differ only in the server's answer, the
 * certificate or the stream error.
 */
#include "XmppAuthFixture.h"
#include "core/xmpp/XmppTls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace xmpp_auth_test {

namespace {

using namespace xmpptest;

// Gives the shared fixture a name of its own, under which the tests are grouped and from which the
// parameterized suites below derive.
class XmppAuthTest : public LoginFixture {};

// Global because the handler is a plain function that gets no user data here. It keeps its value
// from one test to the next, so a test that reads it must set it to 0 first.
int g_ownerCalls = 0;
int ownerIqHandler(XmppConn*, XmppStanza*, void*)
{
    ++g_ownerCalls;
    return 1;
}

TEST_F(XmppAuthTest, startTlsFirstThenAuthIqAndNeverSasl)
{
    // SASL mechanisms and the auth iq are offered together, so the names received below show which
    // of the two the client prefers.
    start(tlsOptions(mechanisms({"DIGEST-MD5", "PLAIN"}) + kIqAuth));
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    g_ownerCalls = 0;
    // The handler is added only while the login event is being delivered. The server sends no
    // other iq, so the count of 1 below means that the very reply which completed the login is
    // still passed to handlers added during that event.
    client.onEvent = [](XmppConn* conn, const xmpptest::Event& e) {
        if (e.event == XMPP_CONN_AUTHENTICATED && e.result == 0)
            XmppHandler_AddUser(conn, ownerIqHandler, nullptr, "iq", nullptr, nullptr);
    };
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(result.text, "Legacy auth succeeded.");
    EXPECT_NE(result.stanza.find("type=\"result\""), std::string::npos);
    EXPECT_EQ(g_ownerCalls, 1);
    EXPECT_TRUE(XmppConn_IsSecured(client.conn));
    // A SASL attempt would show up as "auth:" and the mechanism's name, as it does in the fallback
    // test further down.
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"starttls", "iq"}));
    // One header opens the plain stream; the second opens the stream anew once TLS is in place, as
    // XMPP requires after STARTTLS.
    EXPECT_EQ(server->headers().size(), 2u);
}

TEST_F(XmppAuthTest, authIqCarriesUserPassportAndResource)
{
    ASSERT_TRUE(signInOverTls());
    // Held as a copy, because the pointers that child returns below point into this element.
    const XmlElement iq = server->received().back();
    EXPECT_EQ(iq.attr("type"), "set");
    // The id is 32 uppercase hex digits, that is 128 bits; a lowercase digit would already fail
    // the next check.
    EXPECT_EQ(iq.attr("id").size(), 32u);
    EXPECT_EQ(iq.attr("id").find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const XmlElement* action = iq.child("action");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->attr("class"), "user");
    EXPECT_EQ(action->attr("method"), "detail");
    EXPECT_EQ(action->attr("version"), "1.0");
    // The children are compared by index, so their order is fixed as well as their content:
    // protocol, username, digest, resource.
    ASSERT_EQ(action->children.size(), 4u);
    EXPECT_EQ(action->children[0].name + "=" + action->children[0].text, "protocol=1.0");
    EXPECT_EQ(action->children[1].name + "=" + action->children[1].text, "username=10001");
    EXPECT_EQ(action->children[2].name + "=" + action->children[2].text, std::string("digest=") + kPassport);
    EXPECT_EQ(action->children[2].attr("type"), "json");
    EXPECT_EQ(action->children[3].name + "=" + action->children[3].text, "resource=pc_DEV1");
    // The log is checked from both sides. No line may hold the secret, and at least one must show
    // the digest element with its text replaced. Without the second half, a client that never
    // logged the iq would pass.
    bool masked = false;
    for (const std::string& line : client.logLines) {
        EXPECT_EQ(line.find("PASSPORT-SECRET"), std::string::npos) << line;
        masked = masked || line.find("<digest type=\"json\">***</digest>") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}

TEST_F(XmppAuthTest, passportWithMarkupTravelsIntact)
{
    // Holds what could break a careless writer: "<" and "&" need escaping in XML text, and "]]>"
    // would end a CDATA section early. The server must parse exactly this string back out.
    const char* tricky = "{\"n\":\"a<b>&c]]>d\"}";
    XmppConn_SetPass(client.conn, tricky);
    ASSERT_TRUE(signInOverTls());
    const XmlElement last = server->received().back();
    const XmlElement* digest = last.find("action/digest");
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(digest->text, tricky);
}

// One bad answer to the auth iq and the login result it must lead to. The reply is a function of
// the received iq because it has to echo that iq's id, which is known only at run time. The name
// becomes part of the test's name, so it must be unique and free of hyphens and spaces.
struct ReplyCase {
    const char* name;
    std::function<std::string(const XmlElement&)> reply;
    int code;
    const char* text;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class XmppAuthReplyTest : public XmppAuthTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(XmppAuthReplyTest, failedAuthIqReportsCodeTextAndReplyThenDisconnects)
{
    start(tlsOptions(kIqAuth));
    // Copied out of the parameter and captured by value, so that the server's rule owns its
    // generator and has no need of GetParam when it runs.
    auto make = GetParam().reply;
    server->on(authIq(), [make](const XmlElement& e) { return FakeXmppServer::reply(make(e)); });
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(result.text, GetParam().text);
    // The rejected reply travels with the result. The time-out test below has no reply to show and
    // expects this field to be empty.
    EXPECT_FALSE(result.stanza.empty());
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    // Counted after the disconnect, so a second login event raised by the closing itself would be
    // noticed too.
    int logins = 0;
    for (const auto& e : client.events)
        logins += e.event == XMPP_CONN_AUTHENTICATED;
    EXPECT_EQ(logins, 1);
}

// The code depends on the shape of the answer. An iq with the type "error" or "get" gives 16, each
// with its own text. An iq without a type gives 15, and so does a message, even though its type is
// "error".
INSTANTIATE_TEST_SUITE_P(
    Replies, XmppAuthReplyTest,
    ::testing::Values(
        ReplyCase{"error", [](const XmlElement& e) { return "<iq type='error' id='" + e.attr("id") + "'/>"; },
                  16, "Legacy client authentication failed."},
        ReplyCase{"badType", [](const XmlElement& e) { return "<iq type='get' id='" + e.attr("id") + "'/>"; },
                  16, "Server sent us a legacy authentication response with a bad type."},
        ReplyCase{"noType", [](const XmlElement& e) { return "<iq id='" + e.attr("id") + "'/>"; }, 15,
                  "Server sent us an unexpected response to legacy authentication request."},
        ReplyCase{"notIq",
                  [](const XmlElement& e) { return "<message type='error' id='" + e.attr("id") + "'/>"; }, 15,
                  "Server sent us an unexpected response to legacy authentication request."}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(XmppAuthTest, unansweredAuthIqTimesOutWithCode17)
{
    // The server gets no rule for the auth iq and so leaves it unanswered; the short limit of 200
    // ms keeps the test from waiting for the default one.
    XmppConn_SetAuthTimeout(client.conn, 200);
    start(tlsOptions(kIqAuth));
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, 17);
    EXPECT_EQ(result.text, "Server did not reply to legacy authentication request in time.");
    EXPECT_TRUE(result.stanza.empty());
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
}

TEST_F(XmppAuthTest, saslFailuresFallBackToLegacyLogin)
{
    // The part after the slash is what the legacy query sends as its resource. The next test shows
    // that the legacy login is refused without one.
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    start(tlsOptions(mechanisms({"DIGEST-MD5", "PLAIN"})));
    // Both offered mechanisms are turned down in turn, so the client must work through DIGEST-MD5
    // and PLAIN before it reaches the legacy query, all on the same connection.
    server->on(authWith("DIGEST-MD5"), [](const XmlElement&) {
        return FakeXmppServer::reply(
            "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    });
    server->on(authWith("PLAIN"), [](const XmlElement&) {
        return FakeXmppServer::reply(
            "<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    });
    // The legacy query can be matched by its fixed id, unlike the auth iq, whose id is a string of
    // 32 hex digits.
    server->on(iqWithId("_xmpp_auth1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    EXPECT_EQ(loginResult().result, 0);
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"starttls", "auth:DIGEST-MD5", "auth:PLAIN", "iq"}));
    const XmlElement legacy = server->received().back();
    // Only the part before the "@" is sent as user name: "10001@localhost/pc_DEV1" gives "10001"
    // here and "pc_DEV1" as the resource.
    EXPECT_EQ(legacy.find("query/username")->text, "10001");
    EXPECT_EQ(legacy.find("query/password")->text, kPassport);
    EXPECT_EQ(legacy.find("query/resource")->text, "pc_DEV1");
    EXPECT_EQ(legacy.child("query")->attr("xmlns"), "jabber:iq:auth");
}

TEST_F(XmppAuthTest, legacyLoginWithoutResourceIsRefused)
{
    start(tlsOptions(""));
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.text, "Cannot authenticate without resource");
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    // The client itself refuses, before it sends a query: after starttls nothing more reaches the
    // server.
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"starttls"}));
}

TEST_F(XmppAuthTest, noLoginWithoutTlsUnlessAllowed)
{
    FakeXmppServer::Options o;
    o.features = kIqAuth;
    start(o);
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, XMPP_SE_POLICY_VIOLATION);
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    // The features offer the auth iq, yet the client gives up before sending any stanza, so no
    // credentials cross the unsecured connection.
    EXPECT_TRUE(server->received().empty());
}

TEST_F(XmppAuthTest, plainTextLoginWhenExplicitlyAllowed)
{
    // Apart from the server's reply rule, this flag is the only difference from the test above; it
    // alone turns the policy violation into a login.
    XmppConn_SetAllowPlain(client.conn, 1);
    FakeXmppServer::Options o;
    o.features = kIqAuth;
    start(o);
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    EXPECT_EQ(loginResult().result, 0);
    EXPECT_FALSE(XmppConn_IsSecured(client.conn));
}

// One way for the TLS start to fail. The reason is compared as a prefix only, since what follows
// the opening bracket is detail that the table leaves open.
struct TlsFailCase {
    const char* name;
    bool stall;
    bool trustCa;
    ovtest::TestCa::Kind cert;
    std::string reason; // the login result's text
};

class XmppAuthTlsFailTest : public XmppAuthTest, public ::testing::WithParamInterface<TlsFailCase> {};

// The reason reaches the login result and the log; no credentials follow, even
// where plain-text login is allowed.
TEST_P(XmppAuthTlsFailTest, failedTlsEndsLoginWithItsReasonAndWithoutCredentials)
{
    // Without the test CA the client has no issuer for an otherwise valid certificate, which is
    // the unknownCa case.
    if (!GetParam().trustCa)
        XmppConn_SetTlsCaFile(client.conn, nullptr);
    // Allowed on purpose: a client that fell back to plain text after the failed handshake would
    // then be caught sending an iq.
    XmppConn_SetAllowPlain(client.conn, 1);
    // The stalledHandshake case expects "300 ms" in its text, so this number and that text must
    // change together.
    XmppConn_SetTlsHandshakeTimeout(client.conn, 300);
    FakeXmppServer::Options o = tlsOptions(kIqAuth);
    o.stallTls = GetParam().stall;
    if (GetParam().cert != ovtest::TestCa::Kind::Valid)
        o.cert = std::make_shared<ovtest::TestCa::ServerCert>(ca.issue(GetParam().cert));
    start(o);
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, XMPP_SE_TLS_ERROR);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the text begins with the reason.
    EXPECT_EQ(result.text.rfind(GetParam().reason, 0), 0u) << result.text;
    EXPECT_FALSE(XmppConn_IsSecured(client.conn));
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    EXPECT_EQ(client.find(XMPP_CONN_DISCONNECT)->text, result.text);
    server->stop();
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"starttls"}));
    const std::string logged = "3 xmpp Couldn't start TLS! error ";
    // The line must also hold the whole login text, including the detail after the bracket that
    // the prefix check above leaves open.
    EXPECT_TRUE(std::any_of(client.logLines.begin(), client.logLines.end(), [&](const std::string& l) {
        return l.rfind(logged, 0) == 0 && l.find(result.text) != std::string::npos;
    }));
}

using Kind = ovtest::TestCa::Kind;

// An unknown issuer and a self-signed certificate share the words "certificate not trusted"; only
// the "self" after the bracket tells the second one apart.
INSTANTIATE_TEST_SUITE_P(Tls, XmppAuthTlsFailTest,
                         ::testing::Values(TlsFailCase{"stalledHandshake", true, true, Kind::Valid,
                                                       "TLS handshake failed: no answer within 300 ms."},
                                           TlsFailCase{"unknownCa", false, false, Kind::Valid,
                                                       "TLS handshake failed: certificate not trusted ("},
                                           TlsFailCase{"selfSigned", false, true, Kind::SelfSigned,
                                                       "TLS handshake failed: certificate not trusted (self"},
                                           TlsFailCase{"expired", false, true, Kind::Expired,
                                                       "TLS handshake failed: certificate expired ("},
                                           TlsFailCase{"wrongHost", false, true, Kind::WrongHost,
                                                       "TLS handshake failed: host name mismatch ("}),
                         [](const ::testing::TestParamInfo<TlsFailCase>& info) { return info.param.name; });

TEST_F(XmppAuthTest, unloadableCaFileIsItsOwnErrorAndNeverLeadsToPlainLogin)
{
    XmppConn_SetTlsCaFile(client.conn, (ca.folder() + "/missing-ca.pem").c_str());
    XmppConn_SetAllowPlain(client.conn, 1);
    start(tlsOptions(kIqAuth));
    // With this rule in place a fallback to plain text would end in a successful login, so the
    // checks below would fail clearly instead of seeing some other error.
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, XMPP_SE_TLS_ERROR);
    EXPECT_EQ(result.text, "TLS CA file could not be loaded.");
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    server->stop();
    // Not even starttls arrives, in contrast to the failed handshakes above: the CA file is found
    // to be unusable before TLS is asked for.
    EXPECT_TRUE(server->received().empty());
    EXPECT_EQ(client.sentText().find(kPassport), std::string::npos);
}

TEST_F(XmppAuthTest, missingFeaturesTimeOutIntoLoginWithWhatIsKnown)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    // Without features the client learns of no starttls, so the login that follows the time-out
    // goes out in plain text and has to be allowed.
    XmppConn_SetAllowPlain(client.conn, 1);
    // Longer than any test: the wait for features ends only by the jump below,
    // and the login's reply always comes before its own time-out.
    XmppConn_SetStepTimeout(client.conn, kLongStepMs);
    ShiftedClock clock;
    FakeXmppServer::Options o;
    o.sendFeatures = false;
    start(o);
    server->on(iqWithId("_xmpp_auth1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    // The wait for features starts once the server's stream header is read.
    ASSERT_TRUE(client.runUntil([&] { return XmppConn_GetStreamId(client.conn) != nullptr; }));
    // Moves the clock by the full step time-out, so the wait ends at once. Jumping before the wait
    // began would only move its start, and it would not run out during the test.
    clock.jump(kLongStepMs);
    EXPECT_EQ(loginResult().result, 0);
    EXPECT_NE(std::find(client.logLines.begin(), client.logLines.end(), "3 xmpp didn't get stream features"),
              client.logLines.end());
    // Features that come after all start no second login on the same stream.
    g_ownerCalls = 0;
    XmppHandler_AddUser(client.conn, ownerIqHandler, nullptr, "message", nullptr, nullptr);
    // The marker message follows the features in the same text. Stanzas are handled in the order
    // they arrive, so once the marker's handler has run, the late features have been dealt with.
    server->inject("<stream:features>" + kIqAuth + "</stream:features><message id='marker'/>");
    ASSERT_TRUE(client.runUntil([] { return g_ownerCalls == 1; }));
    // One more pass lets out anything the client may have queued in answer to the features, before
    // the sent text is searched.
    XmppRunOnce(client.ctx, 10);
    EXPECT_EQ(client.sentText().find("sso."), std::string::npos);
    int logins = 0;
    for (const auto& e : client.events)
        logins += e.event == XMPP_CONN_AUTHENTICATED;
    EXPECT_EQ(logins, 1);
}

// The name is kept apart from the condition because conditions contain hyphens, which test names
// may not.
struct StreamErrorCase {
    const char* name;
    std::string condition;
    int code;
};

class XmppAuthStreamErrorTest : public XmppAuthTest, public ::testing::WithParamInterface<StreamErrorCase> {};

TEST_P(XmppAuthStreamErrorTest, streamErrorIsCarriedByDisconnect)
{
    ASSERT_TRUE(signInOverTls());
    // Builds the condition element with the human-readable text beside it. The event's code comes
    // from the condition and its text from the text element.
    server->endStream("<" + GetParam().condition +
                      " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                      "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Replaced by new connection</text>");
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    EXPECT_EQ(e->code, GetParam().code);
    EXPECT_EQ(e->text, "Replaced by new connection");
    EXPECT_NE(e->stanza.find("stream:error"), std::string::npos);
}

// Over TLS, writes that join texts and are cut short resume where they
// stopped: each text arrives whole and in order.
TEST_F(XmppAuthTest, queuedTextsShareRecordsYetEachArrivesWholeInOrder)
{
    ASSERT_TRUE(signInOverTls());
    const std::vector<std::string> ids = QueueVariedPresences(client, 60);
    // The server has also received the starttls and the iq of the login, so the presences are
    // picked out before they are counted and compared.
    const auto presences = [&] {
        std::vector<std::string> got;
        for (const XmlElement& e : server->received())
            if (e.name == "presence")
                got.push_back(e.attr("id"));
        return got;
    };
    ASSERT_TRUE(client.runUntil([&] { return presences().size() == ids.size(); }));
    EXPECT_EQ(presences(), ids);
    EXPECT_EQ(SentAfterHeader(client).back().second, "<presence id='" + ids.back() + "'/>");
}

// Over TLS as well: the server's last records are read before a failed write
// ends the connection.
TEST_F(XmppAuthTest, aStreamErrorIsCarriedByDisconnectWhenTheNextWriteFails)
{
    ASSERT_TRUE(signInOverTls());
    server->endStream("<conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>");
    const auto* e = WriteAfterServerClose(client);
    ASSERT_NE(e, nullptr);
    // This is the code the table below gives for conflict: the reason the server stated wins over
    // the failed write.
    EXPECT_EQ(e->code, 3);
    EXPECT_NE(e->stanza.find("stream:error"), std::string::npos);
}

// A condition that the client does not know still ends the stream with a code of its own, 24.
INSTANTIATE_TEST_SUITE_P(Conditions, XmppAuthStreamErrorTest,
                         ::testing::Values(StreamErrorCase{"conflict", "conflict", 3},
                                           StreamErrorCase{"hostUnknown", "host-unknown", 7},
                                           StreamErrorCase{"seeOtherHost", "see-other-host", 22},
                                           StreamErrorCase{"systemShutdown", "system-shutdown", 23},
                                           StreamErrorCase{"unknownCondition", "made-up-condition", 24}),
                         [](const ::testing::TestParamInfo<StreamErrorCase>& info) {
                             return info.param.name;
                         });

TEST_F(XmppAuthTest, garbledTlsRecordEndsWithUnrecoverableTlsError)
{
    ASSERT_TRUE(signInOverTls());
    // Goes out beneath the TLS layer, so the client takes these bytes for a record and fails to
    // read it.
    server->injectRaw("this is no TLS record");
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    EXPECT_EQ(e->code, XMPP_SE_TLS_ERROR);
    // The reason follows the kind of failure.
    EXPECT_EQ(e->text.rfind("Unrecoverable TLS error: ", 0), 0u) << e->text;
    // The fixed prefix is 25 characters long and the closing dot makes 26, so a longer text proves
    // that a reason stands between them.
    EXPECT_GT(e->text.size(), std::strlen("Unrecoverable TLS error: ."));
    EXPECT_NE(e->result, 0);
    EXPECT_FALSE(XmppTls_IsRecoverable(e->result));
}

TEST_F(XmppAuthTest, unparsableRejectionStillReportsLoginResult)
{
    start(tlsOptions(kIqAuth));
    // The closing iq tag meets a still open "oops" element, so the XML breaks before the reply is
    // complete. The pending login must nevertheless end with a result rather than be lost with the
    // stream.
    server->on(authIq(), [](const XmlElement& e) {
        return FakeXmppServer::reply("<iq type='error' id='" + e.attr("id") + "'><oops></iq>");
    });
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, XMPP_SE_INVALID_XML);
    EXPECT_EQ(result.text, "XML parse error.");
    // Not waited for as in the other tests: the disconnect has to be recorded by the time the
    // login result is there.
    EXPECT_TRUE(client.has(XMPP_CONN_DISCONNECT));
}

} // namespace

} // namespace xmpp_auth_test
