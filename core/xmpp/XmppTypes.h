#pragma once

// Opaque records, callback types and constants shared by the XMPP library.

#include "core/base/CoreExport.h"

#include <cstddef>
#include <cstdint>

struct XmppCtx;
struct XmppConn;
struct XmppStanza;
struct XmppHash;
struct XmppHashIter;
struct XmppParser;
struct XmppTls;

// Memory functions of a context; none given means the process heap.
struct XmppMemory {
    void* (*alloc)(size_t size, void* userdata);
    void (*free)(void* p, void* userdata);
    void* (*realloc)(void* p, size_t size, void* userdata);
    void* userdata;
};

enum XmppLogLevel { XMPP_LEVEL_DEBUG = 0, XMPP_LEVEL_INFO = 1, XMPP_LEVEL_WARN = 2, XMPP_LEVEL_ERROR = 3 };

typedef void (*XmppLogHandler)(void* userdata, int level, const char* area, const char* msg);

struct XmppLogger {
    XmppLogHandler handler;
    void* userdata;
};

// Loop state of a context.
enum XmppLoopState { XMPP_LOOP_IDLE = 0, XMPP_LOOP_RUNNING = 1, XMPP_LOOP_QUIT = 2, XMPP_LOOP_STOPPED = 3 };

// Detail record of errors and events.
struct XmppStreamError {
    int code;
    char* text;
    XmppStanza* stanza;
    size_t length;
    int sequence;
};

// Detail codes of XmppStreamError.
enum XmppErrorCode {
    XMPP_SE_OK = 0,
    XMPP_SE_BAD_FORMAT = 1,
    XMPP_SE_BAD_NS_PREFIX = 2,
    XMPP_SE_CONFLICT = 3,
    XMPP_SE_CONN_TIMEOUT = 4,
    XMPP_SE_TLS_ERROR = 5,
    XMPP_SE_HOST_GONE = 6,
    XMPP_SE_HOST_UNKNOWN = 7,
    XMPP_SE_HOST_UNREACHABLE = 8,
    XMPP_SE_NET_UNREACHABLE = 9,
    XMPP_SE_IMPROPER_ADDR = 10,
    XMPP_SE_INTERNAL_SERVER_ERROR = 11,
    XMPP_SE_INVALID_FROM = 12,
    XMPP_SE_INVALID_ID = 13,
    XMPP_SE_INVALID_NS = 14,
    XMPP_SE_INVALID_XML = 15,
    XMPP_SE_NOT_AUTHORIZED = 16,
    XMPP_SE_AUTH_TIMEOUT = 17,
    XMPP_SE_POLICY_VIOLATION = 18,
    XMPP_SE_REMOTE_CONN_FAILED = 19,
    XMPP_SE_RESOURCE_CONSTRAINT = 20,
    XMPP_SE_RESTRICTED_XML = 21,
    XMPP_SE_SEE_OTHER_HOST = 22,
    XMPP_SE_SYSTEM_SHUTDOWN = 23,
    XMPP_SE_UNDEFINED_CONDITION = 24,
    XMPP_SE_UNSUPPORTED_ENCODING = 25,
    XMPP_SE_UNSUPPORTED_STANZA_TYPE = 26,
    XMPP_SE_UNSUPPORTED_VERSION = 27,
    XMPP_SE_XML_NOT_WELL_FORMED = 28,
    XMPP_SE_BIND_OK = 29,
    XMPP_SE_SESSION_FAILED = 30,
    XMPP_SE_SESSION_MALFORMED = 31
};

// Events of the connection handler.
enum XmppConnEvent {
    XMPP_CONN_CONNECTED = 0,
    XMPP_CONN_AUTHENTICATED = 1,
    XMPP_CONN_DISCONNECT = 2,
    XMPP_CONN_STREAM_END = 3,
    XMPP_CONN_RECV = 4,
    XMPP_CONN_SENT = 5,
    XMPP_CONN_PARSED = 7,
    XMPP_CONN_SESSION = 9
};

typedef void (*XmppConnHandler)(XmppConn* conn, XmppConnEvent event, int result, XmppStreamError* detail,
                                void* userdata);

// Handlers return 0 to be removed, any other value to stay.
typedef int (*XmppTimedHandler)(XmppConn* conn, int key, void* userdata);
typedef int (*XmppStanzaHandler)(XmppConn* conn, XmppStanza* stanza, void* userdata);

// Called when the server's stream header arrives.
typedef void (*XmppOpenHandler)(XmppConn* conn);
