/*
 * Creates, counts, resets and frees a connection and holds its settings. A new connection is tied
 * to its parser through callbacks that get the connection itself as userdata, and it is linked
 * into the context's list until the last reference goes. Text settings are the connection's own
 * copies, and getters lend out the stored pointer, which is good until the field is set again or
 * the connection is freed. XmppConn_Reset clears what belongs to one stream, while the settings
 * stay for the next connect.
 */
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCtx_p.h"
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppHash.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppSock.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppTls.h"

#include <cstring>

namespace {

const int kIdBuckets = 32;

// Frees the old text before it copies the new one, so value must not point to the field's own
// text. A null value clears the field.
void setText(XmppConn* conn, char** field, const char* value)
{
    XmppCtx_Free(conn->ctx, *field);
    *field = value ? XmppCtx_Strdup(conn->ctx, value) : nullptr;
}

// Overwrites a secret before its memory goes back.
void wipeText(XmppConn* conn, char** field)
{
    if (*field)
        std::memset(*field, 0, std::strlen(*field));
    XmppCtx_Free(conn->ctx, *field);
    *field = nullptr;
}

} // namespace

void XmppConn_DropQueue(XmppConn* conn)
{
    // queueMutex is not recursive, so the caller must not hold it here. It may hold conn->mutex,
    // as XmppConn_Reset does; that order, conn->mutex first, has to be kept to avoid a deadlock.
    std::lock_guard<std::mutex> queue(conn->queueMutex);
    XmppSendItem* item = conn->sendQueueHead;
    while (item) {
        XmppSendItem* next = item->next;
        XmppCtx_Free(conn->ctx, item->data);
        XmppCtx_Free(conn->ctx, item);
        item = next;
    }
    conn->sendQueueHead = conn->sendQueueTail = nullptr;
    conn->sendQueueLen = 0;
    // Numbering starts over with the emptied queue: the next text queued gets 1.
    conn->sendQueueSeq = 0;
}

namespace {

bool unlinkFromContext(XmppConn* conn)
{
    // Walks the links rather than the items, so taking out the first item needs no special case:
    // link then points to ctx->connList itself.
    for (XmppConnList** link = &conn->ctx->connList; *link; link = &(*link)->next) {
        if ((*link)->conn == conn) {
            XmppConnList* item = *link;
            *link = item->next;
            XmppCtx_Free(conn->ctx, item);
            return true;
        }
    }
    return false;
}

} // namespace

// Frees the error together with its text and stanza. The field that held it still points to the
// old memory, so a caller that keeps the connection must set it to null.
void XmppConn_FreeStreamError(XmppCtx* ctx, XmppStreamError* err)
{
    if (!err)
        return;
    XmppCtx_Free(ctx, err->text);
    XmppStanza_Release(err->stanza);
    XmppCtx_Free(ctx, err);
}

XmppConn* XmppConn_New(XmppCtx* ctx)
{
    XmppConn* conn = XmppCtx_Make<XmppConn>(ctx);
    if (!conn)
        return nullptr;
    conn->ctx = ctx;
    conn->lang = XmppCtx_Strdup(ctx, "en");
    conn->openHandler = XmppAuth_OnStreamOpen;
    conn->parser = XmppParser_New(ctx, XmppConn_OnStreamStart, XmppConn_OnStreamEnd, XmppConn_OnStanza, conn);
    conn->idHandlers = XmppHash_New(ctx, kIdBuckets, nullptr);
    auto* item = static_cast<XmppConnList*>(XmppCtx_Alloc(ctx, sizeof(XmppConnList)));
    // The parts are checked together, after all were tried, so one path undoes any mix of
    // successes. The connection is not in the context's list yet and needs no unlinking.
    if (!conn->lang || !conn->parser || !conn->idHandlers || !item) {
        XmppError(ctx, "xmpp", "failed to allocate memory");
        XmppCtx_Free(ctx, item);
        XmppParser_Free(conn->parser);
        XmppHash_Release(conn->idHandlers);
        XmppCtx_Free(ctx, conn->lang);
        XmppCtx_Unmake(ctx, conn);
        return nullptr;
    }
    item->conn = conn;
    item->next = nullptr;
    // Appends at the end, so the list keeps the order in which connections were made.
    XmppConnList** tail = &ctx->connList;
    while (*tail)
        tail = &(*tail)->next;
    *tail = item;
    return conn;
}

XmppConn* XmppConn_Clone(XmppConn* conn)
{
    conn->ref.fetch_add(1);
    return conn;
}

int XmppConn_Release(XmppConn* conn)
{
    // fetch_sub gives the count before the decrement: 2 means another holder remains, 1 means this
    // was the last reference and the connection goes now.
    if (conn->ref.fetch_sub(1) > 1)
        return 0;
    XmppCtx* ctx = conn->ctx;
    // A connection that is not found in the list is logged and freed all the same.
    if (!unlinkFromContext(conn))
        XmppError(ctx, "xmpp", "Connection not in context's list\n");
    // The handlers are deleted while the idHandlers table still exists, then the table itself is
    // released.
    XmppHandler_DeleteAllTimed(conn);
    XmppHandler_DeleteAllId(conn);
    XmppHandler_DeleteAll(conn);
    XmppHash_Release(conn->idHandlers);
    XmppConn_FreeStreamError(ctx, conn->streamError);
    XmppParser_Free(conn->parser);
    // A session left by a reset goes with the connection.
    XmppTls_Free(conn->tls);
    for (char** text : {&conn->errorText, &conn->lang, &conn->domain, &conn->jid, &conn->boundJid,
                        &conn->streamId, &conn->resource, &conn->connectHost, &conn->appVersion,
                        &conn->connectVersion, &conn->tlsCaFile, &conn->tlsServerName})
        XmppCtx_Free(ctx, *text);
    wipeText(conn, &conn->pass);
    wipeText(conn, &conn->digestRspauth);
    XmppCtx_Unmake(ctx, conn);
    return 1;
}

void XmppConn_Reset(XmppConn* conn)
{
    if (conn->sock >= 0) {
        XmppSock_Close(conn->sock);
        conn->sock = -1;
    }
    // Under the queue's lock, so that no sender on another thread queues past the emptying.
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    // State 0 comes before the queue is emptied: a sender that gets queueMutex afterwards sees it
    // in its second check and gives its text back instead of queueing it.
    conn->state = 0;
    XmppParser_Reset(conn->parser);
    XmppHandler_DeleteAllTimed(conn);
    XmppHandler_DeleteAllId(conn);
    XmppHandler_DeleteAll(conn);
    XmppConn_FreeStreamError(conn->ctx, conn->streamError);
    conn->streamError = nullptr;
    XmppConn_DropQueue(conn);
}

// The JID must be set before XmppConn_Connect, which takes the domain from it and returns -1
// without one. A later change does not reach the stored domain until the next XmppConn_Connect; a
// reconnect keeps the old one.
void XmppConn_SetJid(XmppConn* conn, const char* jid)
{
    setText(conn, &conn->jid, jid);
}
const char* XmppConn_GetJid(const XmppConn* conn)
{
    return conn->jid;
}
void XmppConn_SetPass(XmppConn* conn, const char* pass)
{
    // The old password is overwritten before its memory is freed. This also leaves the field null,
    // so setText does not free it a second time.
    wipeText(conn, &conn->pass);
    setText(conn, &conn->pass, pass);
}
const char* XmppConn_GetPass(const XmppConn* conn)
{
    return conn->pass;
}
const char* XmppConn_GetBoundJid(const XmppConn* conn)
{
    return conn->boundJid;
}
void XmppConn_SetResource(XmppConn* conn, const char* r)
{
    setText(conn, &conn->resource, r);
}
const char* XmppConn_GetResource(const XmppConn* conn)
{
    return conn->resource;
}
// XmppConn_Connect uses this pair when it is given no host, and stores the target it reached here
// for XmppConn_Reconnect.
void XmppConn_SetConnectHost(XmppConn* conn, const char* host, unsigned short port)
{
    setText(conn, &conn->connectHost, host);
    conn->connectPort = port;
}
const char* XmppConn_GetConnectHost(const XmppConn* conn)
{
    return conn->connectHost;
}
unsigned short XmppConn_GetConnectPort(const XmppConn* conn)
{
    return conn->connectPort;
}
// Sent as an attribute of the stream header, like the connect version below, so both must be set
// before the stream is opened. An unset one is sent empty.
void XmppConn_SetAppVersion(XmppConn* conn, const char* v)
{
    setText(conn, &conn->appVersion, v);
}
void XmppConn_SetConnectVersion(XmppConn* conn, const char* v)
{
    setText(conn, &conn->connectVersion, v);
}
void XmppConn_SetConnectTimeout(XmppConn* conn, int ms)
{
    conn->connectTimeout = ms;
}
int XmppConn_GetConnectTimeout(const XmppConn* conn)
{
    return conn->connectTimeout;
}
void XmppConn_SetAuthTimeout(XmppConn* conn, int ms)
{
    conn->authTimeout = ms;
}
void XmppConn_DisableTls(XmppConn* conn)
{
    conn->tlsDisabled = 1;
}
void XmppConn_EnableTls(XmppConn* conn)
{
    conn->tlsDisabled = 0;
}
void XmppConn_SetTlsOffered(XmppConn* conn, int flag)
{
    conn->tlsSupport = flag;
}
XmppCtx* XmppConn_GetContext(const XmppConn* conn)
{
    return conn->ctx;
}
// 0 is no stream, 1 a TCP connect under way, and 2 the state in which texts are accepted for
// sending.
int XmppConn_GetState(const XmppConn* conn)
{
    return conn->state;
}
int XmppConn_GetSocket(const XmppConn* conn)
{
    return conn->sock;
}
int XmppConn_GetError(const XmppConn* conn)
{
    return conn->error;
}
const char* XmppConn_GetStreamId(const XmppConn* conn)
{
    return conn->streamId;
}
int XmppConn_IsAuthenticated(const XmppConn* conn)
{
    return conn->authenticated;
}
int XmppConn_IsSecured(const XmppConn* conn)
{
    return conn->secured;
}
void XmppConn_SetTlsVerify(XmppConn* conn, int verify)
{
    conn->tlsVerify = verify ? 1 : 0;
}
void XmppConn_SetTlsCaFile(XmppConn* conn, const char* path)
{
    setText(conn, &conn->tlsCaFile, path);
}
void XmppConn_SetTlsServerName(XmppConn* conn, const char* name)
{
    setText(conn, &conn->tlsServerName, name);
}
void XmppConn_SetAllowPlain(XmppConn* conn, int allow)
{
    conn->allowPlain = allow ? 1 : 0;
}
void XmppConn_SetStepTimeout(XmppConn* conn, int ms)
{
    conn->stepTimeout = ms;
}
void XmppConn_SetTlsHandshakeTimeout(XmppConn* conn, int ms)
{
    conn->tlsHandshakeTimeout = ms;
}

void XmppConn_SetStanzaLimits(XmppConn* conn, int maxDepth, size_t maxBytes)
{
    XmppParser_SetLimits(conn->parser, maxDepth, maxBytes);
}
