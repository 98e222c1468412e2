#pragma once

// Helpers shared by the login steps.

#include "core/xmpp/XmppTypes.h"

#define XMPP_NS_TLS "urn:ietf:params:xml:ns:xmpp-tls"
#define XMPP_NS_SASL "urn:ietf:params:xml:ns:xmpp-sasl"
#define XMPP_NS_BIND "urn:ietf:params:xml:ns:xmpp-bind"
#define XMPP_NS_SESSION "urn:ietf:params:xml:ns:xmpp-session"
#define XMPP_NS_STREAMS "urn:ietf:params:xml:ns:xmpp-streams"
#define XMPP_NS_IQ_AUTH_FEATURE "http://jabber.org/features/iq-auth"
#define XMPP_NS_IQ_AUTH "jabber:iq:auth"

// A tag with an optional namespace and optional text child; none without memory.
XmppStanza* XmppAuth_MakeElement(XmppCtx* ctx, const char* name, const char* ns, const char* text);
// Appends a child (or a text child) and drops the creator's reference; false without memory.
bool XmppAuth_AddChild(XmppStanza* parent, XmppStanza* child);
bool XmppAuth_AddTextChild(XmppCtx* ctx, XmppStanza* parent, const char* name, const char* text);
// Sends and releases the stanza; a none stanza means out of memory: disconnects.
void XmppAuth_SendOrFail(XmppConn* conn, XmppStanza* stanza);
// Logs, records the reason and ends the connection gracefully.
void XmppAuth_Fail(XmppConn* conn, int code, const char* text);
// True when names and texts match (none is not a match).
bool XmppAuth_Is(const char* a, const char* b);
// Starts the SASL mechanisms (XmppAuthSasl.cpp); true when one was started.
bool XmppAuth_StartSasl(XmppConn* conn);
