#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

// A SOCKS4/4a and SOCKS5 proxy on 127.0.0.1 (port chosen by the system).
// It records the exact bytes of every negotiation and, once granted, relays
// the connection to the requested target.
class FakeSocksServer {
public:
    enum class Reply {
        Grant,  // connect to the target and relay
        Refuse, // answer the request with a failure code
        Silent, // read the first bytes and never answer
    };

    struct Options {
        // When set, SOCKS5 clients must offer and pass user/password.
        std::string user;
        std::string password;
        Reply reply = Reply::Grant;
        // Address type of the bound address in a SOCKS5 reply: 1, 3 or 4.
        int replyAddressType = 1;
        // When set, granted connections go here instead of the requested
        // target (a server that only the proxy can reach).
        std::string relayHost = {};
        int relayPort = 0;
    };

    struct Session {
        int version = 0;      // 4 or 5
        std::string greeting; // SOCKS5 method offer
        std::string auth;     // SOCKS5 user/password sub-negotiation
        std::string request;  // the CONNECT request, whole
        std::string host;     // requested target: dotted address or name
        int port = 0;
        bool granted = false;
    };

    FakeSocksServer();
    explicit FakeSocksServer(Options options);
    ~FakeSocksServer();

    int port() const;
    // Negotiations recorded so far (each recorded before its reply is sent).
    std::vector<Session> sessions() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Negotiation bytes written as numbers, and a port in network byte order.
std::string wireBytes(std::initializer_list<int> values);
std::string portBytes(int port);

} // namespace ovtest
