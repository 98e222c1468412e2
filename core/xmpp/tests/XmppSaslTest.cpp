/*
 * Exercises the SASL PLAIN and DIGEST-MD5 helpers with challenges written as plain text, encoded
 * to base64 and handed to the code under test. The decoded answer is compared with a digest that
 * this file recomputes from the MD5 and hex primitives, and that recomputation is itself checked
 * against fixed example values. A digest test therefore follows one path: challenge text, response
 * plus expected server proof, then comparison of both. Strings and tables come from a context, so
 * they are released before the fixture destroys it.
 */
#include "core/xmpp/XmppSasl.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace xmpp_sasl_test {

namespace {

// Gives each test its own context. Helpers copy results into std::string and free the original at
// once, so a test body has to release just the raw pointers it asked for itself.
class XmppSaslTest : public ::testing::Test {
protected:
    void SetUp() override { ctx = XmppCtx_New(nullptr, nullptr); }
    void TearDown() override { XmppCtx_Destroy(ctx); }

    std::string b64(const std::string& s)
    {
        char* e = XmppBase64_Encode(ctx, reinterpret_cast<const unsigned char*>(s.data()), s.size());
        // The encoder's result is used as a NUL-terminated string with no null check, so this
        // helper must only be given input that encodes successfully.
        std::string out = e;
        XmppCtx_Free(ctx, e);
        return out;
    }
    std::string unb64(const char* s)
    {
        size_t len = 0;
        unsigned char* d = XmppBase64_Decode(ctx, s, std::strlen(s), &len);
        // The decoded length is used instead of a NUL search, because PLAIN messages contain NUL
        // bytes. A failed decode becomes an empty string, which then fails the caller's
        // comparison.
        std::string out = d ? std::string(reinterpret_cast<char*>(d), len) : "";
        XmppCtx_Free(ctx, d);
        return out;
    }
    // Decoded response text for a challenge; the expected rspauth in *proof.
    std::string respond(const std::string& challenge, const char* jid = "chris@elwood.innosoft.com",
                        const char* pass = "secret", std::string* proof = nullptr)
    {
        char* rsp = nullptr;
        // The client nonce is fixed here, so the same challenge, JID and password give the same
        // digest and the result can be compared exactly.
        char* out =
            XmppSasl_DigestMd5Response(ctx, b64(challenge).c_str(), jid, pass, "OA6MHXh6VqTrRk", &rsp);
        std::string text = out ? unb64(out) : "";
        // When no proof comes back, the caller's string keeps its old content. Callers start with
        // an empty string, so a missing proof shows up as a length or value mismatch.
        if (proof && rsp)
            *proof = rsp;
        XmppCtx_Free(ctx, out);
        XmppCtx_Free(ctx, rsp);
        return text;
    }

    XmppCtx* ctx = nullptr;
};

TEST_F(XmppSaslTest, plainMessageIsNulIdNulPassword)
{
    char* m = XmppSasl_PlainMessage(ctx, "alice", "pw");
    // The length is given explicitly because the literal starts with a NUL: 1 + 5 for "alice" + 1
    // + 2 for "pw" makes 9 bytes.
    EXPECT_EQ(unb64(m), std::string("\0alice\0pw", 9));
    XmppCtx_Free(ctx, m);
}

TEST_F(XmppSaslTest, challengeParsingHandlesQuotesAndRepeats)
{
    // One input covers single quotes, double quotes around a comma, a space after a separator,
    // bare values and a repeated key. The comma inside "a,b" must not split the pair, and the
    // second realm replaces the first, giving r2.
    XmppHash* t = XmppSasl_DecodeChallenge(
        ctx, b64("realm='r1',nonce=\"a,b\", qop=auth,algorithm=md5-sess,realm=r2").c_str());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(static_cast<const char*>(XmppHash_Get(t, "nonce")), "a,b");
    EXPECT_STREQ(static_cast<const char*>(XmppHash_Get(t, "qop")), "auth");
    EXPECT_STREQ(static_cast<const char*>(XmppHash_Get(t, "realm")), "r2");
    XmppHash_Release(t);
    // An exclamation mark is outside the base64 alphabet, so decoding fails and no table is
    // returned that would need releasing.
    EXPECT_EQ(XmppSasl_DecodeChallenge(ctx, "!!notbase64"), nullptr);
}

// Independent recomputation of the response, so the test does not only mirror the code.
std::string md5raw(const std::string& s)
{
    XmppMd5 m;
    XmppMd5_Init(&m);
    XmppMd5_Update(&m, s.data(), s.size());
    unsigned char d[16];
    XmppMd5_Final(&m, d);
    return std::string(reinterpret_cast<char*>(d), 16);
}

// Turns the 16 raw bytes into 32 hex digits, with one more place in the buffer for the NUL. The
// digits must be lower case, since they are hashed again as text and compared with lower-case
// vectors.
std::string md5hex(const std::string& s)
{
    std::string d = md5raw(s);
    char h[33];
    XmppHex_Digest(reinterpret_cast<const unsigned char*>(d.data()), false, h);
    return h;
}

// Computes the digest for either direction. The prefix "AUTHENTICATE:" gives the client's
// response, while ":" alone gives the value the server must send back as rspauth.
std::string expectedResponse(const std::string& user, const std::string& realm, const std::string& pass,
                             const std::string& nonce, const std::string& cnonce, const std::string& uri,
                             const std::string& a2prefix)
{
    // The inner hash of user, realm and password enters as 16 raw bytes, not as hex. The outer
    // result is hex, and using the wrong form at either step changes the whole digest.
    std::string ha1 = md5hex(md5raw(user + ":" + realm + ":" + pass) + ":" + nonce + ":" + cnonce);
    return md5hex(ha1 + ":" + nonce + ":00000001:" + cnonce + ":auth:" + md5hex(a2prefix + uri));
}

// Anchors expectedResponse to known results for both prefixes. Without this, a mistake shared by
// the helper and the code under test could pass the digest tests below.
TEST(XmppSaslVectorTest, recomputationMatchesRfc2831Example)
{
    XmppCtx* ctx = XmppCtx_New(nullptr, nullptr);
    EXPECT_EQ(expectedResponse("chris", "elwood.innosoft.com", "secret", "OA6MG9tEQGm2hh", "OA6MHXh6VqTrRk",
                               "imap/elwood.innosoft.com", "AUTHENTICATE:"),
              "d388dad90d4bbd760a152321f2143af7");
    EXPECT_EQ(expectedResponse("chris", "elwood.innosoft.com", "secret", "OA6MG9tEQGm2hh", "OA6MHXh6VqTrRk",
                               "imap/elwood.innosoft.com", ":"),
              "ea40f60335c427b5527b84dbabcdfffd");
    XmppCtx_Destroy(ctx);
}

struct DigestCase {
    const char* name;
    std::string challenge;
    std::string realm;   // realm expected in the response
    std::string charset; // value of the last pair
};

// Takes the context and helpers from the fixture and the challenge from the parameter interface,
// which is why it cannot simply derive from TestWithParam.
class XmppSaslDigestTest : public XmppSaslTest, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(XmppSaslDigestTest, responseCarriesPairsInOrderWithComputedDigest)
{
    const DigestCase& c = GetParam();
    std::string proof;
    // The JID is split: "user1" becomes the username, "example.org" goes into the digest URI and
    // stands in for a missing realm, and the resource "res" appears nowhere in the response.
    std::string text = respond(c.challenge, "user1@example.org/res", "p@ss", &proof);
    std::string resp = expectedResponse("user1", c.realm, "p@ss", "N1", "OA6MHXh6VqTrRk", "xmpp/example.org",
                                        "AUTHENTICATE:");
    // An exact string comparison fixes the order of the pairs and their quoting: nc, qop, response
    // and charset are bare, the others quoted.
    EXPECT_EQ(text, "username=\"user1\",realm=\"" + c.realm +
                        "\",nonce=\"N1\",cnonce=\"OA6MHXh6VqTrRk\",nc=00000001,qop=auth,"
                        "digest-uri=\"xmpp/example.org\",response=" +
                        resp + ",charset=" + c.charset);
    EXPECT_EQ(proof,
              expectedResponse("user1", c.realm, "p@ss", "N1", "OA6MHXh6VqTrRk", "xmpp/example.org", ":"));
}

// An empty realm and an absent one both fall back to the JID's domain. A challenge without charset
// still yields a final "charset=" with nothing after it, and a qop offering just auth-int is
// answered with auth.
INSTANTIATE_TEST_SUITE_P(
    Challenges, XmppSaslDigestTest,
    ::testing::Values(
        DigestCase{"withRealm", "realm=\"r.example\",nonce=\"N1\",qop=\"auth\",charset=utf-8", "r.example",
                   "utf-8"},
        DigestCase{"emptyRealmUsesDomain", "realm=\"\",nonce=\"N1\",qop=\"auth\"", "example.org", ""},
        DigestCase{"noRealmUsesDomain", "nonce='N1',qop='auth'", "example.org", ""},
        DigestCase{"qopWithoutAuthStillAuth", "nonce=\"N1\",qop=\"auth-int\"", "example.org", ""}),
    [](const ::testing::TestParamInfo<DigestCase>& info) { return info.param.name; });

TEST_F(XmppSaslTest, rspauthIsCheckedAgainstExpectedProof)
{
    std::string proof;
    respond("nonce=\"N1\",qop=\"auth\"", "u@d", "p", &proof);
    // Stops here if no proof was produced, because comparing against an empty string would make
    // the checks below meaningless.
    ASSERT_EQ(proof.size(), 32u);
    EXPECT_TRUE(XmppSasl_CheckRspauth(ctx, b64("rspauth=" + proof).c_str(), proof.c_str()));
    // Three ways to be refused follow: a well-formed but different digest, valid base64 without an
    // rspauth key, and text that is not base64.
    EXPECT_FALSE(
        XmppSasl_CheckRspauth(ctx, b64("rspauth=00000000000000000000000000000000").c_str(), proof.c_str()));
    EXPECT_FALSE(XmppSasl_CheckRspauth(ctx, b64("nothing=here").c_str(), proof.c_str()));
    EXPECT_FALSE(XmppSasl_CheckRspauth(ctx, "***", proof.c_str()));
}

TEST_F(XmppSaslTest, clientNoncesAreFreshPerLogin)
{
    char* a = XmppSasl_NewCnonce(ctx);
    char* b = XmppSasl_NewCnonce(ctx);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::strlen(a), 32u);
    // Two calls in a row must differ, because a repeated client nonce would make the digest repeat
    // for the same server nonce.
    EXPECT_STRNE(a, b);
    XmppCtx_Free(ctx, a);
    XmppCtx_Free(ctx, b);
}

TEST_F(XmppSaslTest, getValueAppendsPairsAndToleratesMissingKeys)
{
    XmppHash* t = XmppSasl_DecodeChallenge(ctx, b64("a=1").c_str());
    // A null text starts a new string, and the returned pointer is passed back in to append the
    // next pair. The last pointer is the one to free. The flag selects quoting, and a missing key
    // still writes its name and the equals sign.
    char* text = XmppSasl_GetValue(ctx, t, "a", nullptr, true);
    text = XmppSasl_GetValue(ctx, t, "missing", text, false);
    EXPECT_STREQ(text, "a=\"1\",missing=");
    XmppCtx_Free(ctx, text);
    XmppHash_Release(t);
}

} // namespace

} // namespace xmpp_sasl_test
