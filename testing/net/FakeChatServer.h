#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovtest {

class ConnectionGate;

// A loopback chat server over TLS: it reads length-prefixed frames (gzip body
// when the zip flag is 1) and records them, and sends frames, raw bytes or a
// close to the latest connection when the test asks. A server built on it
// hears each frame with its connection and answers that connection.
class FakeChatServer {
public:
    struct Tls {
        std::string certPath;
        std::string keyPath;
    };
    struct Frame {
        uint32_t length = 0;
        uint8_t zip = 0;
        std::string text;   // the body, inflated when zipped
        Json::Value value;  // null when the text is no JSON
        int connection = 0; // numbered from 1 in the order of the handshakes
    };
    // Called on the connection's thread for each frame it receives.
    using FrameHandler = std::function<void(const Frame& frame)>;

    explicit FakeChatServer(const Tls& tls);
    // On that loopback port (0: any); throws when it is taken. With a gate,
    // serves once it opens (LoopbackAcceptor).
    FakeChatServer(const Tls& tls, int port, const ConnectionGate* gate = nullptr);
    ~FakeChatServer();
    FakeChatServer(const FakeChatServer&) = delete;
    FakeChatServer& operator=(const FakeChatServer&) = delete;

    int port() const;
    int accepted() const;
    // Connections whose TLS handshake completed.
    int handshakes() const;
    // Closes each connection right after its handshake.
    void setCloseAfterHandshake(bool close);
    // Set before the first connection; with recording off frames() stays empty.
    void setFrameHandler(FrameHandler handler);
    void setRecording(bool record);

    std::vector<Frame> frames() const;
    // Waits (bounded) until n frames were received in all.
    bool waitForFrames(size_t n, int timeoutMs = 5000) const;
    bool waitForHandshakes(int n, int timeoutMs = 5000) const;
    // Waits until the latest connection's peer has closed it.
    bool waitForPeerClose(int timeoutMs = 5000) const;

    // To the latest connection: a frame of the compact JSON text (gzip body
    // when compress), or bytes as they are. False without a live connection.
    bool send(const Json::Value& message, bool compress = false);
    bool sendRaw(const std::string& bytes);
    // The same to one connection; false when it has ended.
    bool sendTo(int connection, const Json::Value& message, bool compress = false);
    // Whether the connection is still open.
    bool isOpen(int connection) const;
    // Ends the latest connection.
    void closeConnection();
    void stop();

    // The frame of a text as the server writes it.
    static std::string frame(const std::string& text, bool compress);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace ovtest
