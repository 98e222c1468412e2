#pragma once

#include "core/base/CoreExport.h"
#include "core/cms/CMSData.h"
#include "core/im/IMDataHandler.h"
#include "core/xmpp/XmppTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CppStanza;
class IMData;
struct IMClientSettings;

// The one IM session of the process: logs in with the account's passport,
// sends requests with time-outs, keeps the connection alive and hands every
// reply, time-out and pushed stanza to the handlers of its data category.
class ORVANCORE_API IMClient final {
public:
    // A sent request waiting for its reply.
    struct PendingRequest {
        IMDataHandler* handler = nullptr;
        std::unique_ptr<IMData> data;
        int64_t deadline = 0; // on the monotonic tick clock, ms
    };

    static IMClient* Instance();
    // Frees the session after Shutdown and Join; no call may follow.
    static void Delete();
    static XmppCtx* GetXmppContext();
    static std::unique_ptr<CppStanza> NewIqStanza();
    static std::unique_ptr<CppStanza> NewMessageStanza();

    void SetServer(const std::string& host, int port);
    void SetSettings(const IMClientSettings& settings);
    // Opens a new session; false at once while one runs (logged in, or
    // connecting), and when a stopped one's loop does not end in time.
    bool Start(const CMSData::passport_t& passport);
    void Stop(bool keepReconnect);
    void WaitLoopThread();
    void Shutdown();
    void Join();
    bool IsLoopStopped() const;
    // Whether the session is logged in: a request handed to Send goes out now.
    bool IsConnected() const;
    // Whether a request handed to Send goes out now or once the session has
    // logged in (again) within its time-out; false when the session is stopped.
    bool AcceptsRequests() const;
    bool IsAutoReconnect() const;
    void SendPresence(bool active);
    void Disconnect();
    void Reconnect();
    // A login refused by the server pauses the reconnection until it is dealt
    // with: Renew gives the passport the next attempt logs in with, Resume lets
    // the attempts go on with the one they have.
    void Renew(const CMSData::passport_t& passport);
    void ResumeReconnection();
    // The user wants the session back: a lost session tries again at the next
    // check instead of after the back-off it had reached.
    void ReconnectSoon();

    // Takes the record; it comes back to the handlers of its category.
    void Send(IMDataHandler* handler, IMData* data, int timeoutMs);
    void RegisterHandler(int category, IMDataHandler* handler);
    void RegisterSecondHandler(int category, IMDataHandler* handler);
    bool HandleIMData(IMData* data);
    void ExpireRequests();
    void SendMessageAck(IMData* data);
    void ClearRecvData();
    bool TakePendingRequest(const std::string& id, PendingRequest& out);
    // Takes the record.
    void PushRecvData(IMData* data);
    void SendPing();
    void SendPang();

    void ParseMessage(CppStanza* stanza);
    void MatchQueryResult(CppStanza* stanza);
    void HandleErrorResult(CppStanza* stanza);

    // Connection events of the library (loop thread).
    static void OnConnEvent(XmppConn* conn, XmppConnEvent event, int result, XmppStreamError* detail,
                            void* userdata);
    // Callbacks of the connection and of the stanza handlers (loop thread).
    virtual void on_connected();
    virtual void on_authenticated(int result, const char* text, int code, XmppStanza* stanza);
    virtual void on_disconnected(int code, const char* text);
    virtual void on_sent(size_t length, const char* text, int sequence);
    virtual void on_recv(size_t length, const char* text);
    virtual void on_parsed();
    virtual int on_stream_end(XmppStanza* stanza);
    virtual int on_version(XmppStanza* stanza);
    virtual int on_message(XmppStanza* stanza);
    virtual int on_presence(XmppStanza* stanza);
    virtual int on_iq(XmppStanza* stanza);
    virtual int on_stream_error(XmppStanza* stanza);

    struct Impl;

private:
    IMClient();
    ~IMClient();
    IMClient(const IMClient&) = delete;
    IMClient& operator=(const IMClient&) = delete;

    void StartLoopThread();
    void XmppLoop();
    void DispatchLoop();
    void KeepAliveLoop();
    // Reconnects when the back-off since the last attempt has passed.
    void ReconnectWithBackOff(const IMClientSettings& settings);
    // The next queued record and the session it was queued in.
    IMData* PopRecvData(uint64_t* session = nullptr);
    void Enqueue(IMData* data, bool keep);
    // Posts the result of a sent request (reply, acknowledgement, failure).
    void PushRequestResult(IMData* data);
    // Hands every pending request back failed: nothing can answer it any more.
    void FailPendingRequests();

    const std::unique_ptr<Impl> m_impl;
};
