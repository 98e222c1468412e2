// The conversation-opening functions: by room type to the installed
// conversation windows, and the lookup of a room's open window.
#include "client/app/ChatOpeners.h"

#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatOpenerRecorder.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace chat_openers_test {

namespace {

// A singleChat of 0 and an empty line both mean that the recorder must have seen no such call.
struct RoomTypeCase {
    const char* name;
    int roomType;
    std::string roomId;
    bool opened;
    uint32_t singleChat;
    QString line;
};

class OpenChatByRoomTypeTest : public ::testing::TestWithParam<RoomTypeCase> {};

TEST_P(OpenChatByRoomTypeTest, opensTheWindowOfTheRoomType)
{
    const RoomTypeCase& c = GetParam();
    // Has to exist before the call, since it stands in for the conversation windows while it
    // lives.
    ovtest::ChatOpenerRecorder recorder;
    EXPECT_EQ(c.opened, openChatByRoomType(c.roomType, c.roomId, QStringLiteral("项目组"), 1));
    EXPECT_EQ(c.singleChat ? std::vector<uint32_t>{c.singleChat} : std::vector<uint32_t>{},
              recorder.singleChats);
    EXPECT_EQ(c.line.isEmpty() ? QStringList() : QStringList{c.line}, recorder.opened);
}

// A single chat is opened by the user id taken out of the room id, here 10002. The bulletin line
// ends in 0 although 1 was passed, so the last argument does not reach it. Types 4 to 6 open
// without room id or name, while 0 and 7 are refused.
INSTANTIATE_TEST_SUITE_P(
    Types, OpenChatByRoomTypeTest,
    ::testing::Values(
        RoomTypeCase{"single", 1, IMBusinessMngr::GetRoomIdForSingleChat(10002), true, 10002, {}},
        RoomTypeCase{"group", 2, "g1@room", true, 0, "group g1@room 项目组 1"},
        RoomTypeCase{"bulletin", 3, "b1", true, 0, "bulletin b1 项目组 0"},
        RoomTypeCase{"devices", 4, IMBusinessMngr::GetMyDeviceRoom(), true, 0, "devices"},
        RoomTypeCase{"mass", 5, "m", true, 0, "mass"},
        RoomTypeCase{"service", 6, IMBusinessMngr::GetCustomerService(), true, 0, "assist"},
        RoomTypeCase{"others", 0, "x", false, 0, {}}, RoomTypeCase{"unknown", 7, "x", false, 0, {}}),
    [](const ::testing::TestParamInfo<RoomTypeCase>& info) { return std::string(info.param.name); });

TEST(ChatOpenersTest, withoutConversationWindowsNothingOpensAndNoWindowIsFound)
{
    // True tells that the room type is known, not that a window opened: no recorder is installed
    // here.
    EXPECT_TRUE(openChatByRoomType(2, "g1@room", QString(), 0));
    EXPECT_EQ(nullptr, chatWndOfRoom(IMBusinessMngr::GetMyDeviceRoom()));
    EXPECT_EQ(nullptr, chatWndOfRoom("nothing@room"));
}

TEST(ChatOpenersTest, theOpenWindowOfARoomComesFromTheInstalledWindows)
{
    ovtest::ChatOpenerRecorder recorder;
    QWidget devices;
    // The widget is never shown; the lookup returns whatever the installed windows hold for the
    // room.
    recorder.openWindows[IMBusinessMngr::GetMyDeviceRoom()] = &devices;
    EXPECT_EQ(&devices, chatWndOfRoom(IMBusinessMngr::GetMyDeviceRoom()));
    EXPECT_EQ(nullptr, chatWndOfRoom("g3@room"));
}

} // namespace

} // namespace chat_openers_test
