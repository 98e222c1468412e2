#pragma once

#include "core/im/IMClient.h"
#include "core/im/IMClientSettings.h"
#include "core/im/IMData.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CppStanza;
struct XmppConn;

// A reference on the session's connection. Whoever drops the last one only
// retires the connection; it is freed when no event loop runs (at the next
// start or at the end), because freeing changes the context's connection list
// that a running loop walks.
using ConnRef = std::shared_ptr<XmppConn>;

// Lock order of the session. A thread holding one of these takes only locks
// further down the list, never one above it:
//
//   1. The library's connection mutex (XmppConn::mutex, recursive). The loop
//      thread holds it while it fires stanza and timed handlers, so whatever
//      those reach runs under it: loopMutex (on_authenticated) and the rest.
//   2. loopMutex. Start and Reconnect also call into the library under it,
//      against the order, but only while no event loop runs (loopBusy false):
//      then no thread holds that connection's mutex and waits for loopMutex.
//   3. disconnectLock (process-wide, recursive): nothing inside but the loop state.
//   3a. outboxMutex. Sending under it takes only the library's queue lock;
//       renewing a request's deadline under it takes pendingMutex.
//   4. pendingMutex. Posting a result under it takes queueMutex, then
//      dispatchMutex, one after the other.
//   5. dispatchMutex. The dispatch thread's wait checks the queue under it.
//   6. queueMutex.
//   7. connMutex. Dropping a replaced connection's reference under it takes
//      retiredMutex.
//   8. retiredMutex, configMutex, threadMutex, keepAliveMutex: nothing is
//      taken under them.
//
// Handlers (HandleIMData) run with none of these held, and no library call is
// made under pendingMutex, dispatchMutex or queueMutex.
struct IMClient::Impl {
    std::thread dispatchThread;
    std::thread keepAliveThread;
    std::mutex threadMutex; // the loop thread object
    std::thread loopThread;

    std::mutex configMutex; // host, port, JID, resource, settings
    std::string host;
    int port = 0;
    std::string jid;
    std::string resource;
    IMClientSettings settings;

    std::atomic<bool> exit{false};
    // A loop is claimed when its thread is started and released when it ends;
    // starts and reconnects wait for a free loop.
    std::mutex loopMutex;
    std::condition_variable loopFree;
    bool loopBusy = false;
    // Set by a stop for good, cleared by the next start (loop mutex): a login
    // result handled meanwhile does not turn reconnection back on.
    bool stoppedForGood = false;

    std::atomic<XmppCtx*> ctx{nullptr};
    std::mutex connMutex;
    ConnRef conn;
    std::mutex retiredMutex;
    std::vector<XmppConn*> retired;

    std::map<int, IMDataHandler*> primary;
    std::map<int, IMDataHandler*> second;

    std::mutex pendingMutex;
    std::map<std::string, PendingRequest> pending;

    std::condition_variable dispatchCond;
    std::mutex dispatchMutex;
    // A queued record; kept ones survive a disconnect (system records and the
    // results of the session's own requests, which their senders wait for).
    struct Queued {
        std::unique_ptr<IMData> data;
        bool keep = false;
        uint64_t session = 0;
    };
    // Counts the sessions started; a system record carries the one it came from,
    // and one left by an earlier session is not handed to a newer one.
    std::atomic<uint64_t> session{0};
    std::mutex queueMutex;
    std::deque<Queued> queue;

    // Stanzas handed over before the session is logged in wait here, in order,
    // until the login succeeds; nothing but the handshake goes out before that.
    struct Waiting {
        std::string id;
        std::unique_ptr<CppStanza> stanza;
        int64_t deadline = 0; // tick clock, ms; not sent any more from then on
        // The wait for the answer of a request (0: none awaited); it starts again
        // each time the stanza goes out.
        int answerWaitMs = 0;
        // A message that awaits its acknowledgement: kept once written until the
        // answer comes, and written again when the connection died before that.
        bool resend = false;
    };
    std::mutex outboxMutex;
    std::atomic<bool> loggedIn{false}; // changed under outboxMutex
    std::deque<Waiting> outbox;
    // Messages written on the current connection and not answered yet, in the
    // order they went out (outboxMutex).
    std::deque<Waiting> unanswered;

    std::atomic<int64_t> lastReceipt{0}; // tick clock, ms
    std::atomic<int> missedPings{0};
    std::atomic<bool> autoReconnect{false};
    // How far the connection being opened got: until it reaches the server its
    // failure is a connection failure, reported once.
    enum class Transport { Opening, Open, FailureReported };
    std::atomic<Transport> transport{Transport::Opening};
    std::atomic<bool> loopRunning{false};
    // The server ended the stream while no stop was under way (loop thread).
    std::atomic<bool> endedByServer{false};
    int tickCounter = 0; // keep-alive thread only
    // Reconnection attempts since the session was last logged in, and the tick
    // before which the next one waits; reset by a login.
    std::atomic<int> reconnectAttempts{0};
    std::atomic<int64_t> nextReconnectAt{0};
    std::atomic<bool> reconnectPaused{false};
    // A passport given while the session was away, for its next reconnection (loopMutex).
    std::string renewedPass;
    // Wakes the keep-alive thread from its tick: at exit and at a settings change.
    std::mutex keepAliveMutex;
    std::condition_variable keepAliveWake;
    bool settingsChanged = false;

    // A new reference on the connection; none before the first start.
    ConnRef AcquireConn();
    ConnRef Adopt(XmppConn* conn);
    // Frees the retired connections; only while no event loop runs.
    void ReleaseRetired();
    IMClientSettings Settings();
    std::string Jid();
    // Waits one tick; false when woken early by a settings change or the exit.
    bool WaitTick(int tickMs);
    void WakeKeepAlive(bool settingsChange);

    // Sends now when logged in on conn, else keeps the stanza until then.
    void SendWhenLoggedIn(XmppConn* conn, Waiting waiting);
    // The login succeeded on conn (loop thread): what waits goes out, in order.
    void OpenOutbox(XmppConn* conn);
    // The stream is going or gone: stanzas wait again, the unanswered messages
    // first; all are dropped too when told.
    void CloseOutbox(bool drop);
    // Drops the waiting stanzas whose time has run out.
    void ExpireOutbox(int64_t now);
    // The request with that id is over: its stanza is not written again.
    void ForgetStanza(const std::string& id);
};

// Sends a stanza and releases it; nothing without a connected connection.
void SendAndRelease(IMClient::Impl& impl, XmppStanza* stanza);
