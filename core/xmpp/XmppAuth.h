#pragma once

// Stream negotiation and login: features, STARTTLS, the AUTH-IQ login, SASL
// with bind and session, the legacy login, stream errors.

#include "core/xmpp/XmppTypes.h"

// The one domain of the IM service; the AUTH-IQ goes to "sso." and this.
#define XMPP_SERVICE_DOMAIN "im.orvan.net"

// Default open handler of every connection.
ORVANCORE_API void XmppAuth_OnStreamOpen(XmppConn* conn);
ORVANCORE_API void XmppAuth_OnSaslStreamOpen(XmppConn* conn);
// Picks and starts the next login step from what the server offered.
ORVANCORE_API void XmppAuth_HandleFeatures(XmppConn* conn);
// Builds and sends the AUTH-IQ login; 0, or -1 without memory.
ORVANCORE_API int SendCustomAuthIq(XmppConn* conn);

ORVANCORE_API int XmppAuth_HandleStreamError(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_HandleStreamFeatures(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_FeaturesTimeout(XmppConn* conn, int key, void* userdata);
ORVANCORE_API int XmppAuth_HandleProceedTls(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_HandleLegacyResult(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_LegacyTimeout(XmppConn* conn, int key, void* userdata);
ORVANCORE_API int XmppAuth_HandleSaslResult(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_HandleDigestChallenge(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_HandleDigestRspauth(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_DoBind(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_FeaturesAfterSaslTimeout(XmppConn* conn, int key, void* userdata);
ORVANCORE_API int XmppAuth_HandleBindResult(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_BindTimeout(XmppConn* conn, int key, void* userdata);
ORVANCORE_API int XmppAuth_HandleSessionResult(XmppConn* conn, XmppStanza* stanza, void* userdata);
ORVANCORE_API int XmppAuth_SessionTimeout(XmppConn* conn, int key, void* userdata);
