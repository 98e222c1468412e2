#pragma once

#include "testing/im/OfflineStore.h"
#include "testing/net/TestCa.h"
#include "testing/xmpp/FakeXmppServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

class ConnectionGate;

// The IM service on top of the scripted XMPP server: STARTTLS with the given
// certificate, the AUTH-IQ login at "sso.<domain>", acknowledgements of the
// messages of signed-in connections, and replies to private "action" requests
// from scripts. Routed messages are kept before they are acknowledged and until
// their receiver's client acknowledges them (see OfflineStore).
// Scripts and hooks run on the connection's thread without the server's lock,
// so they may call back into it.
class FakeImServer {
public:
    struct Options {
        std::string domain;                       // the service domain
        std::shared_ptr<TestCa::ServerCert> cert; // none: no STARTTLS offered
        uint64_t loginDate = 1700000000000ULL;    // "action/date" of the login reply
        // Relays messages between logged-in users; keeps those for a user who is away
        // and hands them over as the user's offline list (unless a script answers it).
        bool route = false;
        // When false, received elements are not kept (for a long-running server).
        bool record = true;
        // The loopback port to listen on; 0: one the system chooses. Throws when taken.
        int port = 0;
        // When set, the messages kept for users live in this folder across restarts.
        std::string stateDir;
        // When set, connections are served once it opens (LoopbackAcceptor).
        const ConnectionGate* gate = nullptr;
    };
    // Builds the reply to a request; empty: no reply.
    using Script = std::function<std::string(const XmlElement& request)>;
    // Whether a login request may sign in; a refused one is answered with error 401.
    using LoginCheck = std::function<bool(const XmlElement& request)>;
    using SignInHook = std::function<void(const std::string& user)>;
    enum class FanOut {
        None,    // the address is no group: relay to the user it names, if any
        Deliver, // hand the copy to the users filled in
        Refuse,  // answer the sender with error 403 instead of an acknowledgement
    };
    // For a routed message: decides whether its address stands for several users (a room,
    // a group), fills them in and may rewrite the copy they get, whose "from" is already
    // the sender's full address.
    using Group = std::function<FanOut(XmlElement& copy, std::vector<std::string>& users)>;

    explicit FakeImServer(Options options);
    ~FakeImServer();
    FakeImServer(const FakeImServer&) = delete;
    FakeImServer& operator=(const FakeImServer&) = delete;

    int port() const;
    // The date that later default login replies carry (the client stores it
    // as the account's last login).
    void setLoginDate(uint64_t date);
    // Replaces the login reply (default: a result carrying the login date);
    // null restores the default.
    void onLogin(Script script);
    void setLoginCheck(LoginCheck check);
    // Runs after a routed login was answered, for pushes that follow it.
    void onSignIn(SignInHook hook);
    void setGroups(Group groups);
    // Replies to iq and message requests whose action has this class and method.
    void onAction(const std::string& cls, const std::string& method, Script script);
    // Acknowledges every message of the client other than its own acks (on by default).
    void setAckMessages(bool ack);
    void setAnswerPings(bool answer);

    // An iq reply of the given type to a request, with its id and addresses.
    std::string replyTo(const XmlElement& request, const std::string& type, const std::string& inner) const;
    // An error reply with a "code" and "description".
    std::string errorTo(const XmlElement& request, int code, const std::string& description) const;
    // The user (login's user name) signed in on the connection whose element is being
    // answered on this thread; empty elsewhere or before the login.
    std::string requester() const;
    // Hands a message to a user's connection, or, when he is away, keeps it for his
    // offline list; a chat kind is kept until his client acknowledges it. False when
    // it was neither sent nor kept.
    bool deliver(const std::string& user, const XmlElement& message);
    // Keeps a long history for a user who is away, handed over in batches:
    // the newest with his offline list, older ones as his client asks for them.
    void keepSeries(const std::string& user, OfflineSeries series);

    void inject(const std::string& xml);
    void endStream(const std::string& streamError = std::string());
    void closeSocket();
    std::vector<XmlElement> received() const;
    // Received elements with that name whose action has this class, or all of them when cls is empty.
    std::vector<XmlElement> receivedNamed(const std::string& name,
                                          const std::string& cls = std::string()) const;
    int connections() const;
    // Whether the user (the login's user name) has a connection open.
    bool online(const std::string& user) const;
    // Messages kept for the user: waiting for his list, and handed over without his
    // client's acknowledgement yet.
    size_t waiting(const std::string& user) const;
    size_t unacknowledged(const std::string& user) const;
    FakeXmppServer& xmpp();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
