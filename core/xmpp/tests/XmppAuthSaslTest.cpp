/*
 * Checks how the client picks a SASL mechanism, proves its password, checks the server's proof and
 * then goes through resource binding and session set-up. Each test scripts the fake server's
 * answers before connecting, then runs the client's loop until an event or a received stanza shows
 * the outcome. Success after SASL is seen as a session event; a login that fails earlier is seen
 * as an authentication event with result -1. A table of cases breaks the steps after SASL one at a
 * time, using a shifted clock where the client would otherwise wait, and the last test looks for
 * secrets in the log.
 */
#include "XmppAuthFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace xmpp_auth_sasl_test {

namespace {

using namespace xmpptest;

class XmppAuthSaslTest : public LoginFixture {};

TEST_F(XmppAuthSaslTest, lowerCasePlainCountsAndCarriesPlainMessage)
{
    XmppConn_SetPass(client.conn, "pw");
    start(tlsOptions(mechanisms({"plain"})));
    connect();
    // The two elements are starttls and auth. No answer to auth is scripted, so auth is still the
    // last one received when it is read below.
    ASSERT_TRUE(client.runUntil([&] { return server->received().size() == 2; }));
    const XmlElement auth = server->received().back();
    EXPECT_EQ(auth.attr("mechanism"), "PLAIN");
    // The literal is split after the first NUL because "\010" would be read as one octal escape.
    // The length is given since the text holds NULs: 1 + 5 + 1 + 2 = 9 bytes.
    EXPECT_EQ(unb64(auth.text), std::string("\0"
                                            "10001\0pw",
                                            9));
}

// Answers DIGEST-MD5 as a server: challenge, proof (right or forged), success.
void scriptDigest(FakeXmppServer& server, const std::string& pass, bool forgeProof)
{
    // The three rules follow the exchange: auth brings the challenge, a response with text brings
    // the server's proof, and an empty response, the client's sign that it accepts the proof,
    // brings success.
    server.on(authWith("DIGEST-MD5"), [](const XmlElement&) {
        return FakeXmppServer::reply(
            "<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
            b64("realm=\"localhost\",nonce=\"n0nce\",qop=\"auth\",charset=utf-8,algorithm=md5-sess") +
            "</challenge>");
    });
    server.on([](const XmlElement& e) { return e.name == "response" && !e.text.empty(); },
              [pass, forgeProof](const XmlElement& e) {
                  auto p = pairs(unb64(e.text));
                  // The expected value is computed from the fields the client itself sent,
                  // including its cnonce, so only a different password or a wrong calculation
                  // makes them differ.
                  if (p["response"] != digestValue(p, pass, "AUTHENTICATE:"))
                      return FakeXmppServer::reply("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
                  // A forged proof has the length of a real hex digest, so the client must compare
                  // the value to notice it.
                  std::string proof = forgeProof ? std::string(32, '0') : digestValue(p, pass, ":");
                  return FakeXmppServer::reply("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                                               b64("rspauth=" + proof) + "</challenge>");
              });
    server.on([](const XmlElement& e) { return e.name == "response" && e.text.empty(); },
              [](const XmlElement&) {
                  Action a = FakeXmppServer::reply("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
                  // XMPP opens a new stream after SASL succeeds, so the server has to start over
                  // and send its features again.
                  a.restartStream = true;
                  return a;
              });
}

TEST_F(XmppAuthSaslTest, digestMd5WithServerProofLeadsToBindAndSession)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetPass(client.conn, "secret");
    // Both mechanisms are offered but only DIGEST-MD5 is scripted, so the test passes only if the
    // client prefers it to PLAIN.
    FakeXmppServer::Options o = tlsOptions(mechanisms({"DIGEST-MD5", "PLAIN"}));
    o.featuresAfterSasl =
        "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'><required/></bind>" + kSessionFeature;
    start(o);
    scriptDigest(*server, "secret", false);
    server->on(iqWithId("_xmpp_bind1"), [](const XmlElement& e) {
        // A plain request: the server's <required/> is not repeated.
        EXPECT_EQ(e.find("bind/required"), nullptr);
        EXPECT_EQ(e.find("bind")->attr("xmlns"), "urn:ietf:params:xml:ns:xmpp-bind");
        // The resource is taken from the client's request, so the bound JID checked below also
        // shows that the right one was sent.
        return FakeXmppServer::reply(
            "<iq type='result' id='_xmpp_bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
            "<jid>10001@localhost/" +
            e.find("bind/resource")->text + "</jid></bind></iq>");
    });
    server->on(iqWithId("_xmpp_session1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_SESSION));
    const auto* session = client.find(XMPP_CONN_SESSION);
    EXPECT_EQ(session->result, 0);
    EXPECT_EQ(session->text, "Session establishment successful.");
    EXPECT_STREQ(XmppConn_GetBoundJid(client.conn), "10001@localhost/pc_DEV1");
    EXPECT_TRUE(XmppConn_IsAuthenticated(client.conn));
    // With SASL, a successful login is reported by the session event alone.
    EXPECT_FALSE(client.has(XMPP_CONN_AUTHENTICATED));
}

TEST_F(XmppAuthSaslTest, digestMd5WithForgedServerProofFails)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetPass(client.conn, "secret");
    start(tlsOptions(mechanisms({"DIGEST-MD5"})));
    // The password is right, so the server accepts the response and only its own proof is wrong;
    // the refusal must come from the client.
    scriptDigest(*server, "secret", true);
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.text, "Server failed to prove the shared secret.");
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    EXPECT_FALSE(client.has(XMPP_CONN_SESSION));
}

TEST_F(XmppAuthSaslTest, plainAfterRefusedDigestResponseSucceedsWithoutServerProof)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetPass(client.conn, "secret");
    start(tlsOptions(mechanisms({"DIGEST-MD5", "PLAIN"})));
    // The server knows another secret for DIGEST-MD5, so it refuses the response.
    scriptDigest(*server, "other", false);
    server->on(authWith("PLAIN"), [](const XmlElement&) {
        Action a = FakeXmppServer::reply("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        a.restartStream = true;
        return a;
    });
    // The reply carries no JID, and the login is still expected to complete.
    server->on(iqWithId("_xmpp_bind1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    // Waiting for either event lets a failed login end the wait at once; the next line then tells
    // which one came.
    ASSERT_TRUE(
        client.runUntil([&] { return client.has(XMPP_CONN_SESSION) || client.has(XMPP_CONN_DISCONNECT); }));
    ASSERT_TRUE(client.has(XMPP_CONN_SESSION));
    EXPECT_EQ(client.find(XMPP_CONN_SESSION)->result, 0);
    // A refused response leads to a second attempt with PLAIN, which has no server proof to wait
    // for. The only IQ is the bind request, so the session event comes here without a session
    // request.
    EXPECT_EQ(receivedNames(),
              (std::vector<std::string>{"starttls", "auth:DIGEST-MD5", "response", "auth:PLAIN", "iq"}));
}

TEST_F(XmppAuthSaslTest, anonymousLoginBindsWithoutSession)
{
    // A JID without a user part makes the client log in anonymously.
    XmppConn_SetJid(client.conn, "localhost");
    start(tlsOptions(mechanisms({"ANONYMOUS"})));
    server->on(authWith("ANONYMOUS"), [](const XmlElement&) {
        Action a = FakeXmppServer::reply("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        a.restartStream = true;
        return a;
    });
    server->on(iqWithId("_xmpp_bind1"), [](const XmlElement&) {
        return FakeXmppServer::reply(
            "<iq type='result' id='_xmpp_bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
            "<jid>abc@localhost/x</jid></bind></iq>");
    });
    connect();
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_SESSION));
    const auto* session = client.find(XMPP_CONN_SESSION);
    EXPECT_EQ(session->result, 0);
    // 29 is XMPP_SE_BIND_OK: the session event reports the finished bind, as no session request is
    // answered here.
    EXPECT_EQ(session->code, 29);
    EXPECT_EQ(session->text, "bind successful");
    EXPECT_STREQ(XmppConn_GetBoundJid(client.conn), "abc@localhost/x");
}

// One way for the login to break after SASL. Rows with sessionResult 1 need loginText, which is
// compared with the failed login's text; the other rows are checked by sessionResult and
// sessionCode, and their loginText is not read.
struct StepCase {
    const char* name;
    bool featuresAfterSasl;
    std::string saslFeatures;
    std::string bindReplyType;    // "" = no reply
    std::string sessionReplyType; // "" = no reply
    int sessionResult;            // expected XMPP_CONN_SESSION result, or 1 for none
    int sessionCode;
    const char* loginText; // expected text of the failed login, or none
    // What the client waits for in vain: "features" after SASL, or the id of
    // an unanswered request; none when a reply ends the login.
    std::string awaited = std::string();
};

class XmppAuthStepTest : public XmppAuthSaslTest, public ::testing::WithParamInterface<StepCase> {};

// Every row gets through TLS and PLAIN, then meets a missing feature, a bad reply or silence. In
// "bindUnanswered", for example, no bind rule is registered, the test waits until the server has
// received _xmpp_bind1, and the clock jump then makes the client give up.
TEST_P(XmppAuthStepTest, failedStepAfterSaslEndsTheConnection)
{
    const StepCase& c = GetParam();
    // Only the jump below ends a wait, so replies never race with a time-out.
    XmppConn_SetStepTimeout(client.conn, kLongStepMs);
    ShiftedClock clock;
    FakeXmppServer::Options o = tlsOptions(mechanisms({"PLAIN"}));
    o.sendFeaturesAfterSasl = c.featuresAfterSasl;
    o.featuresAfterSasl = c.saslFeatures;
    start(o);
    server->on(authWith("PLAIN"), [](const XmlElement&) {
        Action a = FakeXmppServer::reply("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        a.restartStream = true;
        return a;
    });
    // With an empty type no rule is added, so the request stays unanswered. The row is captured by
    // value, so the rule keeps its own copy.
    if (!c.bindReplyType.empty())
        server->on(iqWithId("_xmpp_bind1"), [c](const XmlElement& e) { return iqReply(e, c.bindReplyType); });
    if (!c.sessionReplyType.empty())
        server->on(iqWithId("_xmpp_session1"),
                   [c](const XmlElement& e) { return iqReply(e, c.sessionReplyType); });
    connect();
    if (!c.awaited.empty()) {
        // The third stream (after TLS and SASL) is open, or the request is out.
        ASSERT_TRUE(client.runUntil([&] {
            if (c.awaited == "features")
                return XmppConn_GetStreamId(client.conn) &&
                       std::string(XmppConn_GetStreamId(client.conn)) == "fake3";
            for (const XmlElement& e : server->received())
                if (e.attr("id") == c.awaited)
                    return true;
            return false;
        }));
        // Jumps by the full step time-out, so the wait that has just begun runs out without real
        // delay. Jumping before the awaited state is reached could end an earlier step instead and
        // give another error text.
        clock.jump(kLongStepMs);
    }
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* session = client.find(XMPP_CONN_SESSION);
    // 1 means that no session event may appear: the failure must then be reported as a failed
    // login.
    if (c.sessionResult == 1) {
        EXPECT_EQ(session, nullptr);
        const auto* login = client.find(XMPP_CONN_AUTHENTICATED);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->result, -1);
        EXPECT_EQ(login->text, c.loginText);
    } else {
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->result, c.sessionResult);
        EXPECT_EQ(session->code, c.sessionCode);
    }
    // SASL succeeded in every row, yet the client must not count as authenticated until the later
    // steps are done.
    EXPECT_FALSE(XmppConn_IsAuthenticated(client.conn));
}

// The last three rows differ in how a session failure is reported: silence fails the login, while
// an error or a wrong reply type gives a session event with -1 and code 30
// (XMPP_SE_SESSION_FAILED) or 31 (XMPP_SE_SESSION_MALFORMED). The first field becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Steps, XmppAuthStepTest,
    ::testing::Values(
        StepCase{"noFeaturesAfterSasl", false, "", "", "", 1, 0,
                 "Did not receive stream features after SASL authentication.", "features"},
        StepCase{"noBindFeature", true, kSessionFeature, "", "", 1, 0,
                 "Stream features does not allow resource bind."},
        StepCase{"bindUnanswered", true, kBindFeature, "", "", 1, 0, "Server did not reply to bind request.",
                 "_xmpp_bind1"},
        StepCase{"bindError", true, kBindFeature, "error", "", 1, 0, "Binding failed."},
        StepCase{"bindBadType", true, kBindFeature, "get", "", 1, 0, "Server sent malformed bind reply."},
        StepCase{"sessionUnanswered", true, kBindFeature + kSessionFeature, "result", "", 1, 0,
                 "Server did not reply to session request.", "_xmpp_session1"},
        StepCase{"sessionError", true, kBindFeature + kSessionFeature, "result", "error", -1, 30, nullptr},
        StepCase{"sessionBadType", true, kBindFeature + kSessionFeature, "result", "set", -1, 31, nullptr}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST_F(XmppAuthSaslTest, plainPayloadAndLegacyPasswordAreMaskedInLog)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetPass(client.conn, "hunter2-secret");
    start(tlsOptions(mechanisms({"PLAIN"})));
    server->on(authWith("PLAIN"), [](const XmlElement&) {
        // Refusing PLAIN drives the client on to the older IQ login, so one run logs both forms of
        // the password.
        return FakeXmppServer::reply("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    });
    server->on(iqWithId("_xmpp_auth1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    ASSERT_EQ(loginResult().result, 0);
    // Rebuilds the exact PLAIN payload, 1 + 5 + 1 + 14 = 21 bytes, because its Base64 form would
    // give the password away just as the clear text would.
    std::string payload = b64(std::string("\0"
                                          "10001\0hunter2-secret",
                                          21));
    int masked = 0;
    for (const std::string& line : client.logLines) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find(payload), std::string::npos) << line;
        // Adds 1 for each line with a masked element.
        masked += line.find(">***</") != std::string::npos;
    }
    // One masked line for the PLAIN payload and one for the password of the IQ login; this also
    // shows that both were logged, so the searches above did not pass on missing lines.
    EXPECT_EQ(masked, 2);
}

} // namespace

} // namespace xmpp_auth_sasl_test
