#pragma once

#include "testing/TestTime.h"
#include "testing/net/FakeHttpMessage.h"

#include <json/value.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// Status 200 with this JSON body.
HttpReply jsonReply(const std::string& json);
// The body as a JSON document; null when it is no JSON.
Json::Value parseJsonBody(const std::string& body);
// The envelope's "action" text; "" when the envelope is no object or has none.
std::string envelopeAction(const Json::Value& envelope);

// The scripted answers of a fake server whose requests name an "action".
// Every request is recorded; a responder wins over a scripted reply, and an
// action with neither gets the server's fallback.
template <class Request> class ActionScript {
public:
    // Runs on the connection's thread before the answer goes out.
    using Hook = std::function<void(const Request&)>;
    // Builds the JSON answer (status 200), on the connection's thread.
    using Responder = std::function<std::string(const Request&)>;

    void setReply(const std::string& action, HttpReply reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[action] = std::move(reply);
    }
    void setHook(const std::string& action, Hook hook)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hooks[action] = std::move(hook);
    }
    void setResponder(const std::string& action, Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responders[action] = std::move(responder);
    }

    // Records the request, runs its hook and builds its answer.
    HttpReply answer(const std::string& action, const Request& request, HttpReply fallback)
    {
        Hook hook;
        Responder responder;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            const auto scripted = m_replies.find(action);
            if (scripted != m_replies.end())
                fallback = scripted->second;
            const auto hooked = m_hooks.find(action);
            if (hooked != m_hooks.end())
                hook = hooked->second;
            const auto built = m_responders.find(action);
            if (built != m_responders.end())
                responder = built->second;
        }
        m_arrived.notify_all();
        if (hook)
            hook(request);
        return responder ? jsonReply(responder(request)) : fallback;
    }

    // Every request received, in arrival order.
    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    bool waitForRequests(size_t n, int timeoutMs) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(timeoutMs)),
                                  [&] { return m_requests.size() >= n; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::map<std::string, HttpReply> m_replies;
    std::map<std::string, Hook> m_hooks;
    std::map<std::string, Responder> m_responders;
    std::vector<Request> m_requests;
};

} // namespace ovtest
