#pragma once

#include "testing/net/TestCa.h"
#include "testing/xmpp/FakeXmppServer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

// The IM service on top of the scripted XMPP server: STARTTLS with the given
// certificate, the AUTH-IQ login at "sso.<domain>", acknowledgements of the
// client's messages, and replies to private "action" requests from scripts.
class FakeImServer {
public:
    struct Options {
        std::string domain;                       // the service domain
        std::shared_ptr<TestCa::ServerCert> cert; // none: no STARTTLS offered
        uint64_t loginDate = 1700000000000ULL;    // "action/date" of the login reply
        // Relays messages between logged-in users; keeps those for a user who is away
        // and hands them over as the user's offline list (unless a script answers it).
        bool route = false;
    };
    // Builds the reply to a request; empty: no reply.
    using Script = std::function<std::string(const XmlElement& request)>;

    explicit FakeImServer(Options options);
    ~FakeImServer();
    FakeImServer(const FakeImServer&) = delete;
    FakeImServer& operator=(const FakeImServer&) = delete;

    int port() const;
    // Replaces the login reply (default: a result carrying the login date).
    void onLogin(Script script);
    // Replies to iq and message requests whose action has this class and method.
    void onAction(const std::string& cls, const std::string& method, Script script);
    // Acknowledges every message of the client other than its own acks (on by default).
    void setAckMessages(bool ack);
    void setAnswerPings(bool answer);

    // An iq reply of the given type to a request, with its id and addresses.
    std::string replyTo(const XmlElement& request, const std::string& type, const std::string& inner) const;
    // An error reply with a "code" and "description".
    std::string errorTo(const XmlElement& request, int code, const std::string& description) const;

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
    FakeXmppServer& xmpp();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
