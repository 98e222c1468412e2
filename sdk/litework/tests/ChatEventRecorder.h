#pragma once

// Header-only: it implements an SDK interface for the litework tests.

#include "sdk/litework/chat/ichat_server_message.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/ilw_event_handler.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovtest {

using ov::litework::IChatServerMessage;
using ov::litework::IChatTunnel;

struct ChatEvent {
    int code = 0;
    int64_t workid = 0;
    int kind = 0;
    std::string tunnelId;
    IChatTunnel* tunnel = nullptr;
    IChatServerMessage* message = nullptr;
    std::string text;
    std::thread::id thread;
};

// The code of a tunnel that is up.
constexpr int kUpCode = 15000;

// Records chat events and counts responses; keeps a reference on each tunnel
// it is handed with 15000, as the work-item core does.
class ChatEventRecorder : public ov::litework::ILWEventHandler {
public:
    // Called on the event's thread after the event is recorded; set before
    // the tunnel is opened.
    std::function<void(const ChatEvent&)> onEvent;

    void on_response(ov::litework::ILWRequest*, ov::litework::ILWResponse*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_responses;
        m_changed.notify_all();
    }
    void on_chat_event(int code, int64_t workid, int kind, const char* tunnel_id, IChatTunnel* tunnel,
                       IChatServerMessage* message) override
    {
        ChatEvent event{code, workid, kind, tunnel_id ? tunnel_id : "", tunnel, message,
                        message ? message->text() : "", std::this_thread::get_id()};
        // The hook is copied under the lock: once a waiter has seen the event,
        // nothing here touches the recorder again (it may be gone).
        std::function<void(const ChatEvent&)> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (code == kUpCode)
                m_kept = tunnel;
            m_events.push_back(event);
            hook = onEvent;
            m_changed.notify_all();
        }
        if (hook)
            hook(event);
    }

    std::vector<ChatEvent> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::vector<int> codes() const
    {
        std::vector<int> list;
        for (const ChatEvent& e : events())
            list.push_back(e.code);
        return list;
    }
    size_t count(int code) const
    {
        size_t n = 0;
        for (int c : codes())
            n += c == code;
        return n;
    }
    bool waitFor(int code, size_t n = 1, int timeoutMs = 10000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)), [&] {
            size_t seen = 0;
            for (const ChatEvent& e : m_events)
                seen += e.code == code;
            return seen >= n;
        });
    }
    size_t responses() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_responses;
    }
    IChatTunnel* tunnel() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_kept.get();
    }
    void dropTunnel()
    {
        kqwf::SharedPtr<IChatTunnel> last;
        std::lock_guard<std::mutex> lock(m_mutex);
        last = m_kept;
        m_kept = kqwf::SharedPtr<IChatTunnel>();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<ChatEvent> m_events;
    kqwf::SharedPtr<IChatTunnel> m_kept;
    size_t m_responses = 0;
};


} // namespace ovtest
