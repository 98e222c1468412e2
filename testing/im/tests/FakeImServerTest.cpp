#include "testing/im/FakeImServer.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

// A plain TCP client on the loopback address.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

struct ScriptState {
    std::atomic<bool> entered{false};
    std::atomic<bool> running{false};
    std::atomic<bool> freedWhileRunning{false};
};

// Kept by the script: notes when the script goes while it is still running.
struct FreeWatch {
    ScriptState* state;
    explicit FreeWatch(ScriptState* s) : state(s) {}
    FreeWatch(const FreeWatch& other) : state(other.state) {}
    ~FreeWatch()
    {
        if (state->running.load())
            state->freedWhileRunning.store(true);
    }
};

TEST(FakeImServerTest, destroyingItWhileAScriptRunsForAClientStopsTheThreadsFirst)
{
    ScriptState state;
    auto server = std::make_unique<ovtest::FakeImServer>(ovtest::FakeImServer::Options{"im.test", nullptr});
    FreeWatch watch(&state);
    server->onAction("demo", "slow", [watch](const ovtest::XmlElement&) {
        ScriptState* s = watch.state;
        s->running.store(true);
        s->entered.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s->running.store(false);
        return std::string();
    });
    const int fd = connectTo(server->port());
    ASSERT_GE(fd, 0);
    sendAll(fd, "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                "xmlns:stream='http://etherx.jabber.org/streams' to='im.test' version='1.0'>"
                "<iq type='get' id='1'><action class='demo' method='slow'/></iq>");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!state.entered.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(state.entered.load());
    server.reset();
    ::close(fd);
    EXPECT_FALSE(state.running.load());
    EXPECT_FALSE(state.freedWhileRunning.load());
}

} // namespace
