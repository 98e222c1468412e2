#include "core/xmpp/XmppEvent.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppCtx_p.h"
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppParser.h"
#include "core/xmpp/XmppSock.h"
#include "core/xmpp/XmppTime.h"
#include "core/xmpp/XmppTls.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <vector>

namespace {

const int kMaxSockets = 64;
// Reads of what a peer sent before its close, after a write failed.
const int kMaxReadsAfterWriteError = 16;

// Bytes wait to be read (a reset leaves them readable, and reports itself
// only once they are gone).
bool bytesWaiting(XmppConn* conn)
{
    if (conn->tls && XmppTls_Pending(conn->tls) > 0)
        return true;
    int waiting = 0;
    return ::ioctl(conn->sock, FIONREAD, &waiting) == 0 && waiting > 0;
}

// A peer that closes may have said why first (a stream error): what it sent is
// read before a failed write ends the connection. Its stream end closes it then.
void readBeforeClosing(XmppConn* conn)
{
    for (int i = 0; i < kMaxReadsAfterWriteError && conn->state == 2 && conn->sock >= 0 && bytesWaiting(conn);
         ++i)
        XmppConn_OnReadError(conn);
}

void writeQueues(XmppCtx* ctx)
{
    for (XmppConnList* item = ctx->connList; item; item = item->next) {
        XmppConn* conn = item->conn;
        if (conn->state != 2)
            continue;
        if (conn->resetParser) {
            conn->resetParser = 0;
            XmppParser_Reset(conn->parser);
        }
        if (!XmppConn_SendQueued(conn)) {
            XmppError(ctx, "xmpp", "Send error occured, disconnecting.");
            readBeforeClosing(conn);
            if (conn->state != 2)
                continue;
            conn->error = XMPP_SOCK_ECONNABORTED;
            XmppConn_Close(conn);
        }
    }
}

// The sockets of one pass: connections and their poll entries, index by index.
struct Watches {
    std::vector<pollfd> fds;
    std::vector<XmppConn*> conns;
    int tlsPending = 0;
};

// Ends connects that took too long and watches the other open sockets:
// connecting ones for writability, connected ones for reading.
void collectWatches(XmppCtx* ctx, Watches* w)
{
    for (XmppConnList* item = ctx->connList; item; item = item->next) {
        XmppConn* conn = item->conn;
        if (conn->state == 1 &&
            XmppTimeDiff(conn->connectStart, XmppTimeMs()) > static_cast<uint64_t>(conn->connectTimeout)) {
            XmppConn_SetError(conn, XMPP_SE_CONN_TIMEOUT, XMPP_SOCK_ETIMEDOUT,
                              "Connection attempt timed out.");
            XmppConn_Close(conn);
            continue;
        }
        if (conn->sock < 0 || (conn->state != 1 && conn->state != 2) || w->fds.size() >= kMaxSockets)
            continue;
        w->fds.push_back(pollfd{conn->sock, static_cast<short>(conn->state == 1 ? POLLOUT : POLLIN), 0});
        w->conns.push_back(conn);
        if (conn->state == 2 && conn->tls)
            w->tlsPending += XmppTls_Pending(conn->tls);
    }
}

void completeConnect(XmppConn* conn)
{
    int err = XmppSock_ConnectError(conn->sock);
    if (err != 0) {
        XmppConn_SetError(conn, XMPP_SE_HOST_UNKNOWN, err, "Connection failed.");
        XmppConn_Close(conn);
        return;
    }
    conn->state = 2;
    XmppConn_Raise(conn, XMPP_CONN_CONNECTED, 0, nullptr);
    // The handler may have failed the connection (a proxy handshake that failed).
    if (conn->state == 2 && conn->sock >= 0)
        XmppConn_OpenStream(conn);
}

unsigned long passWait(const XmppCtx* ctx)
{
    return static_cast<unsigned long>(ctx->loopWaitMs.load());
}

bool closePending(const XmppCtx* ctx)
{
    for (XmppConnList* item = ctx->connList; item; item = item->next)
        if (XmppConn_ClosePending(item->conn))
            return true;
    return false;
}

// The pass after a stop writes what is still queued. A disconnect asked for
// before it keeps it going until the server closes or the close timer fires,
// so the owner always gets its disconnect event.
int stopPass(XmppCtx* ctx)
{
    if (!closePending(ctx))
        return XmppRunOnce(ctx, passWait(ctx));
    // A wake-up left from the stop or the disconnect would end the wait at once.
    XmppCtx_DrainWake(ctx);
    int rc = 0;
    do {
        rc = XmppRunOnce(ctx, passWait(ctx));
    } while (rc >= 0 && closePending(ctx));
    return rc;
}

} // namespace

int XmppRunOnce(XmppCtx* ctx, unsigned long timeoutMs)
{
    XmppLoopPass pass(ctx);
    writeQueues(ctx);
    uint64_t next = XmppHandler_FireTimed(ctx);
    int wait = static_cast<int>(next < timeoutMs ? next : timeoutMs);
    Watches w;
    collectWatches(ctx, &w);
    if (w.fds.empty()) {
        XmppDebug(ctx, "event", "No more connection.");
        return -1;
    }
    size_t sockets = w.fds.size();
    if (ctx->wakeFd >= 0)
        w.fds.push_back(pollfd{ctx->wakeFd, POLLIN, 0});
    int rc = ::poll(w.fds.data(), w.fds.size(), w.tlsPending > 0 ? 0 : wait);
    if (rc < 0) {
        int err = XmppSock_MapErrno(errno);
        if (XmppSock_IsRecoverable(err))
            return 0;
        XmppError(ctx, "event", "event watcher internal error %d", err);
        return -err;
    }
    // Emptied after the wait: what woke it is written or seen at the next
    // pass's start, and what comes later wakes the next wait.
    if (sockets < w.fds.size() && w.fds[sockets].revents)
        XmppCtx_DrainWake(ctx);
    bool socketReady = false;
    for (size_t i = 0; i < sockets; ++i)
        socketReady = socketReady || w.fds[i].revents != 0;
    if (!socketReady && w.tlsPending == 0) {
        XmppDebug(ctx, "event", "Connection waiting...%d msec", wait);
        // The wait may have ended because a timed handler fell due.
        XmppHandler_FireTimed(ctx);
        return 0;
    }
    for (size_t i = 0; i < sockets; ++i) {
        XmppConn* conn = w.conns[i];
        short ready = w.fds[i].revents;
        if (conn->sock != w.fds[i].fd)
            continue;
        if (conn->state == 1 && ready)
            completeConnect(conn);
        else if (conn->state == 2 && (ready || (conn->tls && XmppTls_Pending(conn->tls) > 0)))
            XmppConn_OnReadError(conn);
    }
    XmppHandler_FireTimed(ctx);
    return 0;
}

int XmppRun(XmppCtx* ctx)
{
    int rc = 0;
    int state = XmppCtx_GetLoopState(ctx);
    if (state == XMPP_LOOP_IDLE || state == XMPP_LOOP_RUNNING) {
        XmppCtx_SetLoopState(ctx, XMPP_LOOP_RUNNING);
        do {
            rc = XmppRunOnce(ctx, passWait(ctx));
        } while (rc >= 0 && XmppCtx_GetLoopState(ctx) == XMPP_LOOP_RUNNING);
    }
    if (XmppCtx_GetLoopState(ctx) == XMPP_LOOP_QUIT) {
        if (rc >= 0)
            rc = stopPass(ctx);
        XmppCtx_SetLoopState(ctx, XMPP_LOOP_STOPPED);
    }
    XmppDebug(ctx, "event", "Event loop completed.");
    return rc;
}

void XmppStop(XmppCtx* ctx)
{
    XmppDebug(ctx, "event", "Stopping event loop.");
    int running = XMPP_LOOP_RUNNING;
    ctx->loopState.compare_exchange_strong(running, XMPP_LOOP_QUIT);
    XmppCtx_Wake(ctx);
}
