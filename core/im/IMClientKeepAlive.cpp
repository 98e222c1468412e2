/*
 * Runs the session's periodic check on the keep-alive thread. Each check expires overdue requests,
 * pings a server that has been silent too long, and then weighs the network's state against the
 * connection's to reconnect or take the connection down. Lost connections are reported as connect
 * records through PushRecvData. Reconnection attempts are spaced by a growing delay kept in
 * m_impl.
 */
#include "common/util/OHelperNetwork.h"
#include "common/util/OHelperTime.h"
#include "core/base/LogWriter.h"
#include "core/im/IMClient.h"
#include "core/im/IMClient_p.h"
#include "core/im/IMSysRecords.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppStanza.h"

#include <algorithm>

namespace {

const char kSilenceText[] = "Can't receive response from server overtime.";
const char kNetworkText[] = "Local net is unavailable.";

XmppStanza* iqWithChild(XmppCtx* ctx, const char* child)
{
    XmppStanza* iq = XmppStanza_New(ctx);
    XmppStanza_SetName(iq, "iq");
    XmppStanza* node = XmppStanza_New(ctx);
    XmppStanza_SetName(node, child);
    XmppStanza_AddChild(iq, node);
    XmppStanza_Release(node);
    return iq;
}

} // namespace

void IMClient::KeepAliveLoop()
{
    while (!m_impl->exit) {
        IMClientSettings settings = m_impl->Settings();
        // A tick cut short does not count; the next one uses the new settings.
        if (!m_impl->WaitTick(settings.keepAliveTickMs))
            continue;
        // Held for the rest of the tick, this reference keeps the connection from being retired if
        // another thread replaces it meanwhile.
        ConnRef conn(m_impl->AcquireConn());
        if (!conn)
            continue;
        // With the defaults of 1000 ms and 5 ticks the counter runs 1, 2, 3, 4, 0, so a check
        // comes about every 5 seconds. ticksPerCheck must not be 0, as the remainder would be
        // undefined.
        m_impl->tickCounter = (m_impl->tickCounter + 1) % settings.ticksPerCheck;
        if (m_impl->tickCounter != 0)
            continue;
        ExpireRequests();
        if (m_impl->autoReconnect) {
            // Elapsed time on 64-bit ticks, which do not wrap.
            const int64_t silence = OHelper::GetTickMs() - m_impl->lastReceipt;
            if (silence > static_cast<int64_t>(settings.silenceLimitMs)) {
                // Counting from 0 with a limit of 3, the first three silent checks send a ping and
                // the fourth disconnects.
                if (++m_impl->missedPings > settings.maxMissedPings) {
                    Disconnect();
                    PushRecvData(new IMConnectData(-1, kSilenceText, true));
                } else {
                    SendPing();
                }
            }
        }
        bool usable = settings.networkCheck ? settings.networkCheck() : CheckNetworkConnected();
        int state = XmppConn_GetState(conn.get());
        if (usable && state == 0 && m_impl->autoReconnect) {
            ReconnectWithBackOff(settings);
        } else if (!usable && state != 0 && m_impl->loopRunning) {
            // Once taken down the connection may need a moment to close; report it once.
            Disconnect();
            PushRecvData(new IMConnectData(-3, kNetworkText, false));
        }
    }
}

void IMClient::ReconnectWithBackOff(const IMClientSettings& settings)
{
    // An attempt counts once the lost connection's loop has ended and one can start.
    const int64_t now = OHelper::GetTickMs();
    if (m_impl->reconnectPaused || now < m_impl->nextReconnectAt || !IsLoopStopped())
        return;
    const int attempt = ++m_impl->reconnectAttempts;
    const int64_t check = static_cast<int64_t>(settings.keepAliveTickMs) * settings.ticksPerCheck;
    // With a check of 5000 ms the delays are 5000, 10000, 20000 and 40000, then 60000, where the
    // maximum cuts 80000 short. Capping the shift at 20 keeps the 64-bit value from overflowing
    // after many attempts.
    const int64_t delay = std::min<int64_t>(check << std::min(attempt - 1, 20), settings.reconnectMaxDelayMs);
    m_impl->nextReconnectAt = now + delay;
    LogWriter::WriteInfor("IM reconnect, attempt " + std::to_string(attempt) + ", the next one not before " +
                          std::to_string(delay) + " ms");
    Reconnect();
}

void IMClient::SendPing()
{
    if (XmppCtx* ctx = m_impl->ctx)
        SendAndRelease(*m_impl, iqWithChild(ctx, "ping"));
}

void IMClient::SendPang()
{
    if (XmppCtx* ctx = m_impl->ctx)
        SendAndRelease(*m_impl, iqWithChild(ctx, "pang"));
}
