#pragma once

#include <memory>
#include <string>

namespace ovtest {

// A loopback server for connection tests: it echoes what it receives (over
// TLS when a certificate is given), or stays silent, or closes at once.
class EchoServer {
public:
    enum class Mode { Echo, Silent, CloseAtOnce };
    struct Tls {
        std::string certPath;
        std::string keyPath;
    };

    explicit EchoServer(Mode mode = Mode::Echo);
    EchoServer(const Tls& tls, Mode mode = Mode::Echo);
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    int port() const;
    int accepted() const;
    // Bytes received over all connections so far.
    size_t received() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
