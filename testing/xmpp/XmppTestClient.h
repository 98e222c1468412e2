#pragma once

// A connection on its own context that records every event, driven by the
// test thread through the event loop. Shared by the connection, loop and
// login tests of the XMPP library and the IM layer's tests against prosody.

#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppEvent.h"
#include "core/xmpp/XmppStanza.h"
#include "core/xmpp/XmppTime.h"
#include "testing/TestTime.h"
#include "testing/asyncnet/Polling.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <time.h>
#include <utility>
#include <vector>

namespace xmpptest {

// The library's clock, moved on by the test while it lives: a test makes a
// time-out long and jumps over it once the client waits for what never comes,
// so that nothing that must come first races with it.
class ShiftedClock {
public:
    ShiftedClock()
    {
        s_offset = 0;
        XmppTime_SetClock(&ShiftedClock::now);
    }
    ~ShiftedClock()
    {
        XmppTime_SetClock(nullptr);
        s_offset = 0;
    }
    ShiftedClock(const ShiftedClock&) = delete;
    ShiftedClock& operator=(const ShiftedClock&) = delete;
    void jump(uint64_t ms) { s_offset += ms; }

private:
    static uint64_t now()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000) +
               s_offset;
    }
    static inline std::atomic<uint64_t> s_offset{0};
};

struct Event {
    int event;
    int result;
    bool hasDetail;
    int code;
    std::string text;
    std::string stanza; // serialised detail stanza, if any
    int sequence;
};

inline std::string toText(XmppStanza* s)
{
    if (!s)
        return std::string();
    char* text = nullptr;
    size_t len = 0;
    XmppStanza_ToText(s, &text, &len);
    std::string out = text ? std::string(text, len) : std::string();
    XmppCtx_Free(XmppStanza_GetContext(s), text);
    return out;
}

class Client {
public:
    // Called for each event after it is recorded (on the loop thread).
    std::function<void(XmppConn*, const Event&)> onEvent;
    std::vector<Event> events;
    std::vector<std::string> logLines;

    explicit Client(XmppCtx* shared = nullptr)
    {
        XmppLogger logger{&Client::log, this};
        m_ownCtx = shared == nullptr;
        ctx = shared ? shared : XmppCtx_New(nullptr, &logger);
        conn = XmppConn_New(ctx);
    }
    ~Client()
    {
        if (XmppConn_GetState(conn) != 0)
            XmppConn_Close(conn);
        XmppConn_Reset(conn);
        XmppConn_Release(conn);
        if (m_ownCtx)
            XmppCtx_Destroy(ctx);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int connect(const char* host, unsigned short port)
    {
        return XmppConn_Connect(conn, host, port, &Client::handler, this);
    }
    // Runs loop passes until the predicate holds or the time is up.
    bool runUntil(const std::function<bool()>& done, int ms = 10000)
    {
        auto end = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::milliseconds(ms));
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (XmppRunOnce(ctx, 20) < 0 && !done())
                return false;
        }
        return true;
    }
    bool runUntilEvent(int event, int ms = 10000)
    {
        return runUntil([&] { return has(event); }, ms);
    }
    bool has(int event) const { return find(event) != nullptr; }
    const Event* find(int event) const
    {
        for (const Event& e : events)
            if (e.event == event)
                return &e;
        return nullptr;
    }
    std::vector<int> eventKinds() const
    {
        std::vector<int> kinds;
        for (const Event& e : events)
            kinds.push_back(e.event);
        return kinds;
    }
    std::string sentText() const
    {
        std::string all;
        for (const Event& e : events)
            if (e.event == XMPP_CONN_SENT)
                all += e.text;
        return all;
    }

    XmppCtx* ctx = nullptr;
    XmppConn* conn = nullptr;

private:
    static void handler(XmppConn* conn, XmppConnEvent event, int result, XmppStreamError* detail,
                        void* userdata)
    {
        auto* self = static_cast<Client*>(userdata);
        Event e{event,
                result,
                detail != nullptr,
                detail ? detail->code : 0,
                detail && detail->text ? std::string(detail->text) : std::string(),
                detail ? toText(detail->stanza) : std::string(),
                detail ? detail->sequence : 0};
        self->events.push_back(e);
        if (self->onEvent)
            self->onEvent(conn, e);
    }
    static void log(void* userdata, int level, const char* area, const char* msg)
    {
        // The loop thread and a stopping thread may log at once.
        auto* self = static_cast<Client*>(userdata);
        std::lock_guard<std::mutex> lock(self->m_logMutex);
        self->logLines.push_back(std::to_string(level) + " " + area + " " + msg);
    }
    bool m_ownCtx = true;
    std::mutex m_logMutex;
};

// Queues presences whose ids run from short to longer than one write, behind
// a send buffer made small, so that the loop's writes join texts and cut
// them. Their ids, in the order queued.
inline std::vector<std::string> QueueVariedPresences(Client& client, int count)
{
    const int small = 4096;
    ::setsockopt(XmppConn_GetSocket(client.conn), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back(std::to_string(i) + std::string(i % 7 == 3 ? 20000 : 37 * i, 'x'));
        XmppConn_SendRaw(client.conn, "<presence id='%s'/>", ids.back().c_str());
    }
    return ids;
}

// The texts reported sent after the stream header, in order, with their numbers.
inline std::vector<std::pair<int, std::string>> SentAfterHeader(const Client& client)
{
    std::vector<std::pair<int, std::string>> sent;
    for (const Event& e : client.events)
        if (e.event == XMPP_CONN_SENT && e.text.rfind("<stream:stream", 0) != 0)
            sent.emplace_back(e.sequence, e.text);
    return sent;
}

// Once the server has closed the connection, makes its host reset it (a byte
// sent to a closed socket) and has the client write once more: that write
// fails while what the server sent before its close is still unread. The
// disconnect event of the pass, or none.
inline const Event* WriteAfterServerClose(Client& client)
{
    const int fd = XmppConn_GetSocket(client.conn);
    const auto shows = [fd](short events) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & events) == events;
    };
    if (!ovtest::waitUntil([&] { return shows(POLLRDHUP); }, 10000))
        return nullptr;
    // A server that closed with the client's bytes unread has reset it already.
    if (!shows(POLLERR) && (::send(fd, "x", 1, MSG_NOSIGNAL) != 1 ||
                            !ovtest::waitUntil([&] { return shows(POLLERR); }, 10000)))
        return nullptr;
    XmppConn_SendRaw(client.conn, "<presence/>");
    XmppRunOnce(client.ctx, 10);
    return client.find(XMPP_CONN_DISCONNECT);
}

} // namespace xmpptest
