/*
 * Takes a connection from its opened stream through STARTTLS to a login by AUTH-IQ, SASL or the
 * legacy query. The stream's features are turned into flags in the connection (tlsSupport,
 * saslSupport), and XmppAuth_HandleFeatures picks the next step from those flags alone. It is
 * entered again when a step gives way to another, so a step clears its own flag before it starts.
 * After a TLS handshake the stream is opened anew and the same path runs with secured set. Results
 * reach the owner as XMPP_CONN_AUTHENTICATED events, with a failure raised before the connection
 * is closed.
 */
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppAuth_p.h"
#include "core/xmpp/XmppCodec.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppJid.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppTls.h"

#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <sys/random.h>

namespace {

// Stands in for conn->authTimeout when that is zero, in the same unit.
const int kDefaultAuthTimeout = 15000;
// A fixed id: the reply handler is added and deleted by this same text, so both places must use
// the constant.
const char kLegacyId[] = "_xmpp_auth1";

struct Condition {
    const char* name;
    int code;
};

// The codes have gaps (4 is followed by 6), so a position in the table cannot replace the number
// written beside the name.
const Condition kConditions[] = {{"bad-format", 1},
                                 {"bad-namespace-prefix", 2},
                                 {"conflict", 3},
                                 {"connection-timeout", 4},
                                 {"host-gone", 6},
                                 {"host-unknown", 7},
                                 {"improper-addressing", 10},
                                 {"internal-server-error", 11},
                                 {"invalid-from", 12},
                                 {"invalid-id", 13},
                                 {"invalid-namespace", 14},
                                 {"invalid-xml", 15},
                                 {"not-authorized", 16},
                                 {"policy-violation", 18},
                                 {"remote-connection-failed", 19},
                                 {"resource-constraint", 20},
                                 {"restricted-xml", 21},
                                 {"see-other-host", 22},
                                 {"system-shutdown", 23},
                                 {"undefined-condition", 24},
                                 {"unsupported-encoding", 25},
                                 {"unsupported-stanza-type", 26},
                                 {"unsupported-version", 27},
                                 {"xml-not-well-formed", 28}};

// Exact, case-sensitive search: "host-gone" gives 6, and a name missing from the table gives the
// undefined condition. The name must not be null, since it goes straight to strcmp.
int conditionCode(const char* name)
{
    for (const Condition& c : kConditions)
        if (std::strcmp(c.name, name) == 0)
            return c.code;
    return XMPP_SE_UNDEFINED_CONDITION;
}

// Used for both the trial session and the real one, so the two are set up alike. A tlsServerName
// set on the connection wins over its domain as the name to use.
XmppTlsConfig tlsConfig(const XmppConn* conn)
{
    const char* name = conn->tlsServerName ? conn->tlsServerName : conn->domain;
    return XmppTlsConfig{conn->tlsVerify, conn->tlsCaFile, name, conn->tlsHandshakeTimeout};
}

// Report of a failed AUTH-IQ or legacy login: the result event, then the close.
void reportLogin(XmppConn* conn, int code, const char* text, XmppStanza* reply)
{
    XmppError(conn->ctx, "auth", "%s", text);
    // The record lives on this stack frame and its text is cast from const, so whoever receives
    // the event must not keep the pointer or write to the text.
    XmppStreamError detail{code, const_cast<char*>(text), reply, 0, 0};
    XmppConn_Raise(conn, XMPP_CONN_AUTHENTICATED, -1, &detail);
    XmppConn_Disconnect(conn);
}

// Fills conn->authId with the hex MD5 of the time, the account fields and random bytes. Unlike the
// fixed legacy id it changes from one attempt to the next, and it must be made before the request
// and its reply handler use it.
void makeAuthId(XmppConn* conn)
{
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    unsigned char noise[16] = {};
    // If fewer than 16 random bytes come back, the connection's address is laid over the start of
    // the buffer, so two connections starting in the same second still hash different input.
    if (getrandom(noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise))
        std::memcpy(noise, &conn, sizeof conn);
    XmppMd5 md5;
    XmppMd5_Init(&md5);
    XmppMd5_Update(&md5, &now, sizeof now);
    // A field that is null is left out of the hash, because strlen needs a real string.
    for (const char* s : {conn->jid, conn->pass, conn->resource})
        if (s)
            XmppMd5_Update(&md5, s, std::strlen(s));
    XmppMd5_Update(&md5, &now, sizeof now);
    XmppMd5_Update(&md5, noise, sizeof noise);
    unsigned char digest[16];
    XmppMd5_Final(&md5, digest);
    XmppHex_Digest(digest, true, conn->authId);
}

// Ends the login over a TLS failure: the reason goes to the log and into the
// login result, and the stream closes at once (no credentials follow).
void failTls(XmppConn* conn, int err, const char* reason)
{
    XmppError(conn->ctx, "xmpp", "Couldn't start TLS! error %d: %s", err, reason);
    conn->tlsFailed = 1;
    // The error is stored before the event is raised, because the event hands over
    // conn->streamError.
    XmppConn_SetError(conn, XMPP_SE_TLS_ERROR, err, reason);
    XmppConn_Raise(conn, XMPP_CONN_AUTHENTICATED, -1, conn->streamError);
    XmppConn_Close(conn);
}

// Makes a session and throws it away, to learn whether TLS can be set up here before the server is
// asked for it. There are three ways on: a session was made, so starttls is sent;
// XMPP_TLS_NO_SESSION, so the choice is made again without TLS; any other problem ends the login.
void startTls(XmppConn* conn)
{
    XmppTlsConfig cfg = tlsConfig(conn);
    int problem = XMPP_TLS_OK;
    XmppTls* trial = XmppTls_New(conn->ctx, conn->sock, &cfg, &problem);
    // Must be cleared before XmppAuth_HandleFeatures is called below: with the flag still set,
    // that call would come straight back here without end.
    conn->tlsSupport = 0;
    if (!trial && problem != XMPP_TLS_NO_SESSION) {
        // A check that cannot be set up is no reason to go on without TLS.
        failTls(conn, -1, XmppTls_ProblemText(problem));
        return;
    }
    if (!trial) {
        // Going on without TLS is still subject to the allowPlain check there, so an unsecured
        // connection that does not allow it is refused.
        XmppAuth_HandleFeatures(conn);
        return;
    }
    XmppTls_Free(trial);
    // The handler goes in before the request is sent, so it is in place when the answer comes. It
    // creates the session that is really used.
    XmppHandler_Add(conn, XmppAuth_HandleProceedTls, XMPP_NS_TLS, nullptr, nullptr, nullptr);
    XmppAuth_SendOrFail(conn, XmppAuth_MakeElement(conn->ctx, "starttls", XMPP_NS_TLS, nullptr));
}

void startAuthIq(XmppConn* conn)
{
    XmppInfo(conn->ctx, "auth", "now to custom http iq-auth ...");
    // The offer is used up before sending, so another pass through XmppAuth_HandleFeatures would
    // move on to SASL or the legacy login unless the server offers it again.
    conn->saslSupport &= ~XMPP_AUTH_IQ;
    if (SendCustomAuthIq(conn) != 0) {
        XmppError(conn->ctx, "auth", "Memory allocation error");
        XmppConn_Disconnect(conn);
    }
}

// Last choice of XmppAuth_HandleFeatures: sends user name, password and resource in one query. It
// needs a connection of type 1 and a resource in the JID; an empty resource counts as none.
void startLegacy(XmppConn* conn)
{
    char* node = XmppJid_Node(conn->ctx, conn->jid);
    char* resource = XmppJid_Resource(conn->ctx, conn->jid);
    if (conn->type != 1 || !resource || !*resource) {
        XmppCtx_Free(conn->ctx, node);
        XmppCtx_Free(conn->ctx, resource);
        XmppAuth_Fail(conn, XMPP_SE_NOT_AUTHORIZED, "Cannot authenticate without resource");
        return;
    }
    XmppStanza* iq = XmppAuth_MakeElement(conn->ctx, "iq", nullptr, nullptr);
    XmppStanza* query = XmppAuth_MakeElement(conn->ctx, "query", XMPP_NS_IQ_AUTH, nullptr);
    // The chain stops at the first failure, and iq and query are tested first so that no call
    // below gets a null stanza.
    bool ok = iq && query && XmppStanza_SetType(iq, "set") == 0 && XmppStanza_SetId(iq, kLegacyId) == 0 &&
              XmppAuth_AddTextChild(conn->ctx, query, "username", node ? node : "") &&
              XmppAuth_AddTextChild(conn->ctx, query, "password", conn->pass ? conn->pass : "") &&
              XmppAuth_AddTextChild(conn->ctx, query, "resource", resource);
    XmppCtx_Free(conn->ctx, node);
    XmppCtx_Free(conn->ctx, resource);
    // XmppAuth_AddChild releases query whether or not it succeeds, so query is released here just
    // on the path that skips that call.
    if (ok)
        ok = XmppAuth_AddChild(iq, query);
    else
        XmppStanza_Release(query);
    if (!ok) {
        XmppStanza_Release(iq);
        iq = nullptr;
    }
    // Both are registered even when iq is null; XmppAuth_SendOrFail then logs the failure and
    // disconnects.
    XmppHandler_AddId(conn, XmppAuth_HandleLegacyResult, kLegacyId, nullptr);
    XmppHandler_AddTimed(conn, XmppAuth_LegacyTimeout, conn->stepTimeout, nullptr);
    XmppAuth_SendOrFail(conn, iq);
}

} // namespace

// Runs for the first stream and again after TLS, since XmppAuth_HandleProceedTls sets it as the
// open handler. Either the features or the timeout carries the login on, and whichever comes first
// removes the other.
void XmppAuth_OnStreamOpen(XmppConn* conn)
{
    XmppHandler_ResetTimed(conn, false);
    XmppHandler_Add(conn, XmppAuth_HandleStreamError, nullptr, "stream:error", nullptr, nullptr);
    XmppHandler_Add(conn, XmppAuth_HandleStreamFeatures, nullptr, "stream:features", nullptr, nullptr);
    XmppHandler_AddTimed(conn, XmppAuth_FeaturesTimeout, conn->stepTimeout, nullptr);
}

int XmppAuth_FeaturesTimeout(XmppConn* conn, int, void*)
{
    XmppError(conn->ctx, "xmpp", "didn't get stream features");
    // Features that come later must not start a second login on this stream.
    XmppHandler_Delete(conn, XmppAuth_HandleStreamFeatures);
    // With no features seen on this stream, the choice rests on the flags the connection already
    // holds.
    XmppAuth_HandleFeatures(conn);
    return 0;
}

int XmppAuth_HandleStreamFeatures(XmppConn* conn, XmppStanza* features, void*)
{
    // The timer goes first; left in place, it could start a second login beside the one begun
    // below.
    XmppHandler_DeleteTimed(conn, XmppAuth_FeaturesTimeout, 0);
    // A secured stream ignores starttls, so TLS is not negotiated twice. On an unsecured one,
    // tlsDisabled overrides whatever the server offers.
    if (!conn->secured) {
        XmppStanza* tls = XmppStanza_GetChildByName(features, "starttls");
        if (conn->tlsDisabled)
            conn->tlsSupport = 0;
        else if (tls && XmppAuth_Is(XmppStanza_GetNs(tls), XMPP_NS_TLS))
            conn->tlsSupport = 1;
    }
    XmppStanza* mechs = XmppStanza_GetChildByName(features, "mechanisms");
    if (mechs && XmppAuth_Is(XmppStanza_GetNs(mechs), XMPP_NS_SASL)) {
        // Bits add up over the list, and unknown mechanisms are skipped. An offer of PLAIN and
        // DIGEST-MD5 sets both bits, leaving the order of trial to XmppAuth_StartSasl.
        for (XmppStanza* m = XmppStanza_GetChildren(mechs); m; m = XmppStanza_GetNext(m)) {
            if (!XmppStanza_IsTag(m) || std::strcmp(XmppStanza_GetName(m), "mechanism") != 0)
                continue;
            char* text = XmppStanza_GetText(m);
            if (text && strcasecmp(text, "PLAIN") == 0)
                conn->saslSupport |= XMPP_AUTH_PLAIN;
            else if (text && strcasecmp(text, "DIGEST-MD5") == 0)
                conn->saslSupport |= XMPP_AUTH_DIGEST_MD5;
            else if (text && strcasecmp(text, "ANONYMOUS") == 0)
                conn->saslSupport |= XMPP_AUTH_ANONYMOUS;
            XmppCtx_Free(conn->ctx, text);
        }
    }
    XmppStanza* auth = XmppStanza_GetChildByName(features, "auth");
    if (auth && XmppAuth_Is(XmppStanza_GetNs(auth), XMPP_NS_IQ_AUTH_FEATURE))
        conn->saslSupport |= XMPP_AUTH_IQ;
    XmppAuth_HandleFeatures(conn);
    return 0;
}

// The order is TLS, AUTH-IQ, SASL, legacy. A refused SASL mechanism leads back here with its bit
// cleared: if a user with a node in the JID is offered DIGEST-MD5 and PLAIN, the passes try
// DIGEST-MD5, then PLAIN, then the legacy login.
void XmppAuth_HandleFeatures(XmppConn* conn)
{
    if (conn->tlsSupport) {
        startTls(conn);
        return;
    }
    // Credentials never travel on an unencrypted stream unless explicitly allowed.
    if (!conn->secured && !conn->allowPlain) {
        XmppAuth_Fail(conn, XMPP_SE_POLICY_VIOLATION, "Refusing to log in without TLS.");
        return;
    }
    if (conn->saslSupport & XMPP_AUTH_IQ) {
        startAuthIq(conn);
        return;
    }
    // True also covers a SASL step that has already failed the login, so nothing more may be
    // started then.
    if (XmppAuth_StartSasl(conn))
        return;
    startLegacy(conn);
}

int XmppAuth_HandleProceedTls(XmppConn* conn, XmppStanza* stanza, void*)
{
    const char* name = XmppStanza_GetName(stanza);
    XmppDebug(conn->ctx, "xmpp", "handle proceedtls called for %s", name);
    if (!XmppAuth_Is(name, "proceed"))
        return 0;
    XmppDebug(conn->ctx, "xmpp", "proceeding with TLS");
    XmppTlsConfig cfg = tlsConfig(conn);
    int problem = XMPP_TLS_OK;
    conn->tls = XmppTls_New(conn->ctx, conn->sock, &cfg, &problem);
    if (conn->tls && XmppTls_Start(conn->tls)) {
        // Set before the stream is opened again, so that its features are read as those of a
        // secured stream and pass the check on plain logins.
        conn->secured = 1;
        XmppConn_SetOpenHandler(conn, XmppAuth_OnStreamOpen);
        XmppConn_OpenStream(conn);
        return 0;
    }
    // Code and reason are read before the session is freed, and the reason is copied into a string
    // so that it outlives the session.
    int err = conn->tls ? XmppTls_GetError(conn->tls) : -1;
    std::string reason = conn->tls ? XmppTls_GetReason(conn->tls) : XmppTls_ProblemText(problem);
    XmppTls_Free(conn->tls);
    // Cleared before failTls closes the connection, so that no freed session is left in conn->tls.
    conn->tls = nullptr;
    // The stream cannot go on after a broken handshake: report and close at once.
    failTls(conn, err, reason.c_str());
    return 0;
}

// Sends an iq holding an action with protocol, username, digest and resource. Returns -1 if a part
// cannot be built, with nothing sent and no handler added; closing the connection is then up to
// the caller.
int SendCustomAuthIq(XmppConn* conn)
{
    makeAuthId(conn);
    char* node = XmppJid_Node(conn->ctx, conn->jid);
    XmppStanza* iq = XmppAuth_MakeElement(conn->ctx, "iq", nullptr, nullptr);
    XmppStanza* action = XmppAuth_MakeElement(conn->ctx, "action", nullptr, nullptr);
    // The element's text is conn->pass as it stands; nothing is hashed here.
    XmppStanza* digest = XmppAuth_MakeElement(conn->ctx, "digest", nullptr, conn->pass ? conn->pass : "");
    bool ok = iq && action && digest && XmppStanza_SetType(iq, "set") == 0 &&
              XmppStanza_SetId(iq, conn->authId) == 0 &&
              XmppStanza_SetAttribute(iq, "to", "sso." XMPP_SERVICE_DOMAIN) == 0 &&
              XmppStanza_SetAttribute(action, "class", "user") == 0 &&
              XmppStanza_SetAttribute(action, "method", "detail") == 0 &&
              XmppStanza_SetAttribute(action, "version", "1.0") == 0 &&
              XmppStanza_SetAttribute(digest, "type", "json") == 0 &&
              XmppAuth_AddTextChild(conn->ctx, action, "protocol", "1.0") &&
              XmppAuth_AddTextChild(conn->ctx, action, "username", node ? node : "");
    XmppCtx_Free(conn->ctx, node);
    // Each child goes to its parent (or away) exactly once.
    ok = ok ? XmppAuth_AddChild(action, digest) : (XmppStanza_Release(digest), false);
    // From here digest is no longer this function's to release, whichever way the line above went;
    // a failure now has action and iq left to clean up.
    ok = ok && XmppAuth_AddTextChild(conn->ctx, action, "resource", conn->resource ? conn->resource : "");
    ok = ok ? XmppAuth_AddChild(iq, action) : (XmppStanza_Release(action), false);
    if (!ok) {
        XmppStanza_Release(iq);
        return -1;
    }
    XmppHandler_AddTimed(conn, XmppAuth_LegacyTimeout,
                         conn->authTimeout ? conn->authTimeout : kDefaultAuthTimeout, nullptr);
    // The reply shares its handler and its timeout with the legacy login; just the id differs.
    XmppHandler_AddId(conn, XmppAuth_HandleLegacyResult, conn->authId, nullptr);
    XmppConn_Send(conn, iq);
    XmppStanza_Release(iq);
    return 0;
}

// Ends both the AUTH-IQ and the legacy login. Anything but an iq of type "result" is reported as a
// failure and disconnects, a missing type included.
int XmppAuth_HandleLegacyResult(XmppConn* conn, XmppStanza* reply, void*)
{
    // Without this the timeout could later report a failure for a login that has already been
    // answered.
    XmppHandler_DeleteTimed(conn, XmppAuth_LegacyTimeout, 0);
    const char* type = XmppStanza_GetType(reply);
    if (!XmppAuth_Is(XmppStanza_GetName(reply), "iq") || !type) {
        reportLogin(conn, XMPP_SE_INVALID_XML,
                    "Server sent us an unexpected response to legacy authentication request.", reply);
    } else if (std::strcmp(type, "error") == 0) {
        reportLogin(conn, XMPP_SE_NOT_AUTHORIZED, "Legacy client authentication failed.", reply);
    } else if (std::strcmp(type, "result") == 0) {
        XmppInfo(conn->ctx, "auth", "Legacy auth succeeded.");
        // Set before the event, so the receiver already finds the connection authenticated.
        conn->authenticated = 1;
        XmppStreamError detail{0, const_cast<char*>("Legacy auth succeeded."), reply, 0, 0};
        XmppConn_Raise(conn, XMPP_CONN_AUTHENTICATED, 0, &detail);
    } else {
        reportLogin(conn, XMPP_SE_NOT_AUTHORIZED,
                    "Server sent us a legacy authentication response with a bad type.", reply);
    }
    return 0;
}

int XmppAuth_LegacyTimeout(XmppConn* conn, int, void*)
{
    // The reply handler may be under either id; neither may fire later.
    XmppHandler_DeleteId(conn, XmppAuth_HandleLegacyResult, conn->authId);
    XmppHandler_DeleteId(conn, XmppAuth_HandleLegacyResult, kLegacyId);
    reportLogin(conn, XMPP_SE_AUTH_TIMEOUT, "Server did not reply to legacy authentication request in time.",
                nullptr);
    return 0;
}

// Turns the error stanza into conn->streamError, keeping a clone of it. Children <conflict/> and
// <text>Replaced</text> give code 3 and the text "Replaced".
int XmppAuth_HandleStreamError(XmppConn* conn, XmppStanza* stanza, void*)
{
    XmppConn_FreeStreamError(conn->ctx, conn->streamError);
    // Cleared before the allocation, so that running out of memory leaves no pointer to the freed
    // record.
    conn->streamError = nullptr;
    auto* err = static_cast<XmppStreamError*>(XmppCtx_Alloc(conn->ctx, sizeof(XmppStreamError)));
    if (!err)
        return 1;
    *err = XmppStreamError{XMPP_SE_UNDEFINED_CONDITION, nullptr, XmppStanza_Clone(stanza), 0, 0};
    for (XmppStanza* c = XmppStanza_GetChildren(stanza); c; c = XmppStanza_GetNext(c)) {
        if (!XmppAuth_Is(XmppStanza_GetNs(c), XMPP_NS_STREAMS))
            continue;
        if (std::strcmp(XmppStanza_GetName(c), "text") == 0) {
            // A second text element replaces the first, whose copy would otherwise leak. With
            // several conditions, the last one sets the code.
            XmppCtx_Free(conn->ctx, err->text);
            err->text = XmppStanza_GetText(c);
        } else {
            err->code = conditionCode(XmppStanza_GetName(c));
        }
    }
    conn->streamError = err;
    return 1;
}
