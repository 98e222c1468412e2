#include "common/util/OHelperTime.h"
#include "core/base/LogWriter.h"
#include "core/base/ModuleDBFatalError.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMClient_p.h"
#include "core/im/IMDomain.h"
#include "core/im/IMSysRecords.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppConn_p.h"
#include "core/xmpp/XmppStanza.h"

#include <chrono>
#include <cstring>
#include <set>

namespace {

const char kTimeoutText[] = "Wait for server response timeout.";
const char kReplacedText[] = "Request replaced by another with the same id.";
const char kNotConnectedText[] = "Not connected to server.";
const char kBadReplyText[] = "Invalid reply from server.";
const char kSessionEndedText[] = "Session ended before the server answered.";
// How long a stanza that awaits no reply may wait for the login.
constexpr int kUnawaitedWaitMs = 15000;

void fail(IMData& data, const char* text)
{
    data.errorCode = -1;
    data.errorText = text;
}

// Each registered handler once, whatever the number of its categories.
void forEachHandler(IMClient::Impl& impl, void (IMDataHandler::*call)())
{
    std::set<IMDataHandler*> handlers;
    for (const auto* table : {&impl.primary, &impl.second}) {
        for (const auto& [category, handler] : *table) {
            if (handler && handlers.insert(handler).second)
                (handler->*call)();
        }
    }
}

} // namespace

void SendAndRelease(IMClient::Impl& impl, XmppStanza* stanza)
{
    if (!stanza)
        return;
    // Pings, pangs, acknowledgements and presence belong to a logged-in stream only.
    ConnRef conn(impl.AcquireConn());
    {
        std::lock_guard<std::mutex> lock(impl.outboxMutex);
        if (conn && impl.loggedIn)
            XmppConn_Send(conn.get(), stanza);
    }
    XmppStanza_Release(stanza);
}

void IMClient::Send(IMDataHandler* handler, IMData* data, int timeoutMs)
{
    std::unique_ptr<IMData> record(data);
    if (!record || !handler)
        return;
    // After the shutdown no dispatch runs any more: nothing can come back.
    if (m_impl->exit)
        return;
    ConnRef conn(m_impl->AcquireConn());
    if (!conn || !AcceptsRequests()) {
        // Handed back at once so that nothing waits for a reply that cannot come.
        fail(*record, kNotConnectedText);
        PushRequestResult(record.release());
        return;
    }
    std::unique_ptr<CppStanza> stanza = record->BuildStanza();
    if (!stanza) {
        fail(*record, kNotConnectedText);
        PushRequestResult(record.release());
        return;
    }
    const std::string id = record->id;
    const int64_t deadline = OHelper::GetTickMs() + (timeoutMs >= 1 ? timeoutMs : kUnawaitedWaitMs);
    Impl::Waiting waiting;
    waiting.id = id;
    waiting.deadline = deadline;
    if (timeoutMs >= 1) {
        waiting.answerWaitMs = timeoutMs;
        // The receiver and the store keep one message per id: a message is safe to write again.
        const char* name = stanza->GetName();
        waiting.resend = name && std::strcmp(name, "message") == 0;
    }
    waiting.stanza = std::move(stanza);
    if (timeoutMs >= 1) {
        std::lock_guard<std::mutex> lock(m_impl->pendingMutex);
        PendingRequest& slot = m_impl->pending[id];
        if (slot.data) {
            fail(*slot.data, kReplacedText);
            PushRequestResult(slot.data.release());
        }
        slot.handler = handler;
        slot.deadline = deadline;
        slot.data = std::move(record);
    }
    m_impl->SendWhenLoggedIn(conn.get(), std::move(waiting));
}

void IMClient::RegisterHandler(int category, IMDataHandler* handler)
{
    m_impl->primary[category] = handler;
}

void IMClient::RegisterSecondHandler(int category, IMDataHandler* handler)
{
    m_impl->second[category] = handler;
}

bool IMClient::TakePendingRequest(const std::string& id, PendingRequest& out)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->pendingMutex);
        auto it = m_impl->pending.find(id);
        if (it == m_impl->pending.end())
            return false;
        out = std::move(it->second);
        m_impl->pending.erase(it);
    }
    // Answered: not written again after a lost connection.
    m_impl->ForgetStanza(id);
    return true;
}

void IMClient::ExpireRequests()
{
    // 64-bit ticks: no wrap to mistake for a passed deadline.
    const int64_t now = OHelper::GetTickMs();
    m_impl->ExpireOutbox(now);
    std::lock_guard<std::mutex> lock(m_impl->pendingMutex);
    for (auto it = m_impl->pending.begin(); it != m_impl->pending.end();) {
        if (it->second.deadline > now) {
            ++it;
            continue;
        }
        fail(*it->second.data, kTimeoutText);
        PushRequestResult(it->second.data.release());
        it = m_impl->pending.erase(it);
    }
}

void IMClient::FailPendingRequests()
{
    m_impl->CloseOutbox(true);
    std::lock_guard<std::mutex> lock(m_impl->pendingMutex);
    for (auto& entry : m_impl->pending) {
        fail(*entry.second.data, kSessionEndedText);
        PushRequestResult(entry.second.data.release());
    }
    m_impl->pending.clear();
}

bool IMClient::IsConnected() const
{
    return m_impl->loggedIn;
}

bool IMClient::AcceptsRequests() const
{
    // Logged in, signing in, or lost with the reconnection still on.
    return !m_impl->exit && (m_impl->loggedIn || m_impl->loopRunning || m_impl->autoReconnect);
}

void IMClient::PushRecvData(IMData* data)
{
    Enqueue(data, data && data->category == IMDATA_SYS);
}

void IMClient::PushRequestResult(IMData* data)
{
    Enqueue(data, true);
}

void IMClient::Enqueue(IMData* data, bool keep)
{
    if (!data)
        return;
    {
        std::lock_guard<std::mutex> lock(m_impl->queueMutex);
        m_impl->queue.push_back(Impl::Queued{std::unique_ptr<IMData>(data), keep, m_impl->session.load()});
    }
    std::lock_guard<std::mutex> lock(m_impl->dispatchMutex);
    m_impl->dispatchCond.notify_one();
}

IMData* IMClient::PopRecvData(uint64_t* session)
{
    std::lock_guard<std::mutex> lock(m_impl->queueMutex);
    if (m_impl->queue.empty())
        return nullptr;
    if (session)
        *session = m_impl->queue.front().session;
    IMData* data = m_impl->queue.front().data.release();
    m_impl->queue.pop_front();
    if (m_impl->queue.empty())
        LogWriter::WriteInfor("im recv data list empty.");
    return data;
}

void IMClient::ClearRecvData()
{
    std::lock_guard<std::mutex> lock(m_impl->queueMutex);
    if (m_impl->queue.empty())
        return;
    // Received pushes go; the reports of the connection state and the results
    // of sent requests stay, so that no sender waits for an answer forever and
    // a later disconnect does not swallow the report of why the session ended.
    auto& queue = m_impl->queue;
    for (auto it = queue.begin(); it != queue.end();)
        it = it->keep ? it + 1 : queue.erase(it);
    LogWriter::WriteInfor("im recv data list reset.");
}

void IMClient::DispatchLoop()
{
    bool inRun = false;
    while (!m_impl->exit) {
        uint64_t session = 0;
        if (std::unique_ptr<IMData> data{PopRecvData(&session)}) {
            // A stopped session's report of its connection or login, handled
            // after a new session started, would be taken for the new one's.
            if (data->category == IMDATA_SYS && session != m_impl->session.load()) {
                LogWriter::WriteInfor("Report of an earlier IM session dropped, type: " +
                                      std::to_string(data->subType));
                continue;
            }
            if (!inRun)
                forEachHandler(*m_impl, &IMDataHandler::BeginDataRun);
            inRun = true;
            HandleIMData(data.get());
            SendMessageAck(data.get());
            continue;
        }
        if (inRun) {
            // The queue is empty: what the run gathered is finished before any wait.
            inRun = false;
            forEachHandler(*m_impl, &IMDataHandler::EndDataRun);
            continue;
        }
        std::unique_lock<std::mutex> lock(m_impl->dispatchMutex);
        auto wait = std::chrono::milliseconds(m_impl->Settings().dispatchWaitMs);
        m_impl->dispatchCond.wait_for(lock, wait, [this] {
            std::lock_guard<std::mutex> queue(m_impl->queueMutex);
            return m_impl->exit || !m_impl->queue.empty();
        });
    }
    if (inRun)
        forEachHandler(*m_impl, &IMDataHandler::EndDataRun);
    // The results handed back by the shutdown (requests that ended failed) still
    // reach their handlers, so that no sent message is left sending; the session's
    // own reports of its connection no longer matter.
    while (std::unique_ptr<IMData> data{PopRecvData()}) {
        if (data->category != IMDATA_SYS)
            HandleIMData(data.get());
    }
}

bool IMClient::HandleIMData(IMData* data)
{
    if (!data)
        return false;
    for (auto* table : {&m_impl->primary, &m_impl->second}) {
        auto it = table->find(data->category);
        if (it == table->end() || !it->second)
            continue;
        LogWriter::WriteInfor("HandleIMData type: " + std::to_string(data->category) + ", " +
                              std::to_string(data->subType));
        try {
            it->second->HandleIMData(data);
        } catch (const ModuleDBFatalError& error) {
            // The damaged store has been set aside and restored; the next record uses it.
            // Not acknowledged, a message stays with the server for the next offline list.
            data->ask = false;
            LogWriter::WriteError("HandleIMData type: " + std::to_string(data->category) + ", " +
                                  std::to_string(data->subType) + " dropped, store failed: " + error.what());
        }
    }
    return true;
}

void IMClient::SendMessageAck(IMData* data)
{
    XmppCtx* ctx = m_impl->ctx;
    if (!data || !ctx || data->name != "message" || !data->ask || data->id.empty())
        return;
    XmppStanza* ack = XmppStanza_New(ctx);
    XmppStanza_SetName(ack, "message");
    XmppStanza_SetId(ack, data->id.c_str());
    XmppStanza_SetAttribute(ack, "to", IMDomain::Store().c_str());
    XmppStanza_SetType(ack, "ack");
    XmppStanza_SetAttribute(ack, "ask", "false");
    SendAndRelease(*m_impl, ack);
}

int IMClient::on_iq(XmppStanza* stanza)
{
    ConnRef conn(m_impl->AcquireConn());
    if (!conn || XmppConn_GetState(conn.get()) == 0)
        return 1;
    CppStanza iq(m_impl->ctx, stanza);
    const char* id = iq.GetId();
    if (!id) {
        if (iq.GetChild("ping"))
            SendPang();
        return 1;
    }
    if (std::strcmp(id, conn.get()->authId) == 0) {
        if (iq.IsError()) {
            auto auth = std::make_unique<IMAuthData>();
            if (auth->ParseStanza(&iq)) {
                m_impl->reconnectPaused = true;
                PushRecvData(auth.release());
            }
        }
        LogWriter::WriteInfor("Auth result query.");
        return 1;
    }
    PendingRequest request;
    if (!TakePendingRequest(id, request)) {
        LogWriter::WriteError(std::string("No query request matched, id: ") + id);
        return 1;
    }
    if (!request.data->ParseStanza(&iq)) {
        LogWriter::WriteError("Parse failed, stanza: \n" + iq.ToText());
        // The requester still learns that its request is over.
        fail(*request.data, kBadReplyText);
    }
    PushRequestResult(request.data.release());
    return 1;
}
