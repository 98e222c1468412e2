/*
 * Follows incoming records from HandleIMData into the store: which room and sender they are filed
 * under, which files are fetched for them, which events tell the GUI, and when a record is
 * refused. HandleIMData returns whether the record was taken, and the ask flag shows whether an
 * acknowledgement is still wanted afterwards. The last tests close or damage the database to check
 * that no message is acknowledged without being stored and that work goes on once the file is
 * restored.
 */
#include "core/messaging/tests/MsgMngrFixture.h"

#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMStateRecords.h"
#include "core/messaging/MsgOfflineCountEvent.h"
#include "core/messaging/MsgRecvedLatestEvent.h"
#include "core/messaging/MsgSendResultEvent.h"
#include "core/messaging/MsgUnreadCountEvent.h"
#include "core/messaging/RecvRemindMsgEvent.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"
#include "testing/net/FakeHttpServer.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperTime.h"

#include <filesystem>

namespace msgtest {
namespace im_business_mngr_recv_test {
namespace {

class IMBusinessMngrRecvTest : public MsgMngrFixture {};

TEST_F(IMBusinessMngrRecvTest, incomingChatIsStoredOnceUnderTheBareAddress)
{
    // The sender's address carries a terminal suffix, which must not reach the store: room and uid
    // come from the bare address. Otherwise each terminal of a peer would open a room of its own.
    std::unique_ptr<IMTextMsgData> first(IncomingText("M1", "chat", UidToJid(5) + "/pc_x", "hey"));
    EXPECT_TRUE(mngr->HandleIMData(first.get()));
    const Orvan::RoomMsg msg = stored("M1");
    EXPECT_EQ(UidToJid(5), msg.room_id);
    EXPECT_EQ(5u, msg.from_uid);
    EXPECT_EQ("hey", msg.text);
    EXPECT_EQ(Orvan::ROOM_TYPE_CHAT, db().GetRoomType(UidToJid(5)));
    EXPECT_EQ(1u, mngr->eventsOf<MsgRecvedLatestEvent>(OrvanEvent::MSG_RECVED_LATEST).size());
    EXPECT_EQ(1u, mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).size());

    std::unique_ptr<IMTextMsgData> again(IncomingText("M1", "chat", UidToJid(5), "hey"));
    // The second delivery has the same id but another address form and the offline flag. It must
    // still be recognised by id, return false and leave a single row.
    again->offline = true;
    EXPECT_FALSE(mngr->HandleIMData(again.get()));
    EXPECT_EQ(1, db().GetCountOfRoomMsgs(UidToJid(5)));
}

TEST_F(IMBusinessMngrRecvTest, offlineMessageBeforeLoginLowersOfflineCountsAndEchoKeepsUnread)
{
    model->SetLoginState(3);
    // The login time is set far above the message times 1000 and 2000, so both messages count as
    // older than the login and lower the room's offline count, from 3 to 2 and then to 1.
    ASSERT_TRUE(model->SaveAccountLogin(5000000));
    const std::string room = UidToJid(5);
    db().SetRoomOfflineInfo(room, 1, 3, 3);
    std::unique_ptr<IMTextMsgData> old(IncomingText("O1", "chat", room, "a"));
    old->offline = true;
    old->timestamp = 1000;
    EXPECT_TRUE(mngr->HandleIMData(old.get()));
    std::unique_ptr<IMTextMsgData> echo(IncomingText("O2", "chat", room, "b"));
    echo->offline = true;
    // An echo is the own account's message coming back from the server. It is stored with from_uid
    // 0 and the peer as to_uid, and it adds nothing to the unread messages.
    echo->echo = true;
    echo->timestamp = 2000;
    EXPECT_TRUE(mngr->HandleIMData(echo.get()));
    auto counts = mngr->eventsOf<MsgOfflineCountEvent>(OrvanEvent::MSG_OFFLINE_COUNT);
    ASSERT_EQ(2u, counts.size());
    EXPECT_EQ(2, counts[0]->count);
    EXPECT_EQ(1, counts[1]->count);
    // The peer's message announces the room's unread count too; the echo does not.
    auto unread = mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT);
    ASSERT_EQ(1u, unread.size());
    EXPECT_EQ(room, unread[0]->room_id);
    EXPECT_EQ(1000, stored("O1").time);
    EXPECT_EQ(0u, stored("O2").from_uid);
    EXPECT_EQ(5u, stored("O2").to_uid);
}

TEST_F(IMBusinessMngrRecvTest, liveMessageTakesTheServerClockAndOlderOneIsNotAnnounced)
{
    const std::string room = UidToJid(5);
    std::unique_ptr<IMTextMsgData> live(IncomingText("L1", "chat", room, "a"));
    // The value 7 must not be stored: a live message gets the server time, which cannot be below
    // the one read just before. Offline messages keep the timestamp they carry, as the next
    // message does.
    live->timestamp = 7;
    const int64_t before = OHelper::GetServerTime();
    EXPECT_TRUE(mngr->HandleIMData(live.get()));
    EXPECT_GE(stored("L1").time, before);
    std::unique_ptr<IMTextMsgData> late(IncomingText("L0", "chat", room, "b"));
    late->offline = true;
    // Ten units older than the live message, so it is stored and the unread count is announced
    // again, but it is not the room's latest and raises no second event for that.
    late->timestamp = static_cast<uint64_t>(before - 10);
    EXPECT_TRUE(mngr->HandleIMData(late.get()));
    EXPECT_EQ(1u, mngr->eventsOf<MsgRecvedLatestEvent>(OrvanEvent::MSG_RECVED_LATEST).size());
    EXPECT_EQ(2u, mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).size());
}

TEST_F(IMBusinessMngrRecvTest, myDevicesAndCustomerServiceHaveTheirRoomsAndSenders)
{
    std::unique_ptr<IMTextMsgData> device(IncomingText("D1", "chat", IMBusinessMngr::GetMyDeviceRoom(), "a"));
    mngr->HandleIMData(device.get());
    EXPECT_EQ(IMBusinessMngr::GetMyDeviceRoom(), stored("D1").room_id);
    // A message from the own devices keeps the real own uid as its sender, unlike an echo in a
    // chat, which is stored with 0.
    EXPECT_EQ(kMe, stored("D1").from_uid);
    EXPECT_EQ(Orvan::ROOM_TYPE_MYDEVICE, db().GetRoomType(IMBusinessMngr::GetMyDeviceRoom()));
    std::unique_ptr<IMTextMsgData> service(
        IncomingText("S1", "chat", IMBusinessMngr::GetCustomerService(), "b"));
    mngr->HandleIMData(service.get());
    EXPECT_EQ(10000u, stored("S1").from_uid);
    EXPECT_EQ(Orvan::ROOM_TYPE_CUSTOMER_SERVICE, db().GetRoomType(IMBusinessMngr::GetCustomerService()));
}

TEST_F(IMBusinessMngrRecvTest, reminderRaisesItsEventAndIsStored)
{
    IMReminderMsgData reminder;
    reminder.id = "R1";
    reminder.type = "chat";
    reminder.from = UidToJid(5);
    reminder.sender = reminder.from;
    reminder.body = "meeting";
    EXPECT_TRUE(mngr->HandleIMData(&reminder));
    auto events = mngr->eventsOf<RecvRemindMsgEvent>(OrvanEvent::RECV_REMIND_MSG);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(UidToJid(5), events[0]->from);
    // Here 10000 is the message type of a reminder. In the customer service test the same number
    // is a sender uid, so the two must not be mixed up.
    EXPECT_EQ(10000, stored("R1").type);
    EXPECT_EQ("meeting", stored("R1").text);
}

TEST_F(IMBusinessMngrRecvTest, massMessageFilesUnderTheRecipientsRoom)
{
    IMTextMsgData mass;
    mass.id = "MS1";
    mass.type = "masschat";
    mass.from = UidToJid(5);
    // The recipients arrive unsorted, while the expected room id is built from {3, 12}. The room
    // must not depend on their order, or the same group of people would get several rooms.
    mass.massUids = {12, 3};
    mass.body = "all";
    EXPECT_TRUE(mngr->HandleIMData(&mass));
    std::vector<uint32_t> uids = {3, 12};
    const Orvan::RoomMsg msg = stored("MS1");
    EXPECT_EQ(IMBusinessMngr::GetRoomIdOfMassUids(uids), msg.room_id);
    EXPECT_EQ(5u, msg.from_uid);
    EXPECT_EQ(Orvan::ROOM_TYPE_MASSCHAT, db().GetRoomType(msg.room_id));
}

TEST_F(IMBusinessMngrRecvTest, cardsImagesAndAudioAreStoredWithTheirFiles)
{
    ovtest::FakeHttpServer server;
    // The server answers any path with 200. The file checks below follow HandleIMData without a
    // wait, so the downloads must be finished when it returns.
    server.setHandler([](const ovtest::RecordedRequest& request) {
        return ovtest::HttpReply::make(200, "bytes of " + request.target);
    });
    IMUserCardData card;
    card.id = "C1";
    card.type = "chat";
    card.from = UidToJid(5);
    card.sender = card.from;
    card.uid = 8;
    card.userName = "Zhao";
    card.url = server.url("/photo.png");
    EXPECT_TRUE(mngr->HandleIMData(&card));
    Orvan::UserCard saved;
    // A card message keeps the id of its card row as text. If the text were not a number,
    // std::stoi would throw and the test would fail here.
    ASSERT_TRUE(mngr->GetUserCard(std::stoi(stored("C1").text), saved));
    EXPECT_EQ("Zhao", saved.name);
    EXPECT_TRUE(OHelper::IsFileExist(model->GetImageFilePath("C1", ".png")));

    IMImageData image;
    image.id = "I1";
    image.type = "chat";
    image.from = UidToJid(5);
    image.sender = image.from;
    image.url = server.url("/pic/a.jpg");
    // The original flag changes the address that is fetched and stored: "_big" goes in before the
    // extension, so a.jpg becomes a_big.jpg. The local file is still named after the message id
    // and ends in .png.
    image.isOriginal = 1;
    EXPECT_TRUE(mngr->HandleIMData(&image));
    EXPECT_EQ(server.url("/pic/a_big.jpg"), stored("I1").url);
    EXPECT_EQ(model->GetImageFilePath("I1", ".png"), stored("I1").text);
    EXPECT_TRUE(OHelper::IsFileExist(stored("I1").text));

    IMAudioData audio;
    // The id comes from outside and contains path parts. The row keeps it unchanged as its key,
    // but the file name made from it must stay below the audio folder and contain no "..".
    audio.id = "../../escape";
    audio.type = "chat";
    audio.from = UidToJid(5);
    audio.sender = audio.from;
    audio.url = server.url("/voice.amr");
    EXPECT_TRUE(mngr->HandleIMData(&audio));
    const std::string path = stored("../../escape").text;
    EXPECT_EQ(0u, path.find(model->GetAudioPath()));
    EXPECT_EQ(std::string::npos, path.find(".."));
    EXPECT_TRUE(OHelper::IsFileExist(path));
}

TEST_F(IMBusinessMngrRecvTest, unknownCategoriesAndNullYieldFalse)
{
    EXPECT_FALSE(mngr->HandleIMData(nullptr));
    // These two bare records have a category and a type with no handling, so the answer is false.
    // The finished-transfer sync that follows is accepted with true, yet it stores no message.
    IMData other(17000, 0);
    EXPECT_FALSE(mngr->HandleIMData(&other));
    IMData p2p(19000, 5);
    EXPECT_FALSE(mngr->HandleIMData(&p2p));
    IMP2PFTDoneSyncData done;
    EXPECT_TRUE(mngr->HandleIMData(&done));
    EXPECT_EQ(0, db().GetCountOfRoomMsgs(UidToJid(5)));
}

TEST_F(IMBusinessMngrRecvTest, incomingBulletinFetchesItsImagesAndRecordsItsFiles)
{
    ovtest::FakeHttpServer server;
    Orvan::BulletinMsgDetail detail;
    detail.groupname = "Sales";
    detail.title = "Q3";
    detail.html = "<body>x</body>";
    // The path is one from the sender's machine. The receiver has to save the image under its own
    // image folder by the key "pic1", using the address in img_urls.
    detail.img_paths = {{"pic1", "/elsewhere/pic1.png"}};
    detail.img_urls = {{"pic1", server.url("/b/pic1.png")}};
    Orvan::FileInfo file;
    file.trans_id = "TRANS-1";
    // The file is only recorded, to be found later by its transfer id; the test expects no local
    // copy of it.
    file.file_name = "plan.pdf";
    file.file_size = 10;
    detail.files = {file};
    IMHtmlMsgData html;
    html.id = "H1";
    html.type = "bulletin";
    html.from = IMBusinessMngr::GetBulletinRoomId(42);
    html.sender = UidToJid(9);
    html.groupName = "Sales";
    html.file = IMBusinessMngr::BulletinMsgDetail2HtmlCode(detail);
    EXPECT_TRUE(mngr->HandleIMData(&html));
    EXPECT_EQ(html.file, stored("H1").text);
    EXPECT_EQ(8, stored("H1").type);
    EXPECT_TRUE(OHelper::IsFileExist(model->GetImageFilePath("pic1", ".png")));
    Orvan::FileInfo saved;
    EXPECT_TRUE(db().GetFileInfoByTransId("TRANS-1", saved));
    EXPECT_EQ("plan.pdf", saved.file_name);
    Orvan::RoomInfo room;
    ASSERT_TRUE(db().GetRoomInfo(html.from, room));
    EXPECT_EQ("Sales", room.name);
    EXPECT_EQ(Orvan::ROOM_TYPE_BULLETIN, room.type);
}

struct OriginCase {
    const char* label;
    std::string type;
    std::string from;
    bool taken;
};

class MessageOriginTest : public IMBusinessMngrRecvTest, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(MessageOriginTest, roomMessagesAreTakenOnlyFromTheirRoomAddress)
{
    std::unique_ptr<IMTextMsgData> msg(IncomingText("ORIGIN", GetParam().type, GetParam().from, "text"));
    // One flag decides four results together: the return value, the stored message, the room row
    // and the unread event. A refused message must not leave even an empty room behind.
    EXPECT_EQ(GetParam().taken, mngr->HandleIMData(msg.get()));
    EXPECT_EQ(GetParam().taken, db().IsMsgExist("ORIGIN"));
    EXPECT_EQ(GetParam().taken, db().IsRoomExist(GetParam().from));
    EXPECT_EQ(GetParam().taken,
              mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).size() == 1);
}

// A group message needs a node in the conference domain and a bulletin needs a numeric node in the
// bulletin domain. The node "sales" is refused although its domain is right, and the address of
// one kind of room does not serve for the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageOriginTest,
    ::testing::Values(OriginCase{"groupFromRoom", "groupchat", "team@" + IMDomain::Conference(), true},
                      OriginCase{"groupFromUser", "groupchat", UidToJid(6), false},
                      OriginCase{"groupFromUserResource", "groupchat", UidToJid(6) + "/pc_1", false},
                      OriginCase{"groupFromOtherDomain", "groupchat", "team@conference.evil.example", false},
                      OriginCase{"groupFromBulletinRoom", "groupchat", IdToBulletinJid(42), false},
                      OriginCase{"bulletinFromItsRoom", "bulletin", IdToBulletinJid(42), true},
                      OriginCase{"bulletinFromUser", "bulletin", UidToJid(6), false},
                      OriginCase{"bulletinFromGroupRoom", "bulletin", "team@" + IMDomain::Conference(),
                                 false},
                      OriginCase{"bulletinNamedNode", "bulletin", "sales@" + IMDomain::Bulletin(), false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(IMBusinessMngrRecvTest, bulletinImageKeepsOnlyAnImageExtension)
{
    ovtest::FakeHttpServer server;
    server.setHandler([](const ovtest::RecordedRequest&) { return ovtest::HttpReply::make(200, "bytes"); });
    Orvan::BulletinMsgDetail detail;
    detail.html = "<body>x</body>";
    // The extension is taken from the address and not from this path: "kept" is saved as .GIF,
    // with the capitals of its address. An extension that is not an image's, like .desktop, and a
    // missing one both become .png.
    detail.img_paths = {{"kept", "/x/kept.gif"}, {"renamed", "/x/renamed.sh"}, {"bare", "/x/bare"}};
    detail.img_urls = {{"kept", server.url("/b/kept.GIF")},
                       {"renamed", server.url("/b/run.desktop")},
                       {"bare", server.url("/b/noext")}};
    IMHtmlMsgData html;
    html.id = "H2";
    html.type = "bulletin";
    html.from = IMBusinessMngr::GetBulletinRoomId(43);
    html.file = IMBusinessMngr::BulletinMsgDetail2HtmlCode(detail);
    EXPECT_TRUE(mngr->HandleIMData(&html));
    EXPECT_TRUE(OHelper::IsFileExist(model->GetImageFilePath("kept", ".GIF")));
    EXPECT_TRUE(OHelper::IsFileExist(model->GetImageFilePath("renamed", ".png")));
    EXPECT_TRUE(OHelper::IsFileExist(model->GetImageFilePath("bare", ".png")));
    EXPECT_FALSE(OHelper::IsFileExist(model->GetImageFilePath("renamed", ".desktop")));
}

TEST_F(IMBusinessMngrRecvTest, messageTheStoreCannotWriteIsShownWithTheFailureAndNotAcknowledged)
{
    // With the store closed, the message can be shown but not saved. It still reaches the GUI,
    // carrying WRITE_DB_FAILED, and clearing ask withholds the acknowledgement, because the server
    // must not believe that the message was kept. No unread count is announced.
    db().CloseDBLocked();
    std::unique_ptr<IMTextMsgData> msg(IncomingText("UNSTORED", "chat", UidToJid(5), "hello"));
    msg->ask = true;
    EXPECT_FALSE(mngr->HandleIMData(msg.get()));
    EXPECT_FALSE(msg->ask);
    auto events = mngr->eventsOf<MsgRecvedLatestEvent>(OrvanEvent::MSG_RECVED_LATEST);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(Orvan::WRITE_DB_FAILED, events[0]->ErrorCode());
    EXPECT_EQ("hello", events[0]->msg.text);
    EXPECT_TRUE(mngr->eventsOf<MsgUnreadCountEvent>(OrvanEvent::MSG_UNREAD_COUNT).empty());
}

// The ".err" copies that fatal store errors left beside the message database.
size_t SetAsideCopies(const std::string& msgDbPath)
{
    size_t count = 0;
    const std::filesystem::path db(msgDbPath);
    // The dot after the file name keeps the database's companion files out: for "x.db", a name
    // such as "x.db-wal" does not match the prefix. The ".code-" part then picks the set-aside
    // copies from whatever else begins the same way.
    const std::string prefix = db.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(db.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.find(".code-") != std::string::npos)
            ++count;
    }
    return count;
}

TEST_F(IMBusinessMngrRecvTest, damagedStoreMetOnTheDispatchOrAPoolThreadIsRestoredAndWorkGoesOn)
{
    const std::string room = UidToJid(5);
    const std::string path = model->GetMsgDBPath();
    std::unique_ptr<IMTextMsgData> before(IncomingText("BEFORE", "chat", room, "kept"));
    // Records go in through IMClient here and not straight to the manager, because the recovery
    // belongs to the dispatch around the handler. BEFORE has to be stored before the backup, since
    // the restored file holds only what the backup had.
    ASSERT_TRUE(IMClient::Instance()->HandleIMData(before.get()));
    db().BackupDBLocked();

    // On the dispatch: the record that met the damage is dropped and not acknowledged.
    DamageInPlace(path);
    std::unique_ptr<IMTextMsgData> during(IncomingText("DURING", "chat", room, "lost"));
    during->ask = true;
    // The dispatch returns true although DURING is lost, so the result alone does not show the
    // loss. The cleared ask flag does, as it keeps the message from being acknowledged.
    EXPECT_TRUE(IMClient::Instance()->HandleIMData(during.get()));
    EXPECT_FALSE(during->ask);
    EXPECT_EQ(1u, SetAsideCopies(path));
    EXPECT_TRUE(db().IsOpen());
    EXPECT_TRUE(db().IsMsgExist("BEFORE"));
    EXPECT_FALSE(db().IsMsgExist("DURING"));
    // Earlier events are dropped so that the single latest event counted below can only come from
    // AFTER.
    mngr->clear();
    std::unique_ptr<IMTextMsgData> after(IncomingText("AFTER", "chat", room, "stored"));
    EXPECT_TRUE(IMClient::Instance()->HandleIMData(after.get()));
    EXPECT_EQ("stored", stored("AFTER").text);
    EXPECT_EQ(1u, mngr->eventsOf<MsgRecvedLatestEvent>(OrvanEvent::MSG_RECVED_LATEST).size());

    // On pool threads: a read steps into the damage quietly, the next statement
    // prepared meets it and its task ends; later tasks run on the restored file.
    db().BackupDBLocked();
    DamageInPlace(path);
    mngr->SetRoomLastRecvedMsgRead(room, Orvan::ROOM_TYPE_CHAT, false);
    mngr->SetRoomLastRecvedMsgRead(room, Orvan::ROOM_TYPE_CHAT, false);
    // The tasks run on pool threads, so the copies can be counted only after the pool has drained.
    // The total of 2 includes the copy left by the damage met on the dispatch.
    ASSERT_TRUE(ovtest::DrainPool());
    EXPECT_EQ(2u, SetAsideCopies(path));
    // Taken after the pool is idle, this count is also the index of the next record sent. One more
    // call must add exactly one receipt at that index and mark AFTER as read.
    const size_t receipts = sentCount();
    mngr->SetRoomLastRecvedMsgRead(room, Orvan::ROOM_TYPE_CHAT, false);
    ASSERT_TRUE(ovtest::DrainPool());
    ASSERT_EQ(receipts + 1, sentCount());
    EXPECT_NE(nullptr, sentAt<IMPeerReadData>(receipts));
    EXPECT_EQ(1, stored("AFTER").read);
}

} // namespace
} // namespace im_business_mngr_recv_test
} // namespace msgtest
