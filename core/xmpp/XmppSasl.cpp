/*
 * Builds the client's side of two SASL logins and checks the server's closing proof. A Base64
 * challenge is decoded and split into a hash table of text values; the digest response adds its
 * own fields to that table, computes the MD5 proof from them and writes the fields out in a fixed
 * order as Base64. The proof expected from the server is computed in the same pass, to be compared
 * later with the final challenge. The table owns its values, and text handed to callers is
 * allocated through the context.
 */
#include "core/xmpp/XmppSasl.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppJid.h"

#include <cstring>
#include <string>
#include <sys/random.h>

namespace {

const int kChallengeBuckets = 10;

// Given to XmppHash_New as the release function for values, which is why each value must come from
// the context's allocator.
void releaseText(const XmppCtx* ctx, void* value)
{
    XmppCtx_Free(ctx, value);
}

// Stores a private copy of value. The table owns the copy once the add succeeds; on failure it is
// freed here, so the caller has nothing to clean up.
bool put(XmppHash* table, const XmppCtx* ctx, const char* key, const std::string& value)
{
    char* copy = XmppCtx_Strdup(ctx, value.c_str());
    if (!copy || XmppHash_Add(table, key, copy) != 0) {
        XmppCtx_Free(ctx, copy);
        return false;
    }
    return true;
}

// A missing key and an empty value look the same to the caller. The result is a copy, so it stays
// usable when the table changes.
std::string valueOf(XmppHash* table, const char* key)
{
    const char* v = static_cast<const char*>(XmppHash_Get(table, key));
    return v ? v : "";
}

void md5(const std::string& data, unsigned char out[16])
{
    XmppMd5 m;
    XmppMd5_Init(&m);
    XmppMd5_Update(&m, data.data(), data.size());
    XmppMd5_Final(&m, out);
}

std::string md5Hex(const std::string& data)
{
    unsigned char d[16];
    md5(data, d);
    // 16 bytes make 32 digits, and one more char holds the terminator.
    char hex[33];
    XmppHex_Digest(d, false, hex);
    return hex;
}

// Walks "key=value,key='value',..." into the table.
bool parsePairs(XmppHash* table, const XmppCtx* ctx, const std::string& text)
{
    // For realm="x",nonce=abc the first '=' is at 5, the quoted value is x, and i lands on 9, the
    // comma, which the next round skips before reading nonce.
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' '))
            ++i;
        if (i >= text.size())
            break;
        size_t eq = text.find('=', i);
        // Trailing text without '=' is ignored and the pairs read so far are kept.
        if (eq == std::string::npos)
            break;
        std::string key = text.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
            char q = text[i++];
            size_t end = text.find(q, i);
            // A missing closing quote takes the rest of the text as the value; i then ends past
            // the size, which stops the loop.
            if (end == std::string::npos)
                end = text.size();
            value = text.substr(i, end - i);
            i = end + 1;
        } else {
            size_t end = text.find(',', i);
            if (end == std::string::npos)
                end = text.size();
            value = text.substr(i, end - i);
            i = end;
        }
        if (!put(table, ctx, key.c_str(), value))
            return false;
    }
    return true;
}

} // namespace

char* XmppSasl_PlainMessage(const XmppCtx* ctx, const char* authid, const char* password)
{
    std::string msg;
    // The NULs are added as single chars, and the encoder gets an explicit size, because a C
    // string would end at the first byte. For "a" and "b" the four bytes encode to AGEAYg==.
    msg += '\0';
    msg += authid;
    msg += '\0';
    msg += password;
    char* out = XmppBase64_Encode(ctx, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    // The message holds the password: wipe the working copy.
    std::memset(&msg[0], 0, msg.size());
    return out;
}

XmppHash* XmppSasl_DecodeChallenge(XmppCtx* ctx, const char* challenge)
{
    size_t len = 0;
    unsigned char* raw = XmppBase64_Decode(ctx, challenge, std::strlen(challenge), &len);
    if (!raw) {
        XmppError(ctx, "SASL", "couldn't Base64 decode challenge!");
        return nullptr;
    }
    // The length comes from the decoder, so the text needs no terminator in raw, which can be
    // freed at once.
    std::string text(reinterpret_cast<char*>(raw), len);
    XmppCtx_Free(ctx, raw);
    XmppHash* table = XmppHash_New(ctx, kChallengeBuckets, releaseText);
    if (table && !parsePairs(table, ctx, text)) {
        XmppHash_Release(table);
        return nullptr;
    }
    return table;
}

char* XmppSasl_NewCnonce(const XmppCtx* ctx)
{
    unsigned char bytes[16];
    // A short read counts as failure too, so a nonce is never made from partly filled bytes.
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return nullptr;
    char hex[33];
    XmppHex_Digest(bytes, true, hex);
    return XmppCtx_Strdup(ctx, hex);
}

// Called repeatedly to grow a list: with text nc=00000001, key qop and value auth, unquoted, the
// result is nc=00000001,qop=auth. Start with a null text. A missing key is logged but still
// written with an empty value.
char* XmppSasl_GetValue(const XmppCtx* ctx, XmppHash* table, const char* key, char* text, bool quote)
{
    const char* value = static_cast<const char*>(XmppHash_Get(table, key));
    if (!value) {
        XmppError(ctx, "SASL", "couldn't retrieve value for '%s'", key);
        value = "";
    }
    std::string out = text ? text : "";
    if (!out.empty())
        out += ',';
    out += key;
    out += '=';
    if (quote)
        out += '"';
    out += value;
    if (quote)
        out += '"';
    // The old text is already part of out. The caller must go on with the returned pointer only.
    XmppCtx_Free(ctx, text);
    return XmppCtx_Strdup(ctx, out.c_str());
}

char* XmppSasl_DigestMd5Response(XmppCtx* ctx, const char* challenge, const char* jid, const char* password,
                                 const char* cnonce, char** rspauth)
{
    XmppHash* table = XmppSasl_DecodeChallenge(ctx, challenge);
    if (!table) {
        XmppError(ctx, "SASL", "couldn't parse digest challenge");
        return nullptr;
    }
    char* node = XmppJid_Node(ctx, jid);
    char* domain = XmppJid_Domain(ctx, jid);
    std::string user = node ? node : "", host = domain ? domain : "";
    XmppCtx_Free(ctx, node);
    XmppCtx_Free(ctx, domain);
    // A challenge that names no realm is answered with the JID's domain, and the hash below reads
    // the realm back from the table.
    if (valueOf(table, "realm").empty())
        put(table, ctx, "realm", host);
    std::string digestUri = "xmpp/" + host;
    bool ok = put(table, ctx, "username", user) && put(table, ctx, "cnonce", cnonce) &&
              put(table, ctx, "nc", "00000001") && put(table, ctx, "qop", "auth") &&
              put(table, ctx, "digest-uri", digestUri);
    char* out = nullptr;
    if (ok) {
        unsigned char inner[16];
        md5(user + ":" + valueOf(table, "realm") + ":" + password, inner);
        std::string nonce = valueOf(table, "nonce");
        // The inner digest goes in as 16 raw bytes, not hex, and may contain zeros, hence the
        // explicit length. With nonce n and cnonce c, a1 is those bytes plus ":n:c", 20 bytes in
        // all.
        std::string a1 = std::string(reinterpret_cast<char*>(inner), 16) + ":" + nonce + ":" + cnonce;
        std::string ha1 = md5Hex(a1);
        // The count and "auth" repeat the nc and qop values put in the table above; the two places
        // must change together or the proof won't match the fields sent.
        std::string tail = ":" + nonce + ":00000001:" + std::string(cnonce) + ":auth:";
        std::string response = md5Hex(ha1 + tail + md5Hex("AUTHENTICATE:" + digestUri));
        // The server's proof differs from the response only in the last hash, which leaves out the
        // AUTHENTICATE method name before the colon.
        if (rspauth)
            *rspauth = XmppCtx_Strdup(ctx, md5Hex(ha1 + tail + md5Hex(":" + digestUri)).c_str());
        char* text = nullptr;
        put(table, ctx, "response", response);
        // XmppSasl_GetValue logs an error for an absent key, so charset is entered before the loop
        // asks for it.
        if (XmppHash_Get(table, "charset") == nullptr)
            put(table, ctx, "charset", "");
        const struct {
            const char* key;
            bool quote;
        } order[] = {{"username", true},   {"realm", true},     {"nonce", true},
                     {"cnonce", true},     {"nc", false},       {"qop", false},
                     {"digest-uri", true}, {"response", false}, {"charset", false}};
        for (const auto& item : order)
            text = XmppSasl_GetValue(ctx, table, item.key, text, item.quote);
        if (text)
            out = XmppBase64_Encode(ctx, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
        XmppCtx_Free(ctx, text);
    }
    XmppHash_Release(table);
    return out;
}

bool XmppSasl_CheckRspauth(XmppCtx* ctx, const char* challenge, const char* expected)
{
    if (!expected)
        return false;
    XmppHash* table = XmppSasl_DecodeChallenge(ctx, challenge);
    if (!table)
        return false;
    bool ok = valueOf(table, "rspauth") == expected;
    XmppHash_Release(table);
    return ok;
}
