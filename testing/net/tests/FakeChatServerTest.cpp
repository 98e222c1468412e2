/*
 * Tests the chat server over real TLS connections on loopback: how it cuts the byte stream into
 * frames, how it sends, and how it keeps several connections apart. Each test makes its own CA and
 * server, connects clients that trust that CA, and compares bytes with what the server's own
 * frame() builds. Server threads run alongside the test, so it waits for handshakes or frames
 * before it looks at results.
 */
#include "testing/asyncnet/Polling.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"
#include "testing/net/TlsTestClient.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace fake_chat_server_test {
namespace {

using namespace ovtest;

using Client = TlsTestClient;

TEST(FakeChatServerTest, recordsFramesAcrossWritesAndInflatesZippedBodies)
{
    TestCa ca;
    FakeChatServer server({ca.server().certPath, ca.server().keyPath});
    Client client(ca, server.port());
    ASSERT_TRUE(client.connected());
    const std::string plain = FakeChatServer::frame("{\"action\":\"a\"}\n", false);
    const std::string zipped = FakeChatServer::frame("{\"action\":\"b\"}\n", true);
    ASSERT_TRUE(client.write(plain.substr(0, 3)));
    // The first frame is cut after three bytes, and its rest arrives together with the whole
    // second frame. The server must both join and split what it reads.
    ASSERT_TRUE(client.write(plain.substr(3) + zipped));
    ASSERT_TRUE(server.waitForFrames(2));
    const auto frames = server.frames();
    EXPECT_EQ(frames[0].value["action"], "a");
    EXPECT_EQ(frames[0].zip, 0);
    // The length covers the whole frame as sent, not just its JSON text.
    EXPECT_EQ(frames[0].length, plain.size());
    EXPECT_EQ(frames[1].value["action"], "b");
    EXPECT_EQ(frames[1].zip, 1);
    EXPECT_EQ(frames[1].text, "{\"action\":\"b\"}\n");
}

TEST(FakeChatServerTest, sendsFramesAndRawBytesThenCloses)
{
    TestCa ca;
    FakeChatServer server({ca.server().certPath, ca.server().keyPath});
    EXPECT_FALSE(server.sendRaw("x")) << "no connection yet";
    Client client(ca, server.port());
    ASSERT_TRUE(client.connected());
    // The client may finish its handshake before the server has noted the connection; without this
    // wait the send below could find none.
    ASSERT_TRUE(server.waitForHandshakes(1));
    Json::Value message;
    message["action"] = "hello";
    ASSERT_TRUE(server.send(message));
    ASSERT_TRUE(server.sendRaw("raw"));
    const std::string expected = FakeChatServer::frame("{\"action\":\"hello\"}\n", false) + "raw";
    std::string got;
    ASSERT_TRUE(client.read(got, expected.size()));
    EXPECT_EQ(got, expected);
    server.closeConnection();
    // With everything sent already read, one more byte can only fail by the connection ending.
    EXPECT_FALSE(client.read(got, 1));
}

TEST(FakeChatServerTest, handsEachFrameToTheHandlerWithItsConnectionAndAnswersThatConnection)
{
    TestCa ca;
    FakeChatServer server({ca.server().certPath, ca.server().keyPath});
    std::mutex mutex;
    std::vector<std::pair<int, std::string>> heard;
    server.setFrameHandler([&](const FakeChatServer::Frame& frame) {
        // Frames arrive while the test thread looks at the list, so both sides take the lock.
        std::lock_guard<std::mutex> lock(mutex);
        heard.emplace_back(frame.connection, frame.value["action"].asString());
    });
    // Turns off the stored list only: the handler still hears both frames, while frames() stays
    // empty below.
    server.setRecording(false);
    // Held by pointer so that the test can end this connection before the other.
    auto first = std::make_unique<Client>(ca, server.port());
    ASSERT_TRUE(first->connected());
    // Connections are numbered as they come. Waiting here before the second connects makes this
    // one 1 and the other 2.
    ASSERT_TRUE(server.waitForHandshakes(1));
    Client second(ca, server.port());
    ASSERT_TRUE(second.connected());
    ASSERT_TRUE(server.waitForHandshakes(2));
    ASSERT_TRUE(second.write(FakeChatServer::frame("{\"action\":\"from-second\"}\n", false)));
    ASSERT_TRUE(first->write(FakeChatServer::frame("{\"action\":\"from-first\"}\n", true)));
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            return heard.size() == 2;
        },
        5000));
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Frames on two connections may be handled in either order, so the list is sorted by
        // connection number before it is compared.
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "from-first"}, {2, "from-second"}}), heard);
    }
    EXPECT_TRUE(server.frames().empty());

    // Each answer reaches its own connection only.
    Json::Value toFirst, toSecond;
    toFirst["n"] = 1;
    toSecond["n"] = 2;
    // Sent in the reverse order of connecting, so an answer that merely went to the first or the
    // latest connection would show up.
    ASSERT_TRUE(server.sendTo(2, toSecond));
    ASSERT_TRUE(server.sendTo(1, toFirst));
    std::string got;
    const std::string second2 = FakeChatServer::frame("{\"n\":2}\n", false);
    ASSERT_TRUE(second.read(got, second2.size()));
    EXPECT_EQ(second2, got);
    const std::string first1 = FakeChatServer::frame("{\"n\":1}\n", false);
    ASSERT_TRUE(first->read(got, first1.size()));
    EXPECT_EQ(first1, got);

    // A connection that ended, or one that never was, takes nothing.
    first.reset();
    // The server notices the closed connection only after a while, so the send is repeated until
    // it is refused, for up to five seconds.
    EXPECT_TRUE(waitUntil([&] { return !server.sendTo(1, toFirst); }, 5000));
    EXPECT_FALSE(server.sendTo(3, toFirst));
    EXPECT_TRUE(server.sendTo(2, toSecond));
}

} // namespace
} // namespace fake_chat_server_test
