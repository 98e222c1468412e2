/*
 * Runs the SASL exchange and, after its success, the resource bind and optional session on a new
 * stream; it also holds the stanza and failure helpers shared by the logins. XmppAuth_StartSasl
 * picks a mechanism, its replies end in XmppAuth_HandleSaslResult, and that either returns to
 * XmppAuth_HandleFeatures for another choice or opens the stream that leads to XmppAuth_DoBind.
 * From there on a reply handler is paired with a timeout, and the one that fires removes the
 * other. Stanzas passed to XmppAuth_AddChild or XmppAuth_SendOrFail are released there, so callers
 * must not use or release them again.
 */
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppAuth_p.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppJid.h"
#include "core/xmpp/XmppSasl.h"
#include "core/xmpp/XmppStanza.h"

#include <cstring>

namespace {

// These ids tie a request to its reply handler and to the timeout that deletes that handler, so
// all three must use the same constant.
const char kBindId[] = "_xmpp_bind1";
const char kSessionId[] = "_xmpp_session1";

// The caller owns the result. Null text gives an auth element without content, as ANONYMOUS and
// DIGEST-MD5 need here; null comes back when memory runs out.
XmppStanza* saslAuth(XmppConn* conn, const char* mechanism, const char* text)
{
    XmppStanza* auth = XmppAuth_MakeElement(conn->ctx, "auth", XMPP_NS_SASL, text);
    if (auth && XmppStanza_SetAttribute(auth, "mechanism", mechanism) != 0) {
        XmppStanza_Release(auth);
        return nullptr;
    }
    return auth;
}

// The bind, session and after-SASL replies share this end of a failed step.
int failStep(XmppConn* conn, const char* text)
{
    // The 0 is the callers' own handler result, so a failed step can be written as a single
    // return.
    XmppAuth_Fail(conn, XMPP_SE_NOT_AUTHORIZED, text);
    return 0;
}

// Takes over payload, which may be null: a payload that could not be built then ends in the same
// disconnect as an iq that could not.
void sendIq(XmppConn* conn, const char* id, XmppStanza* payload)
{
    XmppStanza* iq = XmppAuth_MakeElement(conn->ctx, "iq", nullptr, nullptr);
    bool ok = iq && payload && XmppStanza_SetType(iq, "set") == 0 && XmppStanza_SetId(iq, id) == 0;
    ok = ok ? XmppAuth_AddChild(iq, payload) : (XmppStanza_Release(payload), false);
    if (!ok) {
        XmppStanza_Release(iq);
        iq = nullptr;
    }
    XmppAuth_SendOrFail(conn, iq);
}

} // namespace

// Gives a complete element or null, with the half-built parts released. A null ns sets no
// namespace, and null or empty text adds no text node, so an empty password yields an empty
// element.
XmppStanza* XmppAuth_MakeElement(XmppCtx* ctx, const char* name, const char* ns, const char* text)
{
    XmppStanza* s = XmppStanza_New(ctx);
    if (!s)
        return nullptr;
    bool ok = XmppStanza_SetName(s, name) == 0 && (!ns || XmppStanza_SetNs(s, ns) == 0);
    if (ok && text && *text) {
        XmppStanza* t = XmppStanza_New(ctx);
        ok = t && XmppStanza_SetText(t, text) == 0;
        // The text node is used up on both branches: XmppAuth_AddChild releases it, or it is
        // released here.
        ok = ok ? XmppAuth_AddChild(s, t) : (XmppStanza_Release(t), false);
    }
    if (!ok) {
        XmppStanza_Release(s);
        return nullptr;
    }
    return s;
}

// Gives up the caller's reference to child even when adding fails. A null child counts as failure,
// so the result of XmppAuth_MakeElement can be passed in unchecked; parent has to be checked by
// the caller.
bool XmppAuth_AddChild(XmppStanza* parent, XmppStanza* child)
{
    if (!child)
        return false;
    int rc = XmppStanza_AddChild(parent, child);
    XmppStanza_Release(child);
    return rc == 0;
}

bool XmppAuth_AddTextChild(XmppCtx* ctx, XmppStanza* parent, const char* name, const char* text)
{
    return XmppAuth_AddChild(parent, XmppAuth_MakeElement(ctx, name, nullptr, text));
}

// Null means that building the stanza failed, so builders can pass their result straight in; the
// connection is then closed without a login event from here.
void XmppAuth_SendOrFail(XmppConn* conn, XmppStanza* stanza)
{
    if (!stanza) {
        XmppError(conn->ctx, "xmpp", "Memory allocation error");
        XmppConn_Disconnect(conn);
        return;
    }
    XmppConn_Send(conn, stanza);
    XmppStanza_Release(stanza);
}

void XmppAuth_Fail(XmppConn* conn, int code, const char* text)
{
    XmppError(conn->ctx, "auth", "%s", text);
    // Must come before the event, which passes on conn->streamError.
    XmppConn_SetError(conn, code, 0, text);
    // The owner learns the reason now, whatever the rest of the stream brings.
    if (conn->loginPending)
        XmppConn_Raise(conn, XMPP_CONN_AUTHENTICATED, -1, conn->streamError);
    // Done whether or not a login was pending; loginPending decides just about the event.
    XmppConn_Disconnect(conn);
}

// A null on either side gives false, even two nulls, so a missing name, type or namespace matches
// nothing.
bool XmppAuth_Is(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// Tries the strongest choice left: DIGEST-MD5 before PLAIN, and ANONYMOUS just for a JID without a
// node. Returns false when there is a node but neither of its two mechanisms remains, which sends
// the caller to the legacy login.
bool XmppAuth_StartSasl(XmppConn* conn)
{
    char* node = XmppJid_Node(conn->ctx, conn->jid);
    bool hasNode = node && *node;
    bool started = true;
    if (!hasNode) {
        if (conn->saslSupport & XMPP_AUTH_ANONYMOUS) {
            // Cleared before sending, as in the other branches: a refusal comes back through
            // XmppAuth_HandleFeatures, which would otherwise choose the same mechanism again.
            conn->saslSupport &= ~XMPP_AUTH_ANONYMOUS;
            // Matches on the SASL namespace with no element name, so success and failure reach the
            // same handler. The mechanism name is a string literal, so the pointer stays valid
            // until the reply comes.
            XmppHandler_Add(conn, XmppAuth_HandleSaslResult, XMPP_NS_SASL, nullptr, nullptr,
                            const_cast<char*>("ANONYMOUS"));
            XmppAuth_SendOrFail(conn, saslAuth(conn, "ANONYMOUS", nullptr));
        } else {
            // The login is over at this point, yet true is returned, so that no legacy login is
            // started after the failure.
            XmppAuth_Fail(conn, XMPP_SE_NOT_AUTHORIZED, "No node in JID, and SASL ANONYMOUS unsupported.");
        }
    } else if (conn->saslSupport & XMPP_AUTH_DIGEST_MD5) {
        conn->saslSupport &= ~XMPP_AUTH_DIGEST_MD5;
        XmppHandler_Add(conn, XmppAuth_HandleDigestChallenge, XMPP_NS_SASL, nullptr, nullptr, nullptr);
        XmppAuth_SendOrFail(conn, saslAuth(conn, "DIGEST-MD5", nullptr));
    } else if (conn->saslSupport & XMPP_AUTH_PLAIN) {
        conn->saslSupport &= ~XMPP_AUTH_PLAIN;
        char* msg = XmppSasl_PlainMessage(conn->ctx, node, conn->pass ? conn->pass : "");
        XmppHandler_Add(conn, XmppAuth_HandleSaslResult, XMPP_NS_SASL, nullptr, nullptr,
                        const_cast<char*>("PLAIN"));
        // A null msg must not reach saslAuth, which would take it as a request without content; a
        // null stanza ends the connection instead.
        XmppAuth_SendOrFail(conn, msg ? saslAuth(conn, "PLAIN", msg) : nullptr);
        if (msg)
            std::memset(msg, 0, std::strlen(msg));
        XmppCtx_Free(conn->ctx, msg);
    } else {
        started = false;
    }
    XmppCtx_Free(conn->ctx, node);
    return started;
}

// userdata is the mechanism's name, used for the log. The digest handlers also call this directly
// for whatever is not a challenge.
int XmppAuth_HandleSaslResult(XmppConn* conn, XmppStanza* stanza, void* userdata)
{
    const char* mechanism = static_cast<const char*>(userdata);
    const char* name = XmppStanza_GetName(stanza);
    if (XmppAuth_Is(name, "failure")) {
        XmppInfo(conn->ctx, "xmpp", "SASL %s auth failed", mechanism);
        // The proof of a refused DIGEST-MD5 exchange does not apply to the next mechanism.
        XmppCtx_Free(conn->ctx, conn->digestRspauth);
        conn->digestRspauth = nullptr;
        // The refused mechanism's bit is already cleared, so this moves to the next one or to the
        // legacy login.
        XmppAuth_HandleFeatures(conn);
        return 0;
    }
    if (!XmppAuth_Is(name, "success")) {
        XmppError(conn->ctx, "xmpp", "Got unexpected reply to SASL %s authentication.", mechanism);
        XmppAuth_Fail(conn, XMPP_SE_NOT_AUTHORIZED, "Got unexpected reply to SASL authentication.");
        return 0;
    }
    // A DIGEST-MD5 server that has not proved itself yet must do so with its success.
    if (conn->digestRspauth) {
        // An expected proof still stored means no earlier challenge has confirmed it. It is freed
        // whatever the check says, and a success without text fails.
        char* proof = XmppStanza_GetText(stanza);
        bool ok = proof && XmppSasl_CheckRspauth(conn->ctx, proof, conn->digestRspauth);
        XmppCtx_Free(conn->ctx, proof);
        XmppCtx_Free(conn->ctx, conn->digestRspauth);
        conn->digestRspauth = nullptr;
        if (!ok) {
            XmppAuth_Fail(conn, XMPP_SE_NOT_AUTHORIZED, "Server failed to prove the shared secret.");
            return 0;
        }
    }
    XmppInfo(conn->ctx, "xmpp", "SASL %s auth successful", mechanism);
    // XMPP starts a new stream after SASL. The open handler is changed first, so that the stream
    // goes on to bind instead of beginning the login again.
    XmppConn_SetOpenHandler(conn, XmppAuth_OnSaslStreamOpen);
    XmppConn_OpenStream(conn);
    return 0;
}

// Answers the server's first challenge and stores in conn->digestRspauth the proof expected in
// return. A reply that is not a challenge is handled as the final result.
int XmppAuth_HandleDigestChallenge(XmppConn* conn, XmppStanza* stanza, void*)
{
    const char* name = XmppStanza_GetName(stanza);
    XmppDebug(conn->ctx, "xmpp", "handle digest-md5 (challenge) called for %s", name);
    if (!XmppAuth_Is(name, "challenge"))
        return XmppAuth_HandleSaslResult(conn, stanza, const_cast<char*>("DIGEST-MD5"));
    char* challenge = XmppStanza_GetText(stanza);
    char* cnonce = XmppSasl_NewCnonce(conn->ctx);
    // A value from an earlier exchange is freed before the call below writes a new pointer over
    // it.
    XmppCtx_Free(conn->ctx, conn->digestRspauth);
    conn->digestRspauth = nullptr;
    char* response = challenge && cnonce ? XmppSasl_DigestMd5Response(conn->ctx, challenge, conn->jid,
                                                                      conn->pass ? conn->pass : "", cnonce,
                                                                      &conn->digestRspauth)
                                         : nullptr;
    XmppCtx_Free(conn->ctx, challenge);
    XmppCtx_Free(conn->ctx, cnonce);
    // Covers a challenge without text and a failed cnonce as well, since both leave response null.
    if (!response) {
        XmppAuth_Fail(conn, XMPP_SE_NOT_AUTHORIZED, "Memory allocation error");
        return 0;
    }
    // The next reply belongs to the second step, so another handler is added before the response
    // goes out.
    XmppHandler_Add(conn, XmppAuth_HandleDigestRspauth, XMPP_NS_SASL, nullptr, nullptr, nullptr);
    XmppAuth_SendOrFail(conn, XmppAuth_MakeElement(conn->ctx, "response", XMPP_NS_SASL, response));
    XmppCtx_Free(conn->ctx, response);
    return 0;
}

int XmppAuth_HandleDigestRspauth(XmppConn* conn, XmppStanza* stanza, void*)
{
    const char* name = XmppStanza_GetName(stanza);
    XmppDebug(conn->ctx, "xmpp", "handle digest-md5 (rspauth) called for %s", name);
    if (!XmppAuth_Is(name, "challenge"))
        return XmppAuth_HandleSaslResult(conn, stanza, const_cast<char*>("DIGEST-MD5"));
    char* proof = XmppStanza_GetText(stanza);
    bool ok = proof && XmppSasl_CheckRspauth(conn->ctx, proof, conn->digestRspauth);
    XmppCtx_Free(conn->ctx, proof);
    if (!ok) {
        XmppAuth_Fail(conn, XMPP_SE_NOT_AUTHORIZED, "Server failed to prove the shared secret.");
        return 0;
    }
    // Clearing the value marks the proof as given; XmppAuth_HandleSaslResult would otherwise
    // demand it again in the success element.
    XmppCtx_Free(conn->ctx, conn->digestRspauth);
    conn->digestRspauth = nullptr;
    XmppAuth_SendOrFail(conn, XmppAuth_MakeElement(conn->ctx, "response", XMPP_NS_SASL, nullptr));
    // Returns 1, unlike the other paths: no further handler is added, and this one has to take the
    // success that follows the empty response.
    return 1;
}

void XmppAuth_OnSaslStreamOpen(XmppConn* conn)
{
    XmppHandler_Add(conn, XmppAuth_DoBind, nullptr, "stream:features", nullptr, nullptr);
    XmppHandler_AddTimed(conn, XmppAuth_FeaturesAfterSaslTimeout, conn->stepTimeout, nullptr);
}

int XmppAuth_FeaturesAfterSaslTimeout(XmppConn* conn, int, void*)
{
    // Features that arrive late must not start a bind on a connection already being closed.
    XmppHandler_Delete(conn, XmppAuth_DoBind);
    return failStep(conn, "Did not receive stream features after SASL authentication.");
}

// Notes whether the server offers bind and session, then asks for the bind. Bind has to be
// offered; session is remembered for XmppAuth_HandleBindResult.
int XmppAuth_DoBind(XmppConn* conn, XmppStanza* features, void*)
{
    XmppHandler_DeleteTimed(conn, XmppAuth_FeaturesAfterSaslTimeout, 0);
    XmppStanza* bind = XmppStanza_GetChildByName(features, "bind");
    if (bind && XmppAuth_Is(XmppStanza_GetNs(bind), XMPP_NS_BIND))
        conn->bindRequired = 1;
    XmppStanza* session = XmppStanza_GetChildByName(features, "session");
    if (session && XmppAuth_Is(XmppStanza_GetNs(session), XMPP_NS_SESSION))
        conn->sessionRequired = 1;
    if (!conn->bindRequired)
        return failStep(conn, "Stream features does not allow resource bind.");
    XmppHandler_AddId(conn, XmppAuth_HandleBindResult, kBindId, nullptr);
    XmppHandler_AddTimed(conn, XmppAuth_BindTimeout, conn->stepTimeout, nullptr);
    // A plain request: what the server's feature holds (such as <required/>)
    // is the server's to say, not the client's to repeat.
    XmppStanza* request = XmppAuth_MakeElement(conn->ctx, "bind", XMPP_NS_BIND, nullptr);
    // The resource is a wish: if the JID has none, the bind goes out empty and XMPP leaves the
    // choice to the server.
    char* resource = XmppJid_Resource(conn->ctx, conn->jid);
    if (request && resource && *resource &&
        !XmppAuth_AddTextChild(conn->ctx, request, "resource", resource)) {
        // The null request travels through sendIq to XmppAuth_SendOrFail, which disconnects.
        XmppStanza_Release(request);
        request = nullptr;
    }
    XmppCtx_Free(conn->ctx, resource);
    sendIq(conn, kBindId, request);
    return 0;
}

int XmppAuth_BindTimeout(XmppConn* conn, int, void*)
{
    XmppHandler_DeleteId(conn, XmppAuth_HandleBindResult, kBindId);
    return failStep(conn, "Server did not reply to bind request.");
}

// Finishes the login, or asks for a session first when the features listed one. A missing type is
// treated as malformed, not as success.
int XmppAuth_HandleBindResult(XmppConn* conn, XmppStanza* reply, void*)
{
    XmppHandler_DeleteTimed(conn, XmppAuth_BindTimeout, 0);
    const char* type = XmppStanza_GetType(reply);
    if (XmppAuth_Is(type, "error"))
        return failStep(conn, "Binding failed.");
    if (!XmppAuth_Is(type, "result"))
        return failStep(conn, "Server sent malformed bind reply.");
    XmppInfo(conn->ctx, "xmpp", "Bind successful.");
    XmppStanza* jid = XmppStanza_GetChildByPath(reply, "bind/jid");
    // An earlier JID is freed before it is replaced. If the reply has no bind/jid, the field
    // becomes null and the login still goes on.
    XmppCtx_Free(conn->ctx, conn->boundJid);
    conn->boundJid = jid ? XmppStanza_GetText(jid) : nullptr;
    if (!conn->sessionRequired) {
        conn->authenticated = 1;
        // Success is raised as XMPP_CONN_SESSION here too; the code XMPP_SE_BIND_OK tells it from
        // the 0 used after a session request.
        XmppStreamError detail{XMPP_SE_BIND_OK, const_cast<char*>("bind successful"), reply, 0, 0};
        XmppConn_Raise(conn, XMPP_CONN_SESSION, 0, &detail);
        return 0;
    }
    XmppHandler_AddId(conn, XmppAuth_HandleSessionResult, kSessionId, nullptr);
    XmppHandler_AddTimed(conn, XmppAuth_SessionTimeout, conn->stepTimeout, nullptr);
    sendIq(conn, kSessionId, XmppAuth_MakeElement(conn->ctx, "session", XMPP_NS_SESSION, nullptr));
    return 0;
}

int XmppAuth_SessionTimeout(XmppConn* conn, int, void*)
{
    // Removed before failing, so a late reply cannot mark the connection authenticated.
    XmppHandler_DeleteId(conn, XmppAuth_HandleSessionResult, kSessionId);
    return failStep(conn, "Server did not reply to session request.");
}

int XmppAuth_HandleSessionResult(XmppConn* conn, XmppStanza* reply, void*)
{
    XmppHandler_DeleteTimed(conn, XmppAuth_SessionTimeout, 0);
    const char* type = XmppStanza_GetType(reply);
    if (XmppAuth_Is(type, "result")) {
        XmppInfo(conn->ctx, "xmpp", "Session establishment successful.");
        // Set before the event, so its receiver finds the login complete.
        conn->authenticated = 1;
        XmppStreamError detail{0, const_cast<char*>("Session establishment successful."), reply, 0, 0};
        XmppConn_Raise(conn, XMPP_CONN_SESSION, 0, &detail);
        return 0;
    }
    bool isError = XmppAuth_Is(type, "error");
    // Failures here are raised as XMPP_CONN_SESSION rather than through XmppAuth_Fail, and they
    // carry the server's reply. The record is local, so it is valid just while the event is being
    // raised.
    XmppStreamError detail{
        isError ? XMPP_SE_SESSION_FAILED : XMPP_SE_SESSION_MALFORMED,
        const_cast<char*>(isError ? "Session establishment failed." : "Server sent malformed session reply."),
        reply, 0, 0};
    XmppConn_Raise(conn, XMPP_CONN_SESSION, -1, &detail);
    XmppConn_Disconnect(conn);
    return 0;
}
