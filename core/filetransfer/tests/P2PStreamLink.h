/*
 * Carries packets over a blocking socket, for use where no real tunnel is wanted. Sending encodes
 * a packet and writes until all its bytes are out; receiving reads a fixed-size header, learns the
 * body length from it, then reads exactly that much. Both end in a bool, with the reason for a
 * failure left in one shared error field.
 */
#pragma once
// A packet link over one end of a connected stream socket (a socketpair in
// tests): whole packets with the tunnel's header, a time-out and a length cap.
#include "core/filetransfer/P2PFileProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class P2PStreamLink : public p2pfile::P2PLink {
public:
    P2PStreamLink(int fd, int pathKind) : m_fd(fd), m_pathKind(pathKind) {}
    // The link owns the descriptor; shutdown() only ends the traffic, so the number stays taken
    // until here.
    ~P2PStreamLink() override { ::close(m_fd); }

    bool send(const p2pfile::P2PPacket& packet) override
    {
        const std::vector<char> wire = p2pfile::encodePacket(packet);
        size_t done = 0;
        while (done < wire.size()) {
            // A stream may take only part of the buffer, hence the loop. MSG_NOSIGNAL turns a
            // closed peer into a failed call instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(m_fd, wire.data() + done, wire.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return broken();
            done += static_cast<size_t>(n);
        }
        return true;
    }
    bool recv(p2pfile::P2PPacket& packet) override
    {
        char header[p2pfile::kHeaderSize];
        uint32_t body = 0;
        // The length is checked before the resize, so a header cannot force a huge allocation:
        // 3145792 bytes pass, 3145793 fail. A failed read has already set its code, which is kept;
        // a bad header or length still has 0 and gets 5.
        if (!readAll(header, sizeof header) || !p2pfile::decodeHeader(header, packet, body) || body > kCap)
            return m_error != 0 ? false : broken();
        packet.payload.resize(body);
        return readAll(packet.payload.data(), body);
    }
    int lastError() override { return m_error; }
    int pathKind() override { return m_pathKind; }
    void setTimeout(int seconds) override { m_timeoutMs = seconds * 1000; }
    void shutdown() override { ::shutdown(m_fd, SHUT_RDWR); }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

private:
    static constexpr uint32_t kCap = 3145728 + 64;
    bool broken()
    {
        m_error = 5;
        return false;
    }
    // The time-out bounds each wait for more bytes, not the whole read, so a slow but steady peer
    // can take longer. A count of 0 succeeds at once.
    bool readAll(char* at, size_t count)
    {
        m_error = 0;
        while (count > 0) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, m_timeoutMs) <= 0) {
                m_error = 4;
                return false;
            }
            const ssize_t n = ::recv(m_fd, at, count, 0);
            if (n <= 0)
                return broken();
            at += n;
            count -= static_cast<size_t>(n);
        }
        return true;
    }
    int m_fd;
    int m_pathKind;
    int m_error = 0;
    int m_timeoutMs = 30000;
};
