#pragma once

// Internal layout of a connection, shared by the library's own files.

#include "core/xmpp/XmppTypes.h"

#include <atomic>
#include <mutex>

struct XmppSendItem {
    char* data;
    size_t len;
    size_t written;
    int seq;
    XmppSendItem* next;
};

struct XmppTimedEntry {
    int key;
    XmppTimedHandler handler;
    void* userdata;
    bool enabled;
    bool removed;
    XmppTimedEntry* next;
    uint64_t period;
    uint64_t lastRun;
};

struct XmppIdEntry {
    int user;
    XmppStanzaHandler handler;
    void* userdata;
    bool enabled;
    bool removed;
    XmppIdEntry* next;
    char* id;
};

struct XmppStanzaEntry {
    int user;
    XmppStanzaHandler handler;
    void* userdata;
    bool enabled;
    bool removed;
    XmppStanzaEntry* next;
    char* ns;
    char* name;
    char* type;
};

// Offered authentication methods.
enum { XMPP_AUTH_PLAIN = 1, XMPP_AUTH_DIGEST_MD5 = 2, XMPP_AUTH_ANONYMOUS = 4, XMPP_AUTH_IQ = 8 };

struct XmppConn {
    // References may be taken and given back on any thread.
    std::atomic<int> ref{1};
    XmppCtx* ctx = nullptr;
    int type = 0;
    // Read by senders on other threads.
    std::atomic<int> state{0};
    uint64_t connectStart = 0;
    int error = 0;
    char* errorText = nullptr;
    XmppStreamError* streamError = nullptr;
    int sock = -1;
    XmppTls* tls = nullptr;
    int tlsSupport = 0;
    int tlsDisabled = 0;
    int tlsFailed = 0;
    int saslSupport = 0;
    int secured = 0;
    int bindRequired = 0;
    int sessionRequired = 0;
    char* lang = nullptr;
    char* domain = nullptr;
    char* jid = nullptr;
    char* pass = nullptr;
    char* boundJid = nullptr;
    char* streamId = nullptr;
    int authTimeout = 15000;
    char* resource = nullptr;
    char authId[33] = {0};
    char* connectHost = nullptr;
    unsigned short connectPort = 0;
    char* appVersion = nullptr;
    char* connectVersion = nullptr;
    std::recursive_mutex mutex;
    // The send queue's own lock: senders take it alone, so that a text is
    // queued while the loop thread writes (under mutex) what came before.
    std::mutex queueMutex;
    int sendQueueLen = 0;
    int sendQueueSeq = 0;
    XmppSendItem* sendQueueHead = nullptr;
    XmppSendItem* sendQueueTail = nullptr;
    int resetParser = 0;
    XmppParser* parser = nullptr;
    int connectTimeout = 15000;
    XmppOpenHandler openHandler = nullptr;
    int authenticated = 0;
    XmppConnHandler handler = nullptr;
    void* userdata = nullptr;
    XmppTimedEntry* timedHandlers = nullptr;
    XmppHash* idHandlers = nullptr;
    XmppStanzaEntry* handlers = nullptr;

    // Safety settings: TLS checks, plain-text login, time limits of steps.
    int tlsVerify = 1;
    char* tlsCaFile = nullptr;
    char* tlsServerName = nullptr;
    int allowPlain = 0;
    int stepTimeout = 15000;
    int tlsHandshakeTimeout = 5000;
    // A login result is owed to the owner until one is raised.
    int loginPending = 0;
    // DIGEST-MD5: the server proof expected in the rspauth challenge.
    char* digestRspauth = nullptr;

    // Handler walks in progress: removals are deferred until they end.
    const char* firingId = nullptr;
    int firingStanzas = 0;
    int firingTimed = 0;
};

// Library-internal steps of a connection (XmppConnStream.cpp).
void XmppConn_OnStreamStart(const char* name, const char** attrs, void* userdata);
void XmppConn_OnStreamEnd(const char* name, void* userdata);
void XmppConn_OnStanza(XmppStanza* stanza, void* userdata);
// Raises an event; a login result (authenticated or session) settles the owed one.
void XmppConn_Raise(XmppConn* conn, XmppConnEvent event, int result, XmppStreamError* detail);
// Writes the queue as far as the socket takes it (event loop, state 2);
// false after a write error, which is stored as the error number.
bool XmppConn_SendQueued(XmppConn* conn);
// Frees every queued text (caller holds the connection's lock).
void XmppConn_DropQueue(XmppConn* conn);
// True while a disconnect of the open stream waits for the server's close or
// for its close timer.
bool XmppConn_ClosePending(XmppConn* conn);
// The read step: reads, raises the receive event and feeds the parser.
void XmppConn_OnReadError(XmppConn* conn);
// The log line of a sent text, with passwords, digests and SASL data masked.
char* XmppConn_MaskSecrets(const XmppConn* conn, const char* text);
void XmppConn_FreeStreamError(XmppCtx* ctx, XmppStreamError* err);
