/*
 * Turns the XMPP library's connection events and stanza callbacks into session state and queued
 * records. OnConnEvent gets the client back from userdata and passes each event it knows to an on_
 * method. On the way up, an optional proxy handshake precedes on_connected, then on_authenticated
 * settles the login, and the session's stanza handlers are added only if it succeeded. Login
 * results and lost connections are queued through PushRecvData instead of being handled here. The
 * transport state and the endedByServer flag link the callbacks: they decide which one reports a
 * failure and whether a clean close counts as a loss.
 */
#include "common/util/OHelperTime.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/base/SecretMask.h"
#include "core/im/CppStanza.h"
#include "core/im/IMClient.h"
#include "core/im/IMClient_p.h"
#include "core/im/IMSysRecords.h"
#include "core/im/StanzaText.h"
#include "core/xmpp/XmppConn.h"
#include "core/xmpp/XmppCtx.h"
#include "core/xmpp/XmppHandler.h"
#include "core/xmpp/XmppSocks.h"

namespace {

const char kServerEndedText[] = "Server close the stream.";

// The log line of a sent or received text. One pass each, whatever the text
// holds: a received text is the peer's to choose.
std::string maskStanzaText(XmppCtx* ctx, const char* text)
{
    // The masked copy belongs to the context and must outlive the MaskSecrets call; a null result
    // is logged as empty text.
    char* masked = XmppConn_MaskLogText(ctx, text);
    std::string out = MaskSecrets(masked ? masked : "");
    XmppCtx_Free(ctx, masked);
    return out;
}

IMClient* session(void* userdata)
{
    return static_cast<IMClient*>(userdata);
}

// Registered for "stream:error" as soon as the connection opens, so an error sent before login
// already ends the stream; streamErrorHandler joins it only after login.
int streamEndHandler(XmppConn*, XmppStanza* stanza, void* userdata)
{
    return session(userdata)->on_stream_end(stanza);
}

int versionHandler(XmppConn*, XmppStanza* stanza, void* userdata)
{
    return session(userdata)->on_version(stanza);
}

int presenceHandler(XmppConn*, XmppStanza* stanza, void* userdata)
{
    return session(userdata)->on_presence(stanza);
}

int messageHandler(XmppConn*, XmppStanza* stanza, void* userdata)
{
    return session(userdata)->on_message(stanza);
}

int iqHandler(XmppConn*, XmppStanza* stanza, void* userdata)
{
    return session(userdata)->on_iq(stanza);
}

int streamErrorHandler(XmppConn*, XmppStanza* stanza, void* userdata)
{
    return session(userdata)->on_stream_error(stanza);
}

void handleDisconnect(XmppConn* conn, int result, const XmppStreamError* detail, IMClient* client)
{
    LogWriter::WriteInfoV("events == XMPP_CONN_DISCONNECT");
    for (XmppStanzaHandler handler : {versionHandler, presenceHandler, messageHandler, iqHandler})
        XmppHandler_Delete(conn, handler);
    // The code in the detail wins over the event's result. Without a detail, as after a failed
    // proxy handshake, the result stands and the text is null.
    client->on_disconnected(detail ? detail->code : result, detail ? detail->text : nullptr);
}

void addSessionHandlers(XmppConn* conn, IMClient* client)
{
    XmppHandler_AddUser(conn, versionHandler, "jabber:iq:version", "iq", nullptr, client);
    XmppHandler_AddUser(conn, presenceHandler, nullptr, "presence", nullptr, client);
    XmppHandler_AddUser(conn, messageHandler, nullptr, "message", nullptr, client);
    XmppHandler_AddUser(conn, iqHandler, nullptr, "iq", nullptr, client);
    XmppHandler_AddUser(conn, streamErrorHandler, nullptr, "stream:error", nullptr, client);
}

} // namespace

void IMClient::OnConnEvent(XmppConn* conn, XmppConnEvent event, int result, XmppStreamError* detail,
                           void* userdata)
{
    IMClient* client = session(userdata);
    switch (event) {
    case XMPP_CONN_CONNECTED: {
        CurlProxySettings proxy = CurlHttpClient::GetProxy();
        if (proxy.enabled) {
            std::string host;
            int port = 0;
            {
                // Host and port are copied under the lock, so that configMutex is not held during
                // the handshake, which may take up to connectTimeoutMs.
                std::lock_guard<std::mutex> lock(client->m_impl->configMutex);
                host = client->m_impl->host;
                port = client->m_impl->port;
            }
            int limit = client->m_impl->Settings().connectTimeoutMs;
            // The socket leads to the proxy here; the handshake names the configured server as the
            // target. A result other than 1 returns before on_connected, so the transport is never
            // marked Open for this attempt.
            if (XmppSocks_Handshake(5, XmppConn_GetSocket(conn), host.c_str(),
                                    static_cast<unsigned short>(port), proxy.user.c_str(),
                                    proxy.password.c_str(), limit) != 1) {
                handleDisconnect(conn, 0, nullptr, client);
                return;
            }
        }
        XmppHandler_AddUser(conn, streamEndHandler, nullptr, "stream:error", nullptr, client);
        LogWriter::WriteInfoV("events == XMPP_CONN_CONNECTED ");
        client->on_connected();
        break;
    }
    case XMPP_CONN_AUTHENTICATED:
        client->on_authenticated(result, detail ? detail->text : nullptr, detail ? detail->code : 0,
                                 detail ? detail->stanza : nullptr);
        LogWriter::WriteInfoV("events == XMPP_CONN_AUTHENTICATED error=%d", result);
        // Stanza handlers run on this same loop thread, so a reply to anything on_authenticated
        // has just written is not handled before these are in place.
        if (result == 0)
            addSessionHandlers(conn, client);
        break;
    case XMPP_CONN_DISCONNECT:
        handleDisconnect(conn, result, detail, client);
        break;
    case XMPP_CONN_STREAM_END:
        LogWriter::WriteInfoV("events == XMPP_CONN_STREAM_END");
        client->on_stream_end(nullptr);
        break;
    case XMPP_CONN_RECV:
        LogWriter::WriteInfoV("events == XMPP_CONN_RECV");
        client->on_recv(detail ? detail->length : 0, detail ? detail->text : nullptr);
        break;
    case XMPP_CONN_SENT:
        LogWriter::WriteInfoV("events == XMPP_CONN_SENT");
        client->on_sent(detail ? detail->length : 0, detail ? detail->text : nullptr,
                        detail ? detail->sequence : 0);
        break;
    case XMPP_CONN_PARSED:
        LogWriter::WriteInfoV("events == XMPP_CONN_PARSED");
        client->on_parsed();
        break;
    default:
        break;
    }
}

void IMClient::on_connected()
{
    // on_authenticated reads this to tell a login that went unanswered from a server that was
    // never reached.
    m_impl->transport = Impl::Transport::Open;
    // A flag left from the previous connection would turn the next clean close, code 0, into a
    // reported loss.
    m_impl->endedByServer = false;
    // A new connection is not judged silent for time before it existed.
    m_impl->lastReceipt = OHelper::GetTickMs();
    m_impl->missedPings = 0;
    LogWriter::WriteInfor("on_connected");
}

void IMClient::on_authenticated(int result, const char* text, int code, XmppStanza* stanza)
{
    LogWriter::WriteInfor("on_authenticated\t err:" + std::to_string(result) + (text ? text : ""));
    // Set before the result is posted, so that its handler sees the session as
    // it is; a session stopped for good meanwhile stays stopped.
    if (result == 0) {
        // One lock covers the check and the assignment, so a stop that takes loopMutex cannot fall
        // between them and have its decision overwritten.
        std::lock_guard<std::mutex> lock(m_impl->loopMutex);
        if (!m_impl->stoppedForGood)
            m_impl->autoReconnect = true;
        m_impl->reconnectAttempts = 0;
        m_impl->nextReconnectAt = 0;
    }
    // Logged in before anyone learns of it: what waited goes out first, in order.
    if (result == 0 && m_impl->autoReconnect) {
        // Without a connection the outbox stays closed and the waiting stanzas are not written.
        if (ConnRef conn = m_impl->AcquireConn())
            m_impl->OpenOutbox(conn.get());
    }
    if (stanza) {
        auto auth = std::make_unique<IMAuthData>();
        CppStanza reply(m_impl->ctx, stanza);
        if (auth->ParseStanza(&reply)) {
            // Refused: no further attempt until the user manager has dealt with it.
            if (auth->errorCode != 0)
                m_impl->reconnectPaused = true;
            // Queued only after the pause is set: a handler may answer with Renew or
            // ResumeReconnection at once, and a pause set later would undo that.
            PushRecvData(auth.release());
        }
    } else if (result == -1 && m_impl->transport.load() != Impl::Transport::Open) {
        // The server was never reached: a connection failure, not an unanswered login.
        if (m_impl->transport.exchange(Impl::Transport::FailureReported) != Impl::Transport::FailureReported)
            PushRecvData(new IMConnectData(-1, text ? text : "", false));
    } else if (result == -1) {
        // The connection was open but the login brought no stanza. Unlike a refusal, this does not
        // set reconnectPaused, so further attempts are not held back here.
        auto auth = std::make_unique<IMAuthData>();
        auth->errorCode = -1;
        auth->errorText = text ? text : "";
        auth->timedOut = code == XMPP_SE_AUTH_TIMEOUT;
        PushRecvData(auth.release());
    }
}

// Posts at most one connection record. If the server was never reached, on_authenticated has
// already posted -1 and set FailureReported, so a following code such as -1 adds nothing. A close
// with code 0 that the server did not start is only logged.
void IMClient::on_disconnected(int code, const char* text)
{
    Disconnect();
    // The server ended the stream cleanly without being asked: the session
    // ended all the same, and the layers above learn it as they do of a
    // closed connection (and reconnect as after one).
    if (m_impl->endedByServer.exchange(false) && code == 0) {
        // The exchange stands first in the condition, so the flag is spent even when the code is
        // not 0; such a code keeps its own value and text.
        code = XMPP_SE_HOST_GONE;
        text = kServerEndedText;
    }
    // A connection that never opened was reported when its login was settled.
    if (code != 0 && m_impl->transport.load() != Impl::Transport::FailureReported)
        PushRecvData(new IMConnectData(code, text ? text : "", false));
    LogWriter::WriteInfor("on_disconnected\t" + std::to_string(code));
}

void IMClient::on_sent(size_t, const char* text, int)
{
    if (text && LogWriter::WritesInfo())
        LogWriter::WriteInfor("on_sent\n" + maskStanzaText(m_impl->ctx, text));
}

void IMClient::on_recv(size_t, const char* text)
{
    if (text && LogWriter::WritesInfo())
        LogWriter::WriteInfor("on_recv\n" + maskStanzaText(m_impl->ctx, text));
    // Any received data proves the connection alive, not just ping replies, and it counts even
    // when logging is off or the text is null.
    m_impl->lastReceipt = OHelper::GetTickMs();
    m_impl->missedPings = 0;
}

void IMClient::on_parsed() {}

int IMClient::on_stream_end(XmppStanza*)
{
    LogWriter::WriteInfor(kServerEndedText);
    // Nobody asked for it: no stop has taken the loop down before.
    if (m_impl->loopRunning)
        m_impl->endedByServer = true;
    // The flag has to be set before this, because on_disconnected consumes it once the connection
    // closes.
    Disconnect();
    return 0;
}

int IMClient::on_version(XmppStanza*)
{
    return 1;
}

int IMClient::on_presence(XmppStanza*)
{
    return 1;
}

// Only codes 402 and 421 end the session for good. A missing code or another value, say 500,
// returns without touching the reconnection.
int IMClient::on_stream_error(XmppStanza* stanza)
{
    CppStanza wrapped(m_impl->ctx, stanza);
    auto error = wrapped.GetChild("error");
    const char* code = error ? error->GetAttribute("code") : nullptr;
    if (!code)
        return 1;
    int value = Str2Int(code);
    if (value != 402 && value != 421)
        return 1;
    LogWriter::WriteInfor("Password changed or connect conflict, reset auto reconnect.");
    // Cleared before disconnecting, so that the lost connection is not taken for one to restore.
    // AcceptsRequests also turns false once the login and the loop are gone, and Send then fails
    // new requests at once.
    m_impl->autoReconnect = false;
    Disconnect();
    PushRecvData(new IMConnectData(value, error->AttributeText("description"), false));
    return 1;
}
