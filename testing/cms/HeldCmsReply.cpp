/*
 * Blocks a fake server's connection thread in its beforeAnswer hook until a test calls release.
 * The test and the hook share State under its mutex and meet on its condition variable. The server
 * has a single hook, so one holder at a time can work on it.
 */
#include "testing/cms/HeldCmsReply.h"

#include "testing/TestTime.h"
#include "testing/cms/FakeCmsServer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ovtest {

struct HeldCmsReply::State {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    int arrived = 0;
    int answered = 0;
};

HeldCmsReply::HeldCmsReply(FakeCmsServer& server, int type, int subtype)
    : m_server(server), m_state(std::make_shared<State>())
{
    // The hook owns a share of the state, so a thread still waiting keeps it alive after the
    // holder is gone.
    m_server.beforeAnswer([state = m_state, type, subtype](const Json::Value& body) {
        if (!body.isObject() || body["type"].asInt() != type || body["subtype"].asInt() != subtype)
            return;
        std::unique_lock<std::mutex> lock(state->mutex);
        ++state->arrived;
        // The open flag stays set, so requests that come after release pass at once.
        state->released.wait_for(lock, ovtest::scaled(std::chrono::seconds(10)), [&] { return state->open; });
        // Also counted when the wait timed out, and before the server picks the reply.
        ++state->answered;
    });
}

HeldCmsReply::~HeldCmsReply()
{
    release();
    m_server.beforeAnswer(nullptr);
}

void HeldCmsReply::release()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->open = true;
    m_state->released.notify_all();
}

bool HeldCmsReply::arrived() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->arrived > 0;
}

bool HeldCmsReply::answered() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->answered > 0;
}

} // namespace ovtest
