#pragma once

#include "testing/net/TestCa.h"
#include "testing/xmpp/XmlElement.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

class ConnectionGate;

// A scriptable XMPP server on 127.0.0.1 (port chosen by the system) that
// parses with raw Expat. It answers every stream header with its own header
// and the features of the stream's stage, runs STARTTLS itself when given a
// certificate, and answers other elements by rules; tests can inject stanzas
// and end the stream with an error at any time.
class FakeXmppServer {
public:
    struct Options {
        // Inner XML of <stream:features/> on the first stream, after STARTTLS
        // (default: the first without its starttls element) and after a SASL
        // success (default: a bind feature).
        std::string features;
        std::string featuresAfterTls;
        std::string featuresAfterSasl = "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>";
        bool sendFeatures = true;
        // When false, the stream after a SASL success gets no features.
        bool sendFeaturesAfterSasl = true;
        // Name of the root element the server opens its stream with.
        std::string rootName = "stream:stream";
        // When set, STARTTLS is answered with proceed and a handshake.
        std::shared_ptr<TestCa::ServerCert> cert;
        // Answers STARTTLS with proceed and then never handshakes.
        bool stallTls = false;
        // Closes its own stream when the client closes its stream.
        bool answerStreamEnd = true;
        // When false, elements are answered but not kept (for a long-running server).
        bool record = true;
        // The loopback port to listen on; 0: one the system chooses. Throws when taken.
        int port = 0;
        // When set, connections are served once it opens (LoopbackAcceptor).
        const ConnectionGate* gate = nullptr;
    };

    // What to do for a matching element: send the replies, then restart the
    // stream (after a SASL success) or end it (with a stream error when given).
    struct Action {
        std::vector<std::string> replies;
        bool restartStream = false;
        bool endStream = false;
        std::string streamError; // inner XML of <stream:error/>
    };
    using Matcher = std::function<bool(const XmlElement&)>;
    using Responder = std::function<Action(const XmlElement&)>;

    explicit FakeXmppServer(Options options);
    ~FakeXmppServer();
    FakeXmppServer(const FakeXmppServer&) = delete;
    FakeXmppServer& operator=(const FakeXmppServer&) = delete;

    int port() const;
    // Rules are tried in the order added; the first match answers.
    void on(Matcher match, Responder respond);
    static Matcher named(const std::string& name);
    static Action reply(const std::string& xml);

    // To the latest connection; raw bytes go past TLS straight to the socket.
    void inject(const std::string& xml);
    void injectRaw(const std::string& bytes);
    void endStream(const std::string& streamError = std::string());
    // Every open connection ends its stream cleanly ("</stream:stream>") and
    // closes, as a server going down does, and connections accepted later are
    // closed at once; returns once they are closed. stop() follows.
    void endStreams();
    void closeSocket();
    // The connection whose element a rule is answering on this thread (0 elsewhere), and
    // injection to it later; false when that connection has ended.
    static int currentConnection();
    bool injectTo(int connection, const std::string& xml);
    bool isOpen(int connection) const;

    // Runs on the connection's thread when a stream header arrives, before it is
    // answered, with the stage: "plain", "tls" or "sasl".
    void onStreamHeader(std::function<void(const std::string& stage)> hook);

    std::vector<XmlElement> received() const;
    // Every byte read from the clients before their TLS handshakes, as it came.
    std::string plainReceived() const;
    // Waits until at least count elements were received; false when the time ran out.
    bool waitForReceived(size_t count, int timeoutMs) const;
    // Attributes of every stream header received, in order.
    std::vector<std::map<std::string, std::string>> headers() const;
    int connections() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
