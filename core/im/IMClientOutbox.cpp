// The session's outbox: what is sent while the session is not logged in waits
// here until the login succeeds, so that nothing but the handshake is written
// into a stream that is still being opened or secured.
#include "common/util/OHelperTime.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient_p.h"
#include "core/xmpp/XmppConn.h"

#include <algorithm>

void IMClient::Impl::SendWhenLoggedIn(XmppConn* target, std::unique_ptr<CppStanza> stanza,
                                      const std::string& id, int64_t deadline)
{
    std::lock_guard<std::mutex> lock(outboxMutex);
    if (loggedIn) {
        XmppConn_Send(target, stanza->Node());
        return;
    }
    // A request replaced by one with its id has been answered already: it does not go out.
    if (!id.empty()) {
        outbox.erase(
            std::remove_if(outbox.begin(), outbox.end(), [&](const Waiting& w) { return w.id == id; }),
            outbox.end());
    }
    outbox.push_back(Waiting{id, std::move(stanza), deadline});
}

void IMClient::Impl::OpenOutbox(XmppConn* target)
{
    std::deque<Waiting> waiting;
    std::lock_guard<std::mutex> lock(outboxMutex);
    loggedIn = true;
    waiting.swap(outbox);
    // A stanza whose request has timed out was reported failed: it stays unsent.
    const int64_t now = OHelper::GetTickMs();
    for (const Waiting& w : waiting) {
        if (w.deadline > now)
            XmppConn_Send(target, w.stanza->Node());
    }
}

void IMClient::Impl::CloseOutbox(bool drop)
{
    std::deque<Waiting> dropped;
    std::lock_guard<std::mutex> lock(outboxMutex);
    loggedIn = false;
    if (drop)
        dropped.swap(outbox);
}

void IMClient::Impl::ExpireOutbox(int64_t now)
{
    std::lock_guard<std::mutex> lock(outboxMutex);
    outbox.erase(
        std::remove_if(outbox.begin(), outbox.end(), [now](const Waiting& w) { return w.deadline <= now; }),
        outbox.end());
}
