// The relay of direct transfers that the development server keeps up for
// as long as it runs.
#include "testing/net/FakeRelayServer.h"
#include "testing/net/LoopbackAcceptor.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace fake_relay_server_test {
namespace {

// One registration on a connection of its own: true when it was answered.
bool registers(int port, const std::string& transid)
{
    const int fd = ovtest::connectLoopback(port);
    if (fd < 0)
        return false;
    timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    const std::string request = ovtest::relayPacket(1, 0, transid);
    char answer[26] = {0};
    const bool answered = ovtest::sendAll(fd, request.data(), request.size()) &&
                          ovtest::recvAll(fd, answer, 26) && answer[5] == 1;
    ::close(fd);
    return answered;
}

// Far more registrations than it serves at once, one after the other: each
// is answered.
TEST(FakeRelayServerTest, servesAnyNumberOfConnectionsOneAfterTheOther)
{
    ovtest::FakeRelayServer relay;
    for (int i = 0; i < 150; ++i) {
        char transid[17];
        std::snprintf(transid, sizeof transid, "%016d", i);
        ASSERT_TRUE(registers(relay.port(), transid)) << "connection " << i;
    }
}

} // namespace
} // namespace fake_relay_server_test
