/*
 * Carries a stream from the TCP connect to its close and reports the steps to the owner's handler.
 * Connect and Reconnect go through startTcp, which leaves state 1; texts are accepted in state 2,
 * and closing goes back to 0. Senders put copies of their texts on a queue that
 * XmppConn_SendQueued writes out, while XmppConn_OnReadError reads bytes and feeds the parser,
 * whose callbacks come back here. conn->mutex keeps a reset away from the stream and queueMutex
 * guards the queue's links; where both are held, conn->mutex is taken first.
 */
#include "core/xmpp/XmppAuth.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCtx_p.h"
#include "core/xmpp/XmppDns.h"
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppJid.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppSock.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppStanza_p.h"
#include "core/xmpp/XmppTime.h"
#include "core/xmpp/XmppTls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const unsigned short kDefaultPort = 5222;
const size_t kReadSize = 131072;
// The time the server has to answer the closing tag before the connection is closed from this
// side.
const int kDisconnectDelayMs = 100;
// One below the largest 32-bit int. After it the numbers wrap to 0, so a sequence number cannot
// turn negative and be taken for an error code.
const int kMaxSeq = 2147483646;
const char kStreamsNs[] = "http://etherx.jabber.org/streams";

// Records a connect failure as the connection's error.
void recordConnectFailure(XmppConn* conn)
{
    // Read first, before another call can change the socket layer's last error. If it is 0, -1 is
    // recorded instead, so that conn->error still shows a failure.
    int err = XmppSock_Error();
    if (err == XMPP_SOCK_ENETUNREACH)
        XmppConn_SetError(conn, XMPP_SE_NET_UNREACHABLE, err, "Network unreachable.");
    else if (err == XMPP_SOCK_EHOSTUNREACH)
        XmppConn_SetError(conn, XMPP_SE_HOST_UNREACHABLE, err, "Host unreachable.");
    else
        XmppConn_SetError(conn, XMPP_SE_HOST_UNKNOWN, err ? err : -1, "Connection failed.");
}

// A connect that fails at once still settles the login with a result.
int failConnect(XmppConn* conn)
{
    recordConnectFailure(conn);
    conn->state = 0;
    conn->sock = -1;
    // The handler hears of the failure before the caller gets -1. Raising the login result also
    // clears loginPending, so a later close does not report it again.
    XmppConn_Raise(conn, XMPP_CONN_AUTHENTICATED, -1, conn->streamError);
    return -1;
}

// The address of this function is the key by which the pending close is found and deleted, so the
// timer must be added with this same function.
int disconnectTimer(XmppConn* conn, int, void*)
{
    XmppConn_Close(conn);
    return 0;
}

// Starts the TCP connect; on success a new stream begins in state 1 and
// nothing of an old one (parser, TLS, login, a close asked for) carries over.
int startTcp(XmppConn* conn, const char* host, unsigned short port)
{
    {
        // A close timer left from the last stream would end the new one, and texts left in the
        // queue would be sent into it.
        std::lock_guard<std::recursive_mutex> lock(conn->mutex);
        XmppHandler_DeleteTimed(conn, disconnectTimer, 0);
        XmppConn_DropQueue(conn);
    }
    // From here on the handler is owed a login result, given by XmppConn_Raise, by failConnect or
    // at the latest by XmppConn_Close.
    conn->loginPending = 1;
    conn->error = 0;
    conn->authenticated = 0;
    if (XmppSock_Connect(&conn->sock, host, port) < 0)
        return failConnect(conn);
    conn->resetParser = 0;
    XmppParser_Reset(conn->parser);
    XmppTls_Free(conn->tls);
    conn->tls = nullptr;
    conn->secured = 0;
    conn->tlsFailed = 0;
    conn->state = 1;
    // The point in time from which the duration of the connect can be measured.
    conn->connectStart = XmppTimeMs();
    return 0;
}

int enqueue(XmppConn* conn, const char* data, size_t len)
{
    // A cheap first check that spares the allocations. The one that counts is made under
    // queueMutex below.
    if (conn->state != 2)
        return -1;
    auto* item = static_cast<XmppSendItem*>(XmppCtx_Alloc(conn->ctx, sizeof(XmppSendItem)));
    if (!item)
        return -2;
    // The memory is taken and filled before the lock, which keeps the time under queueMutex short.
    // The NUL is not part of len; it lets the sent event pass the data on as text.
    item->data = static_cast<char*>(XmppCtx_Alloc(conn->ctx, len + 1));
    if (!item->data) {
        XmppCtx_Free(conn->ctx, item);
        return -3;
    }
    std::memcpy(item->data, data, len);
    item->data[len] = '\0';
    item->len = len;
    item->written = 0;
    item->next = nullptr;
    int seq;
    {
        std::lock_guard<std::mutex> queue(conn->queueMutex);
        // Checked again under the lock: a reset on another thread empties the queue for good.
        if (conn->state != 2) {
            XmppCtx_Free(conn->ctx, item->data);
            XmppCtx_Free(conn->ctx, item);
            return -1;
        }
        // The first text after the queue was emptied gets 1; after 2147483646 comes 0, then 1
        // again.
        seq = item->seq = conn->sendQueueSeq >= kMaxSeq ? 0 : conn->sendQueueSeq + 1;
        conn->sendQueueSeq = seq;
        if (conn->sendQueueTail)
            conn->sendQueueTail->next = item;
        else
            conn->sendQueueHead = item;
        conn->sendQueueTail = item;
        ++conn->sendQueueLen;
    }
    // A sender on another thread gets its text written now, not after the loop's wait.
    XmppCtx_Wake(conn->ctx);
    return seq;
}

// Masks the content of one element kind ("<name ...>content</name>") in one
// pass; an element left open is masked to the end of the text.
std::string maskElements(const std::string& text, const char* name)
{
    const std::string open = std::string("<") + name;
    const std::string close = std::string("</") + name + ">";
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (size_t at; (at = text.find(open, pos)) != std::string::npos;) {
        size_t after = at + open.size();
        // The name must end here. When looking for "auth", "<authzid>" also matches the first five
        // characters, but the 'z' after them shows another element, which is copied unmasked.
        if (after >= text.size() || (text[after] != '>' && text[after] != ' ' && text[after] != '/')) {
            out.append(text, pos, after - pos);
            pos = after;
            continue;
        }
        size_t gt = text.find('>', after);
        if (gt == std::string::npos)
            break;
        out.append(text, pos, gt + 1 - pos);
        pos = gt + 1;
        // An element closed in its own tag, such as <response/>, has no content to mask.
        if (text[gt - 1] == '/')
            continue;
        out += "***";
        size_t end = text.find(close, pos);
        if (end == std::string::npos)
            return out;
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string maskSecretElements(const char* raw)
{
    // Elements are masked first, then the password wherever else it stands in the text. An empty
    // password is left out, as it would match at each position.
    std::string text = raw;
    for (const char* name : {"digest", "password", "auth", "response"})
        text = maskElements(text, name);
    return text;
}

} // namespace

char* XmppConn_MaskSecrets(const XmppConn* conn, const char* raw)
{
    std::string text = maskSecretElements(raw);
    // Moves on by the three characters just written, so a password such as "*" is not found again
    // in its own replacement, which would never end.
    if (conn->pass && *conn->pass)
        for (size_t pos = 0; (pos = text.find(conn->pass, pos)) != std::string::npos; pos += 3)
            text.replace(pos, std::strlen(conn->pass), "***");
    return XmppCtx_Strdup(conn->ctx, text.c_str());
}

// Has no connection at hand, so unlike XmppConn_MaskSecrets it cannot look for the password
// outside the known elements.
char* XmppConn_MaskLogText(XmppCtx* ctx, const char* text)
{
    return XmppCtx_Strdup(ctx, maskSecretElements(text).c_str());
}

void XmppConn_Raise(XmppConn* conn, XmppConnEvent event, int result, XmppStreamError* detail)
{
    // Cleared before the handler runs: a handler that closes the connection on a login result must
    // not get a second result from XmppConn_Close. The detail is lent for the call and may live on
    // the caller's stack, so a handler has to copy what it wants to keep.
    if (event == XMPP_CONN_AUTHENTICATED || event == XMPP_CONN_SESSION)
        conn->loginPending = 0;
    if (conn->handler)
        conn->handler(conn, event, result, detail, conn->userdata);
}

int XmppConn_Connect(XmppConn* conn, const char* host, unsigned short port, XmppConnHandler handler,
                     void* userdata)
{
    conn->state = 0;
    conn->type = 1;
    conn->handler = handler;
    conn->userdata = userdata;
    // Without a JID or a domain in it the call ends with -1 and no event, unlike a failed TCP
    // connect, which raises a login result too.
    char* domain = conn->jid ? XmppJid_Domain(conn->ctx, conn->jid) : nullptr;
    if (!domain)
        return -1;
    XmppCtx_Free(conn->ctx, conn->domain);
    conn->domain = domain;
    char target[2048];
    unsigned short targetPort;
    // The target is the given host, else the stored connect host, else the domain's SRV record,
    // else the domain itself. A port of 0 becomes 5222; with a stored host its own port counts and
    // the argument is ignored.
    if (host) {
        std::snprintf(target, sizeof target, "%s", host);
        targetPort = port ? port : kDefaultPort;
    } else if (conn->connectHost) {
        std::snprintf(target, sizeof target, "%s", conn->connectHost);
        targetPort = conn->connectPort ? conn->connectPort : kDefaultPort;
    } else if (!XmppDns_ResolveSrv("xmpp-client", "tcp", domain, target, sizeof target, &targetPort)) {
        std::snprintf(target, sizeof target, "%s", domain);
        targetPort = port ? port : kDefaultPort;
    }
    if (startTcp(conn, target, targetPort) < 0)
        return -1;
    // Stored after success, so that a reconnect goes to the same target without another lookup.
    // target is a separate buffer, which matters because the setter frees the old host before it
    // copies the new one.
    XmppConn_SetConnectHost(conn, target, targetPort);
    return 0;
}

// Keeps the handler, the userdata and the domain of the last XmppConn_Connect, and needs the
// target that it stored.
int XmppConn_Reconnect(XmppConn* conn)
{
    if (conn->state != 0)
        return 1;
    conn->authenticated = 0;
    if (!conn->connectHost)
        return -1;
    return startTcp(conn, conn->connectHost, conn->connectPort);
}

void XmppConn_Disconnect(XmppConn* conn)
{
    // Under the lock that a reset on the loop thread takes: the check and the
    // close timer are one step, so no timer outlives the reset of the stream.
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    if (conn->state != 1 && conn->state != 2)
        return;
    // In state 1 there is no stream to end, so just the timer is set. In state 2 the closing tag,
    // 16 bytes long, goes behind the texts already queued, and the server's own closing tag may
    // end the connection before the timer does.
    if (conn->state == 2)
        enqueue(conn, "</stream:stream>", 16);
    XmppHandler_AddTimed(conn, disconnectTimer, kDisconnectDelayMs, nullptr);
}

// True between a disconnect and the close it leads to, as long as the stream is up.
bool XmppConn_ClosePending(XmppConn* conn)
{
    return conn->state == 2 && conn->sock >= 0 && XmppHandler_HasTimed(conn, disconnectTimer, 0);
}

void XmppConn_Close(XmppConn* conn)
{
    if (conn->sock < 0)
        return;
    // TLS is stopped while its socket is still open, and the pointer is cleared so that later
    // reads and writes do not use the freed session.
    if (conn->tls) {
        XmppTls_Stop(conn->tls);
        XmppTls_Free(conn->tls);
        conn->tls = nullptr;
    }
    XmppSock_Close(conn->sock);
    // Set before the events, so a handler that calls XmppConn_Close again returns at the first
    // check.
    conn->sock = -1;
    if (conn->loginPending) {
        // Stands in when no stream error was recorded. It borrows errorText and lives on the
        // stack, so it is valid during the call only and must not be freed by the handler.
        XmppStreamError owed{XMPP_SE_UNDEFINED_CONDITION,
                             const_cast<char*>(conn->errorText ? conn->errorText : "Login did not complete."),
                             nullptr, 0, 0};
        XmppConn_Raise(conn, XMPP_CONN_AUTHENTICATED, -1, conn->streamError ? conn->streamError : &owed);
    }
    XmppConn_Raise(conn, XMPP_CONN_DISCONNECT, conn->error, conn->streamError);
    // Under the lock, as a disconnect asked for on another thread reads it.
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    conn->state = 0;
}

int XmppConn_Send(XmppConn* conn, XmppStanza* stanza)
{
    if (conn->state != 2)
        return -1;
    // Most stanzas fit here; the queue keeps its own copy of the text.
    char room[2048];
    char* text = nullptr;
    size_t len = 0;
    if (XmppStanza_ToTextIn(stanza, room, sizeof room, &text, &len) != 0)
        return 0;
    int rc = enqueue(conn, text, len);
    if (XmppLogs(conn->ctx)) {
        char* masked = XmppConn_MaskSecrets(conn, text);
        XmppDebug(conn->ctx, "conn", "SENT: %s", masked);
        XmppCtx_Free(conn->ctx, masked);
    }
    // The text may carry credentials, so this working copy is cleared whether it lies in room or
    // on the heap. That must come after the log line, which still reads it.
    std::memset(text, 0, len);
    if (text != room)
        XmppCtx_Free(conn->ctx, text);
    return rc;
}

int XmppConn_SendRaw(XmppConn* conn, const char* fmt, ...)
{
    if (conn->state != 2)
        return 0;
    char small[1024];
    size_t len = 0;
    va_list ap;
    va_start(ap, fmt);
    char* text = XmppCtx_VFormat(conn->ctx, small, sizeof small, &len, fmt, ap);
    va_end(ap);
    if (!text) {
        XmppError(conn->ctx, "conn", "Could not allocate memory for send_raw_string");
        return -1;
    }
    enqueue(conn, text, len);
    if (text != small)
        XmppCtx_Free(conn->ctx, text);
    return 0;
}

// The handler runs at the next stream start. The parser is not reset here but marked for it, since
// a new stream begins with a new root element.
void XmppConn_SetOpenHandler(XmppConn* conn, XmppOpenHandler handler)
{
    conn->openHandler = handler;
    conn->resetParser = 1;
}

// Replaces the earlier error, which is freed first, so text must not point into it or into
// errorText. If memory runs out, error and errorText still stand and streamError stays null;
// XmppConn_Close then builds its report from errorText.
void XmppConn_SetError(XmppConn* conn, int code, int error, const char* text)
{
    XmppConn_FreeStreamError(conn->ctx, conn->streamError);
    conn->streamError = nullptr;
    conn->error = error;
    XmppCtx_Free(conn->ctx, conn->errorText);
    conn->errorText = text ? XmppCtx_Strdup(conn->ctx, text) : nullptr;
    auto* err = static_cast<XmppStreamError*>(XmppCtx_Alloc(conn->ctx, sizeof(XmppStreamError)));
    if (!err)
        return;
    *err = XmppStreamError{code, text ? XmppCtx_Strdup(conn->ctx, text) : nullptr, nullptr, 0, 0};
    conn->streamError = err;
}

// Sends the start tag alone: the element stays open for the whole stream and is ended by the tag
// that XmppConn_Disconnect queues.
void XmppConn_OpenStream(XmppConn* conn)
{
    XmppConn_SendRaw(conn,
                     "<stream:stream to=\"%s\" xml:lang=\"%s\" version=\"1.0\" orvanconnectVersion=\"%s\" "
                     "appVersion=\"%s\" xmlns=\"%s\" xmlns:stream=\"%s\">",
                     conn->domain, conn->lang, conn->connectVersion ? conn->connectVersion : "",
                     conn->appVersion ? conn->appVersion : "",
                     conn->type == 1 ? "jabber:client" : "jabber:component:accept", kStreamsNs);
}

void XmppConn_OnStreamStart(const char* name, const char** attrs, void* userdata)
{
    auto* conn = static_cast<XmppConn*>(userdata);
    // Each stream has its own id, so the old one goes even if the new header brings none.
    XmppCtx_Free(conn->ctx, conn->streamId);
    conn->streamId = nullptr;
    if (std::strcmp(name, "stream:stream") != 0) {
        XmppError(conn->ctx, "conn", "Server did not open valid stream.");
        XmppConn_SetError(conn, XMPP_SE_INVALID_XML, -1, "Server did not open valid stream.");
        XmppConn_Close(conn);
    } else {
        const char* id = XmppAttrLookup(attrs, "id");
        conn->streamId = id ? XmppCtx_Strdup(conn->ctx, id) : nullptr;
    }
    if (conn->openHandler)
        conn->openHandler(conn);
}

void XmppConn_OnStreamEnd(const char*, void* userdata)
{
    auto* conn = static_cast<XmppConn*>(userdata);
    XmppConn_Raise(conn, XMPP_CONN_STREAM_END, 0, nullptr);
    // The server has ended the stream, so the close happens now and the timer has nothing left to
    // do.
    XmppHandler_DeleteTimed(conn, disconnectTimer, 0);
    XmppConn_Close(conn);
}

void XmppConn_OnStanza(XmppStanza* stanza, void* userdata)
{
    XmppHandler_FireStanza(static_cast<XmppConn*>(userdata), stanza);
}

namespace {

// The queue's first text; only the writer below takes texts off the queue.
XmppSendItem* queueHead(XmppConn* conn)
{
    std::lock_guard<std::mutex> queue(conn->queueMutex);
    return conn->sendQueueHead;
}

// Texts queued one after another go out in one write (one record, one system
// call) up to this many bytes.
const size_t kGatherBytes = 16 * 1024;

struct Unwritten {
    const char* data;
    size_t len;
};

// The unwritten bytes from the head of the queue on, up to last: the head's
// own when it is alone or fills a write, else at most kGatherBytes copied to buf.
Unwritten gather(XmppSendItem* head, XmppSendItem* last, char* buf)
{
    // The head may have been written in part before, so its bytes are counted from written on. It
    // is sent from its own memory when there is nothing to join it with or it fills a write by
    // itself.
    const Unwritten first{head->data + head->written, head->len - head->written};
    if (head == last || first.len >= kGatherBytes)
        return first;
    size_t n = 0;
    // With texts of 100, 200 and 50 bytes, 40 of the first already written, buf gets 60 + 200 + 50
    // = 310 bytes. The loop stops at last before reading its next pointer, which a sender may be
    // setting at that moment; the links before it no longer change, so no lock is needed.
    for (XmppSendItem* item = head;; item = item->next) {
        size_t take = std::min(item->len - item->written, kGatherBytes - n);
        std::memcpy(buf + n, item->data + item->written, take);
        n += take;
        if (item == last || n == kGatherBytes)
            break;
    }
    return Unwritten{buf, n};
}

// A text written whole leaves the queue, reported sent.
void finishItem(XmppConn* conn, XmppSendItem* item)
{
    // The event is raised while the item is still queued and its data alive, but without
    // queueMutex, so the handler can queue another text without a deadlock. The item is freed
    // after it has been unlinked.
    XmppStreamError sent{0, item->data, nullptr, item->len, item->seq};
    XmppConn_Raise(conn, XMPP_CONN_SENT, 0, &sent);
    {
        std::lock_guard<std::mutex> queue(conn->queueMutex);
        conn->sendQueueHead = item->next;
        if (!conn->sendQueueHead)
            conn->sendQueueTail = nullptr;
        --conn->sendQueueLen;
    }
    XmppCtx_Free(conn->ctx, item->data);
    XmppCtx_Free(conn->ctx, item);
}

} // namespace

// False means the connection is broken, with the reason in conn->error. True covers an empty
// queue, a socket that takes no more for now and a text written in part, whose rest waits for a
// later call.
bool XmppConn_SendQueued(XmppConn* conn)
{
    // Writes and the emptying of the queue by a reset exclude each other; new
    // texts are queued meanwhile. Only what was queued on entry is written, so
    // that senders faster than the socket never keep the loop from reading.
    std::lock_guard<std::recursive_mutex> lock(conn->mutex);
    XmppSendItem* last = nullptr;
    {
        std::lock_guard<std::mutex> queue(conn->queueMutex);
        last = conn->sendQueueTail;
    }
    char buf[kGatherBytes];
    XmppSendItem* item = nullptr;
    bool more = last != nullptr;
    // The state is read anew in each round, since the sent event runs the owner's handler, which
    // may close the connection.
    while (more && conn->state == 2 && (item = queueHead(conn))) {
        const Unwritten out = gather(item, last, buf);
        int n = conn->tls ? XmppTls_Write(conn->tls, out.data, out.len)
                          : XmppSock_Write(conn->sock, out.data, out.len);
        if (n <= 0) {
            int err = conn->tls ? XmppTls_GetError(conn->tls) : XmppSock_Error();
            bool recoverable = conn->tls ? XmppTls_IsRecoverable(err) : XmppSock_IsRecoverable(err);
            if (recoverable)
                return true;
            conn->error = err ? err : -1;
            return false;
        }
        // The bytes written end texts in order; the last one may be cut.
        for (size_t done = static_cast<size_t>(n); done > 0; item = queueHead(conn)) {
            size_t take = std::min(done, item->len - item->written);
            item->written += take;
            done -= take;
            if (item->written < item->len)
                return true;
            // Compared before finishItem frees the item. Once last is done the outer loop ends,
            // even if new texts have arrived behind it.
            more = item != last;
            finishItem(conn, item);
        }
    }
    return true;
}

// Reads one chunk and passes it on: the receive event with the raw bytes, then the parser, then
// the parsed event with its result. The buffer is freed after that, so handlers may use it during
// the events only.
void XmppConn_OnReadError(XmppConn* conn)
{
    char* buf = static_cast<char*>(XmppCtx_Alloc(conn->ctx, kReadSize + 1));
    if (!buf)
        return;
    int n = conn->tls ? XmppTls_Read(conn->tls, buf, kReadSize) : XmppSock_Read(conn->sock, buf, kReadSize);
    // With TLS the session's error decides whether to wait or to close. On a plain socket 0 means
    // that the server closed its side, so the recoverable check applies to negative results alone.
    if (n <= 0) {
        XmppCtx_Free(conn->ctx, buf);
        if (conn->tls) {
            int err = XmppTls_GetError(conn->tls);
            if (XmppTls_IsRecoverable(err))
                return;
            XmppError(conn->ctx, "conn", "Unrecoverable TLS error, %d: %s", err,
                      XmppTls_GetReason(conn->tls));
            XmppConn_SetError(conn, XMPP_SE_TLS_ERROR, err, XmppTls_GetReason(conn->tls));
        } else if (n < 0 && XmppSock_IsRecoverable(XmppSock_Error())) {
            return;
        } else {
            XmppConn_SetError(conn, XMPP_SE_HOST_GONE, XMPP_SOCK_ECONNRESET, "Socket closed by remote host.");
        }
        XmppConn_Close(conn);
        return;
    }
    // The buffer was allocated one byte larger than the read size to leave room for this NUL.
    buf[n] = '\0';
    XmppStreamError recv{0, buf, nullptr, static_cast<size_t>(n), 0};
    XmppConn_Raise(conn, XMPP_CONN_RECV, n, &recv);
    int ok = XmppParser_Feed(conn->parser, buf, static_cast<size_t>(n));
    XmppConn_Raise(conn, XMPP_CONN_PARSED, ok, &recv);
    XmppCtx_Free(conn->ctx, buf);
    // After a parse error the stream cannot be continued. If a handler closed the connection
    // during the feed, XmppConn_Close finds no socket and raises nothing more.
    if (!ok) {
        XmppConn_SetError(conn, XMPP_SE_INVALID_XML, -1, "XML parse error.");
        XmppConn_Close(conn);
    }
}
