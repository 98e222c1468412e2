// The session's outbox: what is sent while the session is not logged in waits
// here until the login succeeds, so that nothing but the handshake is written
// into a stream that is still being opened or secured. A message written and
// not acknowledged when its connection died may never have been read: it waits
// here again and goes out once more, under its id, at the next login.
#include "common/util/OHelperTime.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient_p.h"
#include "core/xmpp/XmppConn.h"

#include <algorithm>

namespace {

void eraseId(std::deque<IMClient::Impl::Waiting>& stanzas, const std::string& id)
{
    stanzas.erase(std::remove_if(stanzas.begin(), stanzas.end(),
                                 [&](const IMClient::Impl::Waiting& w) { return w.id == id; }),
                  stanzas.end());
}

void eraseExpired(std::deque<IMClient::Impl::Waiting>& stanzas, int64_t now)
{
    stanzas.erase(std::remove_if(stanzas.begin(), stanzas.end(),
                                 [now](const IMClient::Impl::Waiting& w) { return w.deadline <= now; }),
                  stanzas.end());
}

} // namespace

void IMClient::Impl::SendWhenLoggedIn(XmppConn* target, Waiting waiting)
{
    std::lock_guard<std::mutex> lock(outboxMutex);
    // A request replaced by one with its id has been answered already: it does not go out.
    if (!waiting.id.empty()) {
        eraseId(outbox, waiting.id);
        eraseId(unanswered, waiting.id);
    }
    if (!loggedIn) {
        outbox.push_back(std::move(waiting));
        return;
    }
    XmppConn_Send(target, waiting.stanza->Node());
    if (waiting.resend)
        unanswered.push_back(std::move(waiting));
}

void IMClient::Impl::OpenOutbox(XmppConn* target)
{
    std::deque<Waiting> waiting;
    std::lock_guard<std::mutex> lock(outboxMutex);
    loggedIn = true;
    waiting.swap(outbox);
    const int64_t now = OHelper::GetTickMs();
    for (Waiting& w : waiting) {
        // A stanza whose request has timed out was reported failed: it stays unsent.
        if (w.deadline <= now)
            continue;
        if (w.answerWaitMs > 0) {
            // Answered or ended meanwhile: not sent again. Otherwise the wait for
            // the answer starts now, when it goes out.
            const int64_t deadline = now + w.answerWaitMs;
            {
                std::lock_guard<std::mutex> pendingLock(pendingMutex);
                auto it = pending.find(w.id);
                if (it == pending.end())
                    continue;
                it->second.deadline = deadline;
            }
            w.deadline = deadline;
        }
        XmppConn_Send(target, w.stanza->Node());
        if (w.resend)
            unanswered.push_back(std::move(w));
    }
}

void IMClient::Impl::CloseOutbox(bool drop)
{
    std::deque<Waiting> dropped;
    std::lock_guard<std::mutex> lock(outboxMutex);
    loggedIn = false;
    // Written before what waits: they go out first again.
    outbox.insert(outbox.begin(), std::make_move_iterator(unanswered.begin()),
                  std::make_move_iterator(unanswered.end()));
    unanswered.clear();
    if (drop)
        dropped.swap(outbox);
}

void IMClient::Impl::ExpireOutbox(int64_t now)
{
    std::lock_guard<std::mutex> lock(outboxMutex);
    eraseExpired(outbox, now);
    eraseExpired(unanswered, now);
}

void IMClient::Impl::ForgetStanza(const std::string& id)
{
    std::lock_guard<std::mutex> lock(outboxMutex);
    eraseId(outbox, id);
    eraseId(unanswered, id);
}
