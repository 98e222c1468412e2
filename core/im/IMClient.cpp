#include "core/im/IMClient.h"

#include "common/util/OHelperId.h"
#include "common/util/OHelperNetwork.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/CurlHttpSettings.h"
#include "core/base/LogWriter.h"
#include "core/cms/CoreGlobals.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient_p.h"
#include "core/im/IMJid.h"
#include "core/im/IMStanzaContext.h"
#include "core/im/IMSysRecords.h"
#include "core/im/StanzaText.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppEvent.h"
#include "core/xmpp/XmppStanza.h"

#include <json/json.h>

#include <chrono>

namespace {

IMClient* g_instance = nullptr;

// How long a start waits for the loop of a stopped session to end beyond the
// connect limit (a proxy handshake blocks the loop for up to that long): one
// more pass of the loop and the socket's close.
constexpr int kEndingLoopMarginMs = 2000;

std::recursive_mutex& disconnectLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace

ConnRef IMClient::Impl::AcquireConn()
{
    std::lock_guard<std::mutex> lock(connMutex);
    return conn;
}

ConnRef IMClient::Impl::Adopt(XmppConn* fresh)
{
    return ConnRef(fresh, [this](XmppConn* done) {
        std::lock_guard<std::mutex> lock(retiredMutex);
        retired.push_back(done);
    });
}

void IMClient::Impl::ReleaseRetired()
{
    std::vector<XmppConn*> done;
    {
        std::lock_guard<std::mutex> lock(retiredMutex);
        done.swap(retired);
    }
    for (XmppConn* conn : done)
        XmppConn_Release(conn);
}

IMClientSettings IMClient::Impl::Settings()
{
    std::lock_guard<std::mutex> lock(configMutex);
    return settings;
}

bool IMClient::Impl::WaitTick(int tickMs)
{
    std::unique_lock<std::mutex> lock(keepAliveMutex);
    bool woken = keepAliveWake.wait_for(lock, std::chrono::milliseconds(tickMs),
                                        [this] { return exit || settingsChanged; });
    settingsChanged = false;
    return !woken;
}

void IMClient::Impl::WakeKeepAlive(bool settingsChange)
{
    std::lock_guard<std::mutex> lock(keepAliveMutex);
    if (settingsChange)
        settingsChanged = true;
    keepAliveWake.notify_all();
}

std::string IMClient::Impl::Jid()
{
    std::lock_guard<std::mutex> lock(configMutex);
    return jid;
}

IMClient::IMClient() : m_impl(std::make_unique<Impl>())
{
    XmppCtx_Init();
    m_impl->dispatchThread = std::thread(&IMClient::DispatchLoop, this);
    m_impl->keepAliveThread = std::thread(&IMClient::KeepAliveLoop, this);
}

IMClient::~IMClient() = default;

IMClient* IMClient::Instance()
{
    if (!g_instance)
        g_instance = new IMClient;
    return g_instance;
}

void IMClient::Delete()
{
    IMClient* client = g_instance;
    if (!client)
        return;
    g_instance = nullptr; // a later Instance() makes a new session
    Impl& impl = *client->m_impl;
    impl.conn.reset();
    impl.ReleaseRetired();
    // The stanzas kept for sending belong to the context: they go before it.
    impl.CloseOutbox(true);
    IMStanzaContext::Set(nullptr, std::string());
    if (XmppCtx* ctx = impl.ctx.exchange(nullptr))
        XmppCtx_Destroy(ctx);
    XmppCtx_Shutdown();
    impl.pending.clear();
    impl.queue.clear();
    delete client;
}

void IMClient::SetServer(const std::string& host, int port)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->configMutex);
        m_impl->host = host;
        m_impl->port = port;
    }
    // The network counts as usable while this server answers, so a
    // deployment without a route to the public hosts stays online.
    OHelper::NetworkProbeHosts probes = OHelper::GetNetworkProbeHosts();
    probes.imHost = {host, port};
    OHelper::SetNetworkProbeHosts(probes);
}

void IMClient::SetSettings(const IMClientSettings& settings)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->configMutex);
        m_impl->settings = settings;
    }
    m_impl->WakeKeepAlive(true);
}

bool IMClient::Start(const CMSData::passport_t& passport)
{
    std::unique_lock<std::mutex> lock(m_impl->loopMutex);
    // A live session is never waited for: it may run for as long as it is
    // logged in, or go on connecting. Only a loop that was told to end is.
    if (m_impl->loopBusy && m_impl->loopRunning) {
        LogWriter::WriteInfor("IMClient Start failed, a session is running.");
        return false;
    }
    const int endingLoopWaitMs = m_impl->Settings().connectTimeoutMs + kEndingLoopMarginMs;
    if (!m_impl->loopFree.wait_for(lock, std::chrono::milliseconds(endingLoopWaitMs),
                                   [this] { return !m_impl->loopBusy; })) {
        LogWriter::WriteInfor("IMClient Start failed, the earlier session has not ended.");
        return false;
    }
    {
        ConnRef old(m_impl->AcquireConn());
        if (old && XmppConn_GetState(old.get()) != 0) {
            LogWriter::WriteInfor("IMClient Start failed, IsDisconnected return false.");
            return false;
        }
    }
    LogWriter::WriteInfor("IMClient Start");
    m_impl->stoppedForGood = false;
    m_impl->renewedPass.clear();
    m_impl->reconnectAttempts = 0;
    m_impl->nextReconnectAt = 0;
    m_impl->reconnectPaused = false;
    ++m_impl->session;
    if (!m_impl->ctx)
        m_impl->ctx = XmppCtx_New(nullptr, nullptr);
    XmppCtx* ctx = m_impl->ctx;
    XmppConn* conn = XmppConn_New(ctx);
    if (!conn)
        return false;
    IMClientSettings settings = m_impl->Settings();
    CurlTlsSettings tls = CurlHttpSettings::Instance().Tls();
    XmppConn_EnableTls(conn);
    XmppConn_SetTlsVerify(conn, tls.verify ? 1 : 0);
    if (!tls.caFile.empty())
        XmppConn_SetTlsCaFile(conn, tls.caFile.c_str());
    if (!settings.tlsServerName.empty())
        XmppConn_SetTlsServerName(conn, settings.tlsServerName.c_str());
    XmppConn_SetAppVersion(conn, GetAppVersionString().c_str());
    XmppConn_SetConnectVersion(conn, "1.0");
    XmppConn_SetConnectTimeout(conn, settings.connectTimeoutMs);
    XmppConn_SetAuthTimeout(conn, settings.authTimeoutMs);
    XmppConn_SetStanzaLimits(conn, settings.maxStanzaDepth, settings.maxStanzaBytes);
    std::string jid = UidToJid(passport.uid);
    std::string resource = "pc_" + GetDeviceId();
    std::string host;
    int port = 0;
    {
        std::lock_guard<std::mutex> config(m_impl->configMutex);
        m_impl->jid = jid;
        m_impl->resource = resource;
        host = m_impl->host;
        port = m_impl->port;
    }
    XmppConn_SetJid(conn, jid.c_str());
    XmppConn_SetPass(conn, CMSData::PassportToJson(passport).toStyledString().c_str());
    XmppConn_SetResource(conn, resource.c_str());
    CurlProxySettings proxy = CurlHttpClient::GetProxy();
    if (proxy.enabled)
        XmppConn_SetConnectHost(conn, proxy.host.c_str(), static_cast<unsigned short>(proxy.port));
    else
        XmppConn_SetConnectHost(conn, host.c_str(), static_cast<unsigned short>(port));
    {
        std::lock_guard<std::mutex> guard(m_impl->connMutex);
        m_impl->conn = m_impl->Adopt(conn);
    }
    m_impl->ReleaseRetired();
    IMStanzaContext::Set(ctx, jid);
    LogWriter::WriteInfor("IM try connect ... ");
    m_impl->transport = Impl::Transport::Opening;
    XmppConn_Connect(conn, nullptr, 0, &IMClient::OnConnEvent, this);
    StartLoopThread();
    return true;
}

// Called with the loop mutex held and the loop free.
void IMClient::StartLoopThread()
{
    std::thread old;
    {
        std::lock_guard<std::mutex> lock(m_impl->threadMutex);
        old = std::move(m_impl->loopThread);
    }
    if (old.joinable())
        old.join();
    // Claimed before the thread runs, so that a stop right after the start ends it.
    m_impl->loopBusy = true;
    m_impl->loopRunning = true;
    XmppCtx_SetLoopState(m_impl->ctx, XMPP_LOOP_RUNNING);
    std::thread loop(&IMClient::XmppLoop, this);
    std::lock_guard<std::mutex> lock(m_impl->threadMutex);
    m_impl->loopThread = std::move(loop);
}

void IMClient::XmppLoop()
{
    XmppCtx* ctx = m_impl->ctx;
    LogWriter::WriteInfor("BEGIN XMPP Loop.");
    while (XmppRun(ctx) >= 0 && XmppCtx_GetLoopState(ctx) != XMPP_LOOP_STOPPED) {
    }
    {
        ConnRef conn(m_impl->AcquireConn());
        if (conn)
            XmppConn_Reset(conn.get());
    }
    XmppCtx_SetLoopState(ctx, XMPP_LOOP_IDLE);
    LogWriter::WriteInfor("END XMPP Loop.");
    {
        std::lock_guard<std::mutex> lock(m_impl->loopMutex);
        m_impl->loopBusy = false;
    }
    m_impl->loopFree.notify_all();
}

void IMClient::Stop(bool keepReconnect)
{
    // Cleared before the loop is taken down, so that the watchdog cannot
    // reconnect in between; Reconnect checks the flag under the same mutex.
    if (!keepReconnect) {
        std::lock_guard<std::mutex> lock(m_impl->loopMutex);
        m_impl->stoppedForGood = true;
        m_impl->autoReconnect = false;
        LogWriter::WriteInfor("IMClient::Stop(), reset auto reconnect.");
    }
    Disconnect();
    // Stopped for good, nothing answers the requests still pending: they end failed now.
    if (!keepReconnect)
        FailPendingRequests();
    LogWriter::WriteInfor("IMClient::Stop()");
}

void IMClient::Disconnect()
{
    // From here on what is sent waits for the next login.
    m_impl->CloseOutbox(false);
    // Only the caller that finds the loop running takes it down. The library
    // calls run outside the lock: the library holds its connection lock while
    // its timers fire, and those may end in this function on the loop thread.
    bool takeDown = false;
    XmppCtx* ctx = m_impl->ctx;
    {
        std::lock_guard<std::recursive_mutex> lock(disconnectLock());
        int state = ctx ? XmppCtx_GetLoopState(ctx) : XMPP_LOOP_IDLE;
        takeDown = (state == XMPP_LOOP_RUNNING || state == XMPP_LOOP_QUIT) && m_impl->loopRunning;
        m_impl->loopRunning = false;
    }
    if (takeDown) {
        ConnRef conn(m_impl->AcquireConn());
        if (conn)
            XmppConn_Disconnect(conn.get());
        XmppStop(ctx);
    }
    ClearRecvData();
}

void IMClient::Reconnect()
{
    std::unique_lock<std::mutex> lock(m_impl->loopMutex);
    if (m_impl->loopBusy || !m_impl->autoReconnect)
        return;
    ConnRef conn(m_impl->AcquireConn());
    if (!conn || XmppConn_GetState(conn.get()) != 0 || XmppCtx_GetLoopState(m_impl->ctx) != XMPP_LOOP_IDLE)
        return;
    m_impl->transport = Impl::Transport::Opening;
    if (!m_impl->renewedPass.empty()) {
        XmppConn_SetPass(conn.get(), m_impl->renewedPass.c_str());
        std::fill(m_impl->renewedPass.begin(), m_impl->renewedPass.end(), '\0');
        m_impl->renewedPass.clear();
    }
    XmppConn_Reconnect(conn.get());
    StartLoopThread();
}

void IMClient::Renew(const CMSData::passport_t& passport)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->loopMutex);
        m_impl->renewedPass = CMSData::PassportToJson(passport).toStyledString();
    }
    // Tried at the next check, whatever the back-off had reached.
    m_impl->nextReconnectAt = 0;
    m_impl->reconnectPaused = false;
}

void IMClient::ResumeReconnection()
{
    m_impl->reconnectPaused = false;
}

void IMClient::ReconnectSoon()
{
    // The back-off starts again: the next check tries.
    m_impl->reconnectAttempts = 0;
    m_impl->nextReconnectAt = 0;
}

void IMClient::Shutdown()
{
    // Stopped for good before the threads are told to end: the pending requests are
    // handed back failed and the dispatch thread hands them on before it ends.
    Stop(false);
    m_impl->exit = true;
    m_impl->WakeKeepAlive(false);
    std::lock_guard<std::mutex> lock(m_impl->dispatchMutex);
    m_impl->dispatchCond.notify_all();
}

void IMClient::Join()
{
    if (m_impl->keepAliveThread.joinable())
        m_impl->keepAliveThread.join();
    if (m_impl->dispatchThread.joinable())
        m_impl->dispatchThread.join();
    WaitLoopThread();
}

void IMClient::WaitLoopThread()
{
    std::thread loop;
    {
        std::lock_guard<std::mutex> lock(m_impl->threadMutex);
        if (m_impl->loopThread.get_id() != std::this_thread::get_id())
            loop = std::move(m_impl->loopThread);
    }
    if (loop.joinable())
        loop.join();
}

bool IMClient::IsLoopStopped() const
{
    XmppCtx* ctx = m_impl->ctx;
    if (!ctx)
        return true;
    int state = XmppCtx_GetLoopState(ctx);
    return state == XMPP_LOOP_IDLE || state == XMPP_LOOP_STOPPED;
}

bool IMClient::IsAutoReconnect() const
{
    return m_impl->autoReconnect;
}

void IMClient::SendPresence(bool active)
{
    XmppCtx* ctx = m_impl->ctx;
    if (!ctx)
        return;
    XmppStanza* presence = XmppStanza_New(ctx);
    XmppStanza_SetName(presence, "presence");
    XmppStanza_SetId(presence, OHelper::NewGuidString().c_str());
    XmppStanza_SetType(presence, "available");
    XmppStanza_SetAttribute(presence, "show", active ? "active" : "away");
    SendAndRelease(*m_impl, presence);
}
