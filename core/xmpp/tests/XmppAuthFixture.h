/*
 * Runs a real client connection against an in-process server whose answers each test scripts.
 * SetUp gives the client its account, password and trusted CA; tlsOptions, start and connect then
 * bring up a server and dial it, in that order, since the port is read from the running server.
 * Matchers pick the stanzas a scripted reply answers. The digest helpers compute the server's side
 * of the exchange with the library's own Base64 and MD5 functions, so a test can check what the
 * client sent and prove itself in return.
 */
#pragma once

// Login tests against the scripted fake server: settings, features and
// server-side helpers shared by the negotiation and SASL test files.

#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppHandler.h"
#include "testing/net/TestCa.h"
#include "testing/xmpp/FakeXmppServer.h"
#include "testing/xmpp/XmppTestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace xmpptest {

using ovtest::FakeXmppServer;
using ovtest::XmlElement;
using Action = FakeXmppServer::Action;

inline const char kPassport[] = "{\"uid\":10001,\"token\":\"PASSPORT-SECRET\"}";
inline const std::string kStartTls = "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
inline const std::string kIqAuth = "<auth xmlns='http://jabber.org/features/iq-auth'/>";
inline const std::string kSessionFeature = "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>";
inline const std::string kBindFeature = "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>";
// A step time-out no test run reaches by itself (tests jump the clock over it).
inline const int kLongStepMs = 600000;

inline std::string mechanisms(std::initializer_list<const char*> names)
{
    std::string out = "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>";
    for (const char* n : names)
        out += std::string("<mechanism>") + n + "</mechanism>";
    return out + "</mechanisms>";
}

inline std::string b64(const std::string& s)
{
    // The encoded buffer is allocated through this short-lived context, so it is copied into out
    // and freed before the context goes.
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    char* e = XmppBase64_Encode(ctx, reinterpret_cast<const unsigned char*>(s.data()), s.size());
    std::string out = e;
    XmppCtx_Free(ctx, e);
    XmppCtx_Destroy(ctx);
    return out;
}

inline std::string unb64(const std::string& s)
{
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    size_t len = 0;
    unsigned char* d = XmppBase64_Decode(ctx, s.data(), s.size(), &len);
    // Built with the decoded length because a payload may hold NUL bytes, as PLAIN does. Input
    // that does not decode gives an empty string, the same as empty input.
    std::string out = d ? std::string(reinterpret_cast<char*>(d), len) : "";
    XmppCtx_Free(ctx, d);
    XmppCtx_Destroy(ctx);
    return out;
}

inline std::string md5(const std::string& s, bool hex = true)
{
    XmppMd5 m;
    XmppMd5_Init(&m);
    XmppMd5_Update(&m, s.data(), s.size());
    unsigned char d[16];
    XmppMd5_Final(&m, d);
    // The raw form is 16 bytes that may include NUL, hence the explicit length; digestValue needs
    // it for the innermost hash.
    if (!hex)
        return std::string(reinterpret_cast<char*>(d), 16);
    // 32 hex digits and the closing NUL.
    char h[33];
    XmppHex_Digest(d, false, h);
    return h;
}

// Server side of DIGEST-MD5: the pairs of a response and the expected values.
inline std::map<std::string, std::string> pairs(const std::string& text)
{
    std::map<std::string, std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        size_t eq = text.find('=', i);
        // Trailing text without '=' ends the parse; the pairs found so far are kept.
        if (eq == std::string::npos)
            break;
        std::string key = text.substr(i, eq - i);
        std::string value;
        size_t next;
        if (text[eq + 1] == '"') {
            size_t close = text.find('"', eq + 2);
            value = text.substr(eq + 2, close - eq - 2);
            // Skips the closing quote and the comma after it. For realm="a,b",nc=1 the '=' is at 5
            // and the closing quote at 10, so the value is the 3 characters a,b and the next key
            // starts at 12. After the last pair this lies past the end, which ends the loop.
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

// The same formula serves both directions: a2 is "AUTHENTICATE:" for the client's response and ":"
// for the server's proof. The map is taken by value because operator[] adds an empty entry for a
// missing key.
inline std::string digestValue(std::map<std::string, std::string> p, const std::string& pass,
                               const std::string& a2)
{
    // The md5-sess form: the hash of user, realm and password goes in as 16 raw bytes, not hex,
    // before the nonces are added.
    std::string ha1 =
        md5(md5(p["username"] + ":" + p["realm"] + ":" + pass, false) + ":" + p["nonce"] + ":" + p["cnonce"]);
    return md5(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" +
               md5(a2 + p["digest-uri"]));
}

inline FakeXmppServer::Matcher authWith(const std::string& mechanism)
{
    return [mechanism](const XmlElement& e) { return e.name == "auth" && e.attr("mechanism") == mechanism; };
}

inline FakeXmppServer::Matcher iqWithId(const std::string& id)
{
    return [id](const XmlElement& e) { return e.name == "iq" && e.attr("id") == id; };
}

inline FakeXmppServer::Matcher authIq()
{
    return [](const XmlElement& e) { return e.name == "iq" && e.attr("to") == "sso." XMPP_SERVICE_DOMAIN; };
}

inline Action iqReply(const XmlElement& e, const std::string& type)
{
    // The id is copied from the request, since an IQ reply is paired with its request by id.
    return FakeXmppServer::reply("<iq type='" + type + "' id='" + e.attr("id") + "'/>");
}

// Fixture: a client with the login settings and a fake server made per test.
class LoginFixture : public ::testing::Test {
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
        // STARTTLS is offered along with the given features, and the certificate comes from the CA
        // that SetUp made the client trust.
        o.features = kStartTls + features;
        o.cert = std::make_shared<ovtest::TestCa::ServerCert>(ca.server());
        return o;
    }
    void start(FakeXmppServer::Options o) { server = std::make_unique<FakeXmppServer>(std::move(o)); }
    // A failed ASSERT here returns from connect() only; the calling test goes on.
    void connect() { ASSERT_EQ(client.connect("127.0.0.1", static_cast<unsigned short>(server->port())), 0); }
    std::vector<std::string> receivedNames() const
    {
        std::vector<std::string> names;
        // SASL requests carry their mechanism, so a PLAIN attempt reads "auth:PLAIN" and a bind
        // request just "iq".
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
    // Logged in over TLS with the login IQ, which the server accepts; false
    // when the login did not succeed.
    bool signInOverTls()
    {
        start(tlsOptions(kIqAuth));
        server->on(authIq(), [](const XmlElement& e) { return iqReply(e, "result"); });
        return client.connect("127.0.0.1", static_cast<unsigned short>(server->port())) == 0 &&
               loginResult().result == 0;
    }

    // Members are destroyed in reverse order: the server first, then the client, and last the CA
    // whose file the client was given.
    ovtest::TestCa ca;
    Client client;
    std::unique_ptr<FakeXmppServer> server;
};

} // namespace xmpptest
