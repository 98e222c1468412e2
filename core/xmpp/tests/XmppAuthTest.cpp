#include "XmppTestClient.h"
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppHandler.h"
#include "testing/net/TestCa.h"
#include "testing/xmpp/FakeXmppServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace {

using ovtest::FakeXmppServer;
using ovtest::XmlElement;
using xmpptest::Client;
using Action = FakeXmppServer::Action;

const char kPassport[] = "{\"uid\":10001,\"token\":\"PASSPORT-SECRET\"}";
const std::string kStartTls = "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
const std::string kIqAuth = "<auth xmlns='http://jabber.org/features/iq-auth'/>";
const std::string kSessionFeature = "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>";
const std::string kBindFeature = "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>";

std::string mechanisms(std::initializer_list<const char*> names)
{
    std::string out = "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>";
    for (const char* n : names)
        out += std::string("<mechanism>") + n + "</mechanism>";
    return out + "</mechanisms>";
}

std::string b64(const std::string& s)
{
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    char* e = XmppBase64_Encode(ctx, reinterpret_cast<const unsigned char*>(s.data()), s.size());
    std::string out = e;
    XmppCtx_Free(ctx, e);
    XmppCtx_Destroy(ctx);
    return out;
}

std::string unb64(const std::string& s)
{
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    size_t len = 0;
    unsigned char* d = XmppBase64_Decode(ctx, s.data(), s.size(), &len);
    std::string out = d ? std::string(reinterpret_cast<char*>(d), len) : "";
    XmppCtx_Free(ctx, d);
    XmppCtx_Destroy(ctx);
    return out;
}

std::string md5(const std::string& s, bool hex = true)
{
    XmppMd5 m;
    XmppMd5_Init(&m);
    XmppMd5_Update(&m, s.data(), s.size());
    unsigned char d[16];
    XmppMd5_Final(&m, d);
    if (!hex)
        return std::string(reinterpret_cast<char*>(d), 16);
    char h[33];
    XmppHex_Digest(d, false, h);
    return h;
}

// Server side of DIGEST-MD5: the pairs of a response and the expected values.
std::map<std::string, std::string> pairs(const std::string& text)
{
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t eq = text.find('=', i);
        if (eq == std::string::npos)
            break;
        std::string key = text.substr(i, eq - i);
        std::string value;
        size_t next;
        if (text[eq + 1] == '"') {
            size_t close = text.find('"', eq + 2);
            value = text.substr(eq + 2, close - eq - 2);
            next = close + 2;
        } else {
            size_t comma = text.find(',', eq);
            value = text.substr(eq + 1, comma == std::string::npos ? std::string::npos : comma - eq - 1);
            next = comma == std::string::npos ? text.size() : comma + 1;
        }
        out[key] = value;
        i = next;
    }
    return out;
}

std::string digestValue(std::map<std::string, std::string> p, const std::string& pass, const std::string& a2)
{
    std::string ha1 = md5(md5(p["username"] + ":" + p["realm"] + ":" + pass, false) + ":" + p["nonce"] + ":" + p["cnonce"]);
    return md5(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + md5(a2 + p["digest-uri"]));
}

FakeXmppServer::Matcher authWith(const std::string& mechanism)
{
    return [mechanism](const XmlElement& e) { return e.name == "auth" && e.attr("mechanism") == mechanism; };
}

FakeXmppServer::Matcher iqWithId(const std::string& id)
{
    return [id](const XmlElement& e) { return e.name == "iq" && e.attr("id") == id; };
}

FakeXmppServer::Matcher authIq()
{
    return [](const XmlElement& e) { return e.name == "iq" && e.attr("to") == "sso." XMPP_SERVICE_DOMAIN; };
}

Action iqReply(const XmlElement& e, const std::string& type)
{
    return FakeXmppServer::reply("<iq type='" + type + "' id='" + e.attr("id") + "'/>");
}

class XmppAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XmppConn_SetJid(client.conn, "10001@localhost");
        XmppConn_SetPass(client.conn, kPassport);
        XmppConn_SetResource(client.conn, "pc_DEV1");
        XmppConn_SetTlsCaFile(client.conn, ca.caCertPath().c_str());
        XmppConn_SetConnectVersion(client.conn, "1.0");
        XmppConn_SetAppVersion(client.conn, "5.2.1");
    }
    FakeXmppServer::Options tlsOptions(const std::string& features)
    {
        FakeXmppServer::Options o;
        o.features = kStartTls + features;
        o.cert = std::make_shared<ovtest::TestCa::ServerCert>(ca.server());
        return o;
    }
    void start(FakeXmppServer::Options o)
    {
        server = std::make_unique<FakeXmppServer>(std::move(o));
    }
    void connect() { ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(server->port())), 0); }
    std::vector<std::string> receivedNames() const
    {
        std::vector<std::string> names;
        for (const XmlElement& e : server->received())
            names.push_back(e.name + (e.attr("mechanism").empty() ? "" : ":" + e.attr("mechanism")));
        return names;
    }
    const xmpptest::Event& loginResult()
    {
        EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_AUTHENTICATED));
        static xmpptest::Event none{};
        const auto* e = client.find(XMPP_CONN_AUTHENTICATED);
        return e ? *e : none;
    }

    ovtest::TestCa ca;
    Client client;
    std::unique_ptr<FakeXmppServer> server;
};

int g_ownerCalls = 0;
int ownerIqHandler(XmppConn*, XmppStanza*, void*)
{
    ++g_ownerCalls;
    return 1;
}

TEST_F(XmppAuthTest, startTlsFirstThenAuthIqAndNeverSasl)
{
    start(tlsOptions(mechanisms({"DIGEST-MD5", "PLAIN"}) + kIqAuth));
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    g_ownerCalls = 0;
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
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"starttls", "iq"}));
    EXPECT_EQ(server->headers().size(), 2u);
}

TEST_F(XmppAuthTest, authIqCarriesUserPassportAndResource)
{
    start(tlsOptions(kIqAuth));
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    ASSERT_EQ(loginResult().result, 0);
    const XmlElement iq = server->received().back();
    EXPECT_EQ(iq.attr("type"), "set");
    EXPECT_EQ(iq.attr("id").size(), 32u);
    EXPECT_EQ(iq.attr("id").find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const XmlElement* action = iq.child("action");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->attr("class"), "user");
    EXPECT_EQ(action->attr("method"), "detail");
    EXPECT_EQ(action->attr("version"), "1.0");
    ASSERT_EQ(action->children.size(), 4u);
    EXPECT_EQ(action->children[0].name + "=" + action->children[0].text, "protocol=1.0");
    EXPECT_EQ(action->children[1].name + "=" + action->children[1].text, "username=10001");
    EXPECT_EQ(action->children[2].name + "=" + action->children[2].text, std::string("digest=") + kPassport);
    EXPECT_EQ(action->children[2].attr("type"), "json");
    EXPECT_EQ(action->children[3].name + "=" + action->children[3].text, "resource=pc_DEV1");
    bool masked = false;
    for (const std::string& line : client.logLines) {
        EXPECT_EQ(line.find("PASSPORT-SECRET"), std::string::npos) << line;
        masked = masked || line.find("<digest type=\"json\">***</digest>") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}

TEST_F(XmppAuthTest, passportWithMarkupTravelsIntact)
{
    const char* tricky = "{\"n\":\"a<b>&c]]>d\"}";
    XmppConn_SetPass(client.conn, tricky);
    start(tlsOptions(kIqAuth));
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    ASSERT_EQ(loginResult().result, 0);
    const XmlElement last = server->received().back();
    const XmlElement* digest = last.find("action/digest");
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(digest->text, tricky);
}

struct ReplyCase {
    const char* name;
    std::function<std::string(const XmlElement&)> reply;
    int code;
    const char* text;
};

class XmppAuthReplyTest : public XmppAuthTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(XmppAuthReplyTest, failedAuthIqReportsCodeTextAndReplyThenDisconnects)
{
    start(tlsOptions(kIqAuth));
    auto make = GetParam().reply;
    server->on(authIq(), [make](const XmlElement& e) { return FakeXmppServer::reply(make(e)); });
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, GetParam().code);
    EXPECT_EQ(result.text, GetParam().text);
    EXPECT_FALSE(result.stanza.empty());
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    int logins = 0;
    for (const auto& e : client.events)
        logins += e.event == XMPP_CONN_AUTHENTICATED;
    EXPECT_EQ(logins, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, XmppAuthReplyTest,
    ::testing::Values(
        ReplyCase{"error", [](const XmlElement& e) { return "<iq type='error' id='" + e.attr("id") + "'/>"; }, 16,
                  "Legacy client authentication failed."},
        ReplyCase{"badType", [](const XmlElement& e) { return "<iq type='get' id='" + e.attr("id") + "'/>"; }, 16,
                  "Server sent us a legacy authentication response with a bad type."},
        ReplyCase{"noType", [](const XmlElement& e) { return "<iq id='" + e.attr("id") + "'/>"; }, 15,
                  "Server sent us an unexpected response to legacy authentication request."},
        ReplyCase{"notIq", [](const XmlElement& e) { return "<message type='error' id='" + e.attr("id") + "'/>"; },
                  15, "Server sent us an unexpected response to legacy authentication request."}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(XmppAuthTest, unansweredAuthIqTimesOutWithCode17)
{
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
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    start(tlsOptions(mechanisms({"DIGEST-MD5", "PLAIN"})));
    server->on(authWith("DIGEST-MD5"), [](const XmlElement&) {
        return FakeXmppServer::reply("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    });
    server->on(authWith("PLAIN"), [](const XmlElement&) {
        return FakeXmppServer::reply("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><not-authorized/></failure>");
    });
    server->on(iqWithId("_xmpp_auth1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    EXPECT_EQ(loginResult().result, 0);
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"starttls", "auth:DIGEST-MD5", "auth:PLAIN", "iq"}));
    const XmlElement legacy = server->received().back();
    EXPECT_EQ(legacy.find("query/username")->text, "10001");
    EXPECT_EQ(legacy.find("query/password")->text, kPassport);
    EXPECT_EQ(legacy.find("query/resource")->text, "pc_DEV1");
    EXPECT_EQ(legacy.child("query")->attr("xmlns"), "jabber:iq:auth");
}

TEST_F(XmppAuthTest, lowerCasePlainCountsAndCarriesPlainMessage)
{
    XmppConn_SetPass(client.conn, "pw");
    start(tlsOptions(mechanisms({"plain"})));
    connect();
    ASSERT_TRUE(client.runUntil([&] { return server->received().size() == 2; }));
    const XmlElement auth = server->received().back();
    EXPECT_EQ(auth.attr("mechanism"), "PLAIN");
    EXPECT_EQ(unb64(auth.text), std::string("\0" "10001\0pw", 9));
}

// Answers DIGEST-MD5 as a server: challenge, proof (right or forged), success.
void scriptDigest(FakeXmppServer& server, const std::string& pass, bool forgeProof)
{
    server.on(authWith("DIGEST-MD5"), [](const XmlElement&) {
        return FakeXmppServer::reply("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                                     b64("realm=\"localhost\",nonce=\"n0nce\",qop=\"auth\",charset=utf-8,algorithm=md5-sess") +
                                     "</challenge>");
    });
    server.on([](const XmlElement& e) { return e.name == "response" && !e.text.empty(); },
              [pass, forgeProof](const XmlElement& e) {
                  auto p = pairs(unb64(e.text));
                  if (p["response"] != digestValue(p, pass, "AUTHENTICATE:"))
                      return FakeXmppServer::reply("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
                  std::string proof = forgeProof ? std::string(32, '0') : digestValue(p, pass, ":");
                  return FakeXmppServer::reply("<challenge xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>" +
                                               b64("rspauth=" + proof) + "</challenge>");
              });
    server.on([](const XmlElement& e) { return e.name == "response" && e.text.empty(); }, [](const XmlElement&) {
        Action a = FakeXmppServer::reply("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        a.restartStream = true;
        return a;
    });
}

TEST_F(XmppAuthTest, digestMd5WithServerProofLeadsToBindAndSession)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetPass(client.conn, "secret");
    FakeXmppServer::Options o = tlsOptions(mechanisms({"DIGEST-MD5", "PLAIN"}));
    o.featuresAfterSasl = kBindFeature + kSessionFeature;
    start(o);
    scriptDigest(*server, "secret", false);
    server->on(iqWithId("_xmpp_bind1"), [](const XmlElement& e) {
        return FakeXmppServer::reply("<iq type='result' id='_xmpp_bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                                     "<jid>10001@localhost/" + e.find("bind/resource")->text + "</jid></bind></iq>");
    });
    server->on(iqWithId("_xmpp_session1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_SESSION));
    const auto* session = client.find(XMPP_CONN_SESSION);
    EXPECT_EQ(session->result, 0);
    EXPECT_EQ(session->text, "Session establishment successful.");
    EXPECT_STREQ(XmppConn_GetBoundJid(client.conn), "10001@localhost/pc_DEV1");
    EXPECT_TRUE(XmppConn_IsAuthenticated(client.conn));
    EXPECT_FALSE(client.has(XMPP_CONN_AUTHENTICATED));
}

TEST_F(XmppAuthTest, digestMd5WithForgedServerProofFails)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetPass(client.conn, "secret");
    start(tlsOptions(mechanisms({"DIGEST-MD5"})));
    scriptDigest(*server, "secret", true);
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.text, "Server failed to prove the shared secret.");
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    EXPECT_FALSE(client.has(XMPP_CONN_SESSION));
}

TEST_F(XmppAuthTest, anonymousLoginBindsWithoutSession)
{
    XmppConn_SetJid(client.conn, "localhost");
    start(tlsOptions(mechanisms({"ANONYMOUS"})));
    server->on(authWith("ANONYMOUS"), [](const XmlElement&) {
        Action a = FakeXmppServer::reply("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        a.restartStream = true;
        return a;
    });
    server->on(iqWithId("_xmpp_bind1"), [](const XmlElement&) {
        return FakeXmppServer::reply("<iq type='result' id='_xmpp_bind1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                                     "<jid>abc@localhost/x</jid></bind></iq>");
    });
    connect();
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_SESSION));
    const auto* session = client.find(XMPP_CONN_SESSION);
    EXPECT_EQ(session->result, 0);
    EXPECT_EQ(session->code, 29);
    EXPECT_EQ(session->text, "bind successful");
    EXPECT_STREQ(XmppConn_GetBoundJid(client.conn), "abc@localhost/x");
}

TEST_F(XmppAuthTest, legacyLoginWithoutResourceIsRefused)
{
    start(tlsOptions(""));
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.text, "Cannot authenticate without resource");
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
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
    EXPECT_TRUE(server->received().empty());
}

TEST_F(XmppAuthTest, plainTextLoginWhenExplicitlyAllowed)
{
    XmppConn_SetAllowPlain(client.conn, 1);
    FakeXmppServer::Options o;
    o.features = kIqAuth;
    start(o);
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    EXPECT_EQ(loginResult().result, 0);
    EXPECT_FALSE(XmppConn_IsSecured(client.conn));
}

struct TlsFailCase {
    const char* name;
    bool stall;
    bool trustCa;
};

class XmppAuthTlsFailTest : public XmppAuthTest, public ::testing::WithParamInterface<TlsFailCase> {};

TEST_P(XmppAuthTlsFailTest, failedTlsEndsLoginWithoutCredentials)
{
    if (!GetParam().trustCa)
        XmppConn_SetTlsCaFile(client.conn, nullptr);
    XmppConn_SetTlsHandshakeTimeout(client.conn, 300);
    FakeXmppServer::Options o = tlsOptions(kIqAuth);
    o.stallTls = GetParam().stall;
    start(o);
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, XMPP_SE_TLS_ERROR);
    EXPECT_FALSE(XmppConn_IsSecured(client.conn));
    EXPECT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    server->stop();
    EXPECT_EQ(receivedNames(), (std::vector<std::string>{"starttls"}));
}

INSTANTIATE_TEST_SUITE_P(Tls, XmppAuthTlsFailTest,
                         ::testing::Values(TlsFailCase{"stalledHandshake", true, true},
                                           TlsFailCase{"untrustedCertificate", false, false}),
                         [](const ::testing::TestParamInfo<TlsFailCase>& info) { return info.param.name; });

TEST_F(XmppAuthTest, missingFeaturesTimeOutIntoLoginWithWhatIsKnown)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetAllowPlain(client.conn, 1);
    XmppConn_SetStepTimeout(client.conn, 200);
    FakeXmppServer::Options o;
    o.sendFeatures = false;
    start(o);
    server->on(iqWithId("_xmpp_auth1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    EXPECT_EQ(loginResult().result, 0);
    EXPECT_NE(std::find(client.logLines.begin(), client.logLines.end(), "3 xmpp didn't get stream features"),
              client.logLines.end());
}

struct StreamErrorCase {
    const char* name;
    std::string condition;
    int code;
};

class XmppAuthStreamErrorTest : public XmppAuthTest, public ::testing::WithParamInterface<StreamErrorCase> {};

TEST_P(XmppAuthStreamErrorTest, streamErrorIsCarriedByDisconnect)
{
    start(tlsOptions(kIqAuth));
    server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    ASSERT_EQ(loginResult().result, 0);
    server->endStream("<" + GetParam().condition + " xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                      "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Replaced by new connection</text>");
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* e = client.find(XMPP_CONN_DISCONNECT);
    EXPECT_EQ(e->code, GetParam().code);
    EXPECT_EQ(e->text, "Replaced by new connection");
    EXPECT_NE(e->stanza.find("stream:error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Conditions, XmppAuthStreamErrorTest,
                         ::testing::Values(StreamErrorCase{"conflict", "conflict", 3},
                                           StreamErrorCase{"hostUnknown", "host-unknown", 7},
                                           StreamErrorCase{"seeOtherHost", "see-other-host", 22},
                                           StreamErrorCase{"systemShutdown", "system-shutdown", 23},
                                           StreamErrorCase{"unknownCondition", "made-up-condition", 24}),
                         [](const ::testing::TestParamInfo<StreamErrorCase>& info) { return info.param.name; });

struct StepCase {
    const char* name;
    bool featuresAfterSasl;
    std::string saslFeatures;
    std::string bindReplyType;     // "" = no reply
    std::string sessionReplyType;  // "" = no reply
    int sessionResult;             // expected XMPP_CONN_SESSION result, or 1 for none
    int sessionCode;
    const char* loginText;         // expected text of the failed login, or none
};

class XmppAuthStepTest : public XmppAuthTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(XmppAuthStepTest, failedStepAfterSaslEndsTheConnection)
{
    const StepCase& c = GetParam();
    XmppConn_SetStepTimeout(client.conn, 200);
    FakeXmppServer::Options o = tlsOptions(mechanisms({"PLAIN"}));
    o.sendFeaturesAfterSasl = c.featuresAfterSasl;
    o.featuresAfterSasl = c.saslFeatures;
    start(o);
    server->on(authWith("PLAIN"), [](const XmlElement&) {
        Action a = FakeXmppServer::reply("<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
        a.restartStream = true;
        return a;
    });
    if (!c.bindReplyType.empty())
        server->on(iqWithId("_xmpp_bind1"), [c](const XmlElement& e) { return iqReply(e, c.bindReplyType); });
    if (!c.sessionReplyType.empty())
        server->on(iqWithId("_xmpp_session1"), [c](const XmlElement& e) { return iqReply(e, c.sessionReplyType); });
    connect();
    ASSERT_TRUE(client.runUntilEvent(XMPP_CONN_DISCONNECT));
    const auto* session = client.find(XMPP_CONN_SESSION);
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
    EXPECT_FALSE(XmppConn_IsAuthenticated(client.conn));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, XmppAuthStepTest,
    ::testing::Values(
        StepCase{"noFeaturesAfterSasl", false, "", "", "", 1, 0, "Did not receive stream features after SASL authentication."},
        StepCase{"noBindFeature", true, kSessionFeature, "", "", 1, 0, "Stream features does not allow resource bind."},
        StepCase{"bindUnanswered", true, kBindFeature, "", "", 1, 0, "Server did not reply to bind request."},
        StepCase{"bindError", true, kBindFeature, "error", "", 1, 0, "Binding failed."},
        StepCase{"bindBadType", true, kBindFeature, "get", "", 1, 0, "Server sent malformed bind reply."},
        StepCase{"sessionUnanswered", true, kBindFeature + kSessionFeature, "result", "", 1, 0,
                 "Server did not reply to session request."},
        StepCase{"sessionError", true, kBindFeature + kSessionFeature, "result", "error", -1, 30, nullptr},
        StepCase{"sessionBadType", true, kBindFeature + kSessionFeature, "result", "set", -1, 31, nullptr}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST_F(XmppAuthTest, unparsableRejectionStillReportsLoginResult)
{
    start(tlsOptions(kIqAuth));
    server->on(authIq(), [](const XmlElement& e) {
        return FakeXmppServer::reply("<iq type='error' id='" + e.attr("id") + "'><oops></iq>");
    });
    connect();
    const auto& result = loginResult();
    EXPECT_EQ(result.result, -1);
    EXPECT_EQ(result.code, XMPP_SE_INVALID_XML);
    EXPECT_EQ(result.text, "XML parse error.");
    EXPECT_TRUE(client.has(XMPP_CONN_DISCONNECT));
}

TEST_F(XmppAuthTest, plainPayloadAndLegacyPasswordAreMaskedInLog)
{
    XmppConn_SetJid(client.conn, "10001@localhost/pc_DEV1");
    XmppConn_SetPass(client.conn, "hunter2-secret");
    start(tlsOptions(mechanisms({"PLAIN"})));
    server->on(authWith("PLAIN"), [](const XmlElement&) {
        return FakeXmppServer::reply("<failure xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>");
    });
    server->on(iqWithId("_xmpp_auth1"), [](const XmlElement& e) { return iqReply(e, "result"); });
    connect();
    ASSERT_EQ(loginResult().result, 0);
    std::string payload = b64(std::string("\0" "10001\0hunter2-secret", 21));
    int masked = 0;
    for (const std::string& line : client.logLines) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find(payload), std::string::npos) << line;
        masked += line.find(">***</") != std::string::npos;
    }
    EXPECT_EQ(masked, 2);
}

}  // namespace
