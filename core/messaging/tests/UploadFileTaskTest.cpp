/*
 * Checks messages that carry a local file: the file is first uploaded over HTTP, the address in
 * the reply is stored in the message row, and then the message is sent with it. If the upload
 * fails or the session is down, the row ends at -1 and a result event reports the message. The
 * base fixture directs uploads to a loopback server; the two parameterized fixtures add cases for
 * sending order and for kinds of failure.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/tests/SendGate.h"
#include "testing/TestTime.h"
#include "testing/net/FakeHttpServer.h"

#include <atomic>

namespace msgtest {
namespace upload_file_task_test {
namespace {

using ovtest::FakeHttpServer;
using ovtest::HttpReply;

class UploadFileTaskTest : public MsgMngrFixture {
protected:
    // Each kind of upload gets its own path, so the target of a recorded request shows which
    // address the client chose.
    void SetUp() override
    {
        MsgMngrFixture::SetUp();
        peers.chatImageUrl = server.url("/upload/chat");
        peers.imageUrl = server.url("/upload/image");
        peers.audioUrl = server.url("/upload/audio");
    }
    FakeHttpServer server;
};

TEST_F(UploadFileTaskTest, imageIsUploadedThenSentWithItsUrl)
{
    server.setDefaultReply(HttpReply::make(200, "http://files.example/x/a.jpg?thumbnail_size=120"));
    const std::string path = writeFile("a.jpg", std::string(1234, 'j'));
    const auto result = mngr->SendImageMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, path, {});
    // The row exists as soon as the call returns, with the local path as its text; the address is
    // filled in after the upload.
    EXPECT_EQ(path, stored(result.first).text);
    ASSERT_TRUE(waitForSent(1));
    auto* image = lastSent<IMImageData>();
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(result.first, image->id);
    EXPECT_EQ("a.jpg", image->fileName);
    EXPECT_EQ("http://files.example/x/a.jpg?thumbnail_size=120", image->url);
    // The size is the byte count of the local file written above, 1234 characters.
    EXPECT_EQ(1234, image->size);
    EXPECT_EQ(1, image->isOriginal);
    EXPECT_EQ("http://files.example/x/a.jpg?thumbnail_size=120", stored(result.first).url);
    EXPECT_EQ(-2, stored(result.first).read);
    ASSERT_EQ(1u, server.requests().size());
    const auto request = server.requests()[0];
    EXPECT_EQ("/upload/chat", request.target);
    EXPECT_NE(std::string::npos, request.body.find("name=\"file\"; filename=\"a.jpg\""));
}

TEST_F(UploadFileTaskTest, voiceClipCarriesItsDuration)
{
    server.setDefaultReply(HttpReply::make(200, "http://files.example/v.amr"));
    const std::string path = writeFile("v.amr", "amr-bytes");
    mngr->SendAudioMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, path, 17, {});
    ASSERT_TRUE(waitForSent(1));
    auto* audio = lastSent<IMAudioData>();
    ASSERT_NE(nullptr, audio);
    // The duration is the value passed by the caller, while the size comes from the file:
    // "amr-bytes" is 9 bytes.
    EXPECT_EQ(17, audio->duration);
    EXPECT_EQ(9, audio->size);
    EXPECT_EQ("/upload/image", server.requests()[0].target);
}

// Three pictures sent together, the first one's upload answered last: they
// still go out in the order they were sent, and a failed upload holds up none.
struct OrderCase {
    const char* name;
    int failed; // the picture whose upload fails, 0 for none
};

class UploadFileTaskOrderTest : public UploadFileTaskTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(UploadFileTaskOrderTest, picturesOfARoomGoOutInTheOrderSentWhicheverUploadEndsFirst)
{
    SendGate firstUpload;
    std::atomic<int> failed{GetParam().failed};
    // Requests have to be served in parallel here, since pictures 2 and 3 must be answered while
    // picture 1 is held. The picture is recognised by the file name in the form body, because the
    // order of arrival is not fixed.
    server.setHandler([&](const ovtest::RecordedRequest& request) {
        for (int n = 1; n <= 3; ++n) {
            if (request.body.find("filename=\"p" + std::to_string(n) + ".png\"") == std::string::npos)
                continue;
            // Blocks this reply until the test calls release, which makes the first picture's
            // upload end last.
            if (n == 1)
                firstUpload.hold();
            return n == failed ? HttpReply::make(500)
                               : HttpReply::make(200, "http://files.example/p" + std::to_string(n) + ".png");
        }
        return HttpReply::make(404);
    });
    const std::string room = UidToJid(5);
    std::vector<std::string> ids;
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "p" + std::to_string(n) + ".png";
        ids.push_back(
            mngr->SendImageMsg(room, Orvan::ROOM_TYPE_CHAT, writeFile(name, "png" + name), {}).first);
    }
    // The later uploads have ended before the first one is answered.
    firstUpload.waitUntilHolding();
    // Three recorded requests only prove that the uploads arrived; whether the client has dealt
    // with the replies is polled below.
    ASSERT_TRUE(server.waitForRequests(3, ovtest::scaled(10000)));
    // An upload has ended once its row has an address or is marked failed with -1. In the
    // secondFails case picture 2 ends the second way and picture 3 the first. Pictures count from
    // 1, ids from 0.
    const auto ended = [&](int n) {
        const Orvan::RoomMsg msg = stored(ids[n - 1]);
        return !msg.url.empty() || msg.read == -1;
    };
    ASSERT_TRUE(ovtest::eventually([&] { return ended(2) && ended(3); }));
    firstUpload.release();

    // The failed picture is left out and the rest keep their order: for firstFails the list is the
    // ids of pictures 2 and 3, and two messages are awaited.
    std::vector<std::string> expected;
    for (int n = 1; n <= 3; ++n) {
        if (n != GetParam().failed)
            expected.push_back(ids[n - 1]);
    }
    ASSERT_TRUE(waitForSent(expected.size()));
    std::vector<std::string> sent;
    for (size_t i = 0; i < sentCount(); ++i) {
        IMImageData* image = sentAt<IMImageData>(i);
        ASSERT_NE(nullptr, image);
        sent.push_back(image->id);
    }
    // Comparing the whole lists catches a wrong order as well as a missing or repeated message.
    EXPECT_EQ(expected, sent);
    if (GetParam().failed != 0) {
        EXPECT_EQ(-1, stored(ids[GetParam().failed - 1]).read);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadFileTaskOrderTest,
                         ::testing::Values(OrderCase{"allUploaded", 0}, OrderCase{"firstFails", 1},
                                           OrderCase{"secondFails", 2}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                             // The case name becomes part of the test name, where GoogleTest
                             // accepts only letters, digits and underscores and requires each name
                             // to be unique.
                             return std::string(info.param.name);
                         });

struct FailureCase {
    const char* name;
    // When true, the server is stopped before the send, so the status below never reaches the
    // client.
    bool refuse;
    int status;
    Orvan::ERROR_CODE error;
};

class UploadFileTaskFailTest : public UploadFileTaskTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UploadFileTaskFailTest, failedUploadStoresFailedAndReports)
{
    server.setDefaultReply(HttpReply::make(GetParam().status, "<html>error</html>"));
    if (GetParam().refuse) {
        // The port has to be read while the server is still running. After the stop nothing
        // listens there, so the connection itself fails, and the expected error is CONNECT_TIMEOUT
        // instead of the REQUEST_ERR given for an HTTP error status.
        const int port = server.port();
        server.stop();
        peers.chatImageUrl = "http://127.0.0.1:" + std::to_string(port) + "/upload/chat";
    }
    const std::string path = writeFile("b.png", "png");
    const auto result = mngr->SendImageMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, path, {});
    ASSERT_TRUE(mngr->waitForEvents(OrvanEvent::MSG_SEND_RESULT, 1));
    auto results = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT);
    EXPECT_EQ(GetParam().error, results[0]->ErrorCode());
    EXPECT_EQ(UidToJid(5), results[0]->room_id);
    EXPECT_EQ(result.first, results[0]->msg_id);
    EXPECT_EQ(-1, stored(result.first).read);
    // The error reply has a body too, but its text must not end up as the address of the picture.
    EXPECT_EQ("", stored(result.first).url);
    EXPECT_EQ(0u, sentCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadFileTaskFailTest,
                         ::testing::Values(FailureCase{"errorStatus", false, 500, Orvan::REQUEST_ERR},
                                           FailureCase{"notFound", false, 404, Orvan::REQUEST_ERR},
                                           FailureCase{"refused", true, 200, Orvan::CONNECT_TIMEOUT}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(UploadFileTaskTest, missingLocalFileIsAFailedUpload)
{
    // The file is never created, so the upload fails before any request reaches the server, with
    // the same error code as an HTTP error status.
    const auto result = mngr->SendImageMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, dir.file("absent.png"), {});
    ASSERT_TRUE(mngr->waitForEvents(OrvanEvent::MSG_SEND_RESULT, 1));
    EXPECT_EQ(Orvan::REQUEST_ERR,
              mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT)[0]->ErrorCode());
    EXPECT_EQ(-1, stored(result.first).read);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UploadFileTaskTest, failedMassImageReportsTheMassDomain)
{
    server.setDefaultReply(HttpReply::make(503));
    const auto result = mngr->MultiSendImageMsg({3, 12}, writeFile("c.png", "png"));
    ASSERT_TRUE(mngr->waitForEvents(OrvanEvent::MSG_SEND_RESULT, 1));
    auto* event = mngr->eventsOf<MsgSendResultEvent>(OrvanEvent::MSG_SEND_RESULT)[0];
    // One event stands for the whole mass message: its room is the mass chat JID, not that of
    // recipient 3 or 12.
    EXPECT_EQ(IMBusinessMngr::GetMassChatJid(), event->room_id);
    EXPECT_EQ(result.first, event->msg_id);
}

TEST_F(UploadFileTaskTest, sessionDownAfterUploadEndsFailed)
{
    server.setDefaultReply(HttpReply::make(200, "http://files.example/d.png"));
    // Only the messaging session is down; the upload goes over HTTP and still succeeds. The row
    // therefore ends failed but keeps its address, unlike after a failed upload, where the address
    // stays empty.
    connected = false;
    const auto result = mngr->SendImageMsg(UidToJid(5), Orvan::ROOM_TYPE_CHAT, writeFile("d.png", "png"), {});
    ASSERT_TRUE(mngr->waitForEvents(OrvanEvent::MSG_SEND_RESULT, 1));
    EXPECT_EQ(-1, stored(result.first).read);
    EXPECT_EQ("http://files.example/d.png", stored(result.first).url);
}

} // namespace
} // namespace upload_file_task_test
} // namespace msgtest
