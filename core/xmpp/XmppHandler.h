#pragma once

// Timed, id and stanza handler tables of a connection.

#include "core/xmpp/XmppTypes.h"

ORVANCORE_API void XmppHandler_AddTimed(XmppConn* conn, XmppTimedHandler handler, int period, void* userdata);
// Entries with a non-zero key run only while the connection is authenticated.
ORVANCORE_API void XmppHandler_AddTimedUser(XmppConn* conn, XmppTimedHandler handler, int period, int key,
                                            void* userdata);
ORVANCORE_API void XmppHandler_DeleteTimed(XmppConn* conn, XmppTimedHandler handler, int key);
ORVANCORE_API void XmppHandler_DeleteAllTimed(XmppConn* conn);
// True while the entry (handler, key) is registered and not yet removed.
ORVANCORE_API bool XmppHandler_HasTimed(XmppConn* conn, XmppTimedHandler handler, int key);
ORVANCORE_API void XmppHandler_ResetTimed(XmppConn* conn, bool userOnly);

ORVANCORE_API void XmppHandler_AddId(XmppConn* conn, XmppStanzaHandler handler, const char* id,
                                     void* userdata);
ORVANCORE_API void XmppHandler_AddIdUser(XmppConn* conn, XmppStanzaHandler handler, const char* id,
                                         void* userdata);
ORVANCORE_API void XmppHandler_DeleteId(XmppConn* conn, XmppStanzaHandler handler, const char* id);
ORVANCORE_API void XmppHandler_DeleteAllId(XmppConn* conn);

ORVANCORE_API void XmppHandler_Add(XmppConn* conn, XmppStanzaHandler handler, const char* ns,
                                   const char* name, const char* type, void* userdata);
ORVANCORE_API void XmppHandler_AddUser(XmppConn* conn, XmppStanzaHandler handler, const char* ns,
                                       const char* name, const char* type, void* userdata);
ORVANCORE_API void XmppHandler_Delete(XmppConn* conn, XmppStanzaHandler handler);
ORVANCORE_API void XmppHandler_DeleteAll(XmppConn* conn);

// Runs the id and stanza handlers for one received stanza.
ORVANCORE_API void XmppHandler_FireStanza(XmppConn* conn, XmppStanza* stanza);
// Runs due timed handlers of every connected connection; milliseconds until
// the next one is due, or the largest value when none is pending.
ORVANCORE_API uint64_t XmppHandler_FireTimed(XmppCtx* ctx);
