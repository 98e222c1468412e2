// Pictures stored within one millisecond, opened from the message history
// and stepped through with the picture viewer's own buttons and arrow keys:
// from each picture, next and previous reach every picture of the room once,
// in the order the history shows them, and a button is on only while there
// is a picture its way.
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/MsgRecordBrowser.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/MsgMgrWnd.h"
#include "client/pickers/tests/HistoryWindowsSuite.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/SignedInClient.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace picview_step_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 55941;
const int64_t kMillisecond = 1767225600123LL;

ovtest::ChatAccount account;

struct StepCase {
    const char* name;
    int together; // pictures stored within one millisecond
    bool keys;    // arrow keys instead of the buttons
};

// A room of the peer: a picture a second before, the pictures of one
// millisecond, a picture a second after; their paths in the order stored.
struct PictureRoom {
    std::string id;
    std::vector<std::string> paths;
};

PictureRoom storeRoom(uint32_t peer, int together)
{
    PictureRoom room;
    room.id = IMBusinessMngr::GetRoomIdForSingleChat(peer);
    account.addRoom(room.id, "同一毫秒" + std::to_string(together), Orvan::ROOM_TYPE_CHAT, {peer});
    std::vector<int64_t> times{kMillisecond - 1000};
    times.insert(times.end(), together, kMillisecond);
    times.push_back(kMillisecond + 1000);
    const char* colours[] = {"#e57373", "#64b5f6", "#81c784", "#ffb74d", "#ba68c8"};
    for (size_t i = 0; i < times.size(); ++i) {
        const std::string name = "same-ms-" + std::to_string(together) + "-" + std::to_string(i);
        room.paths.push_back(account.writePicture(name, 120, 80, QColor(colours[i])));
        Orvan::RoomMsg msg;
        msg.time = times[i];
        msg.room_id = room.id;
        msg.from_uid = peer;
        msg.to_uid = kMe;
        msg.type = 6;
        msg.text = room.paths.back();
        msg.read = 1;
        account.storeMessage(msg);
    }
    return room;
}

std::map<int, PictureRoom> rooms;

class PicviewStepTest : public ::testing::TestWithParam<StepCase> {
protected:
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005594", kMe, "周明"));
        // As the program hands it over at start-up.
        Picview::picview()->setIMMngr(QtOrvanClient::instance()->IMMngr());
        account.addUsers({{kMe + 2, "李娜"}, {kMe + 3, "王磊"}});
        for (int together : {2, 3})
            rooms[together] = storeRoom(kMe + together, together);
    }
    static void TearDownTestSuite() { ovtest::endSignedInSuite(session); }
    void TearDown() override { ovtest::closeHistoryWindows(); }

    static std::vector<const TxBlockData*> pictureBlocks(const MsgRecordBrowser* view)
    {
        std::vector<const TxBlockData*> blocks;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            const auto* data = static_cast<const TxBlockData*>(block.userData());
            if (data && data->kind == TxImageBlock)
                blocks.push_back(data);
        }
        return blocks;
    }
    // Double-clicks the picture of the message, where the view drew it.
    static void openPicture(MsgRecordBrowser* view, const std::string& msgId)
    {
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            const auto* data = static_cast<const TxBlockData*>(block.userData());
            if (!data || data->msgId != msgId)
                continue;
            view->setTextCursor(QTextCursor(block));
            view->ensureCursorVisible();
            view->grab(); // lays out the message rectangles
            ovtest::ViewMouse(*view).doubleClick(data->rect.topLeft() + QPoint(20, 20));
            return;
        }
        ADD_FAILURE() << "no paragraph of " << msgId;
    }
    // Steps with the viewer's control until it turns itself off at the end;
    // the paths shown, in order.
    static std::vector<std::string> stepToEnd(PicviewWnd* viewer, bool forward, bool keys, size_t atMost)
    {
        auto* button = viewer->findChild<QToolButton*>(forward ? "btnNext" : "btnPrevious");
        std::vector<std::string> shown;
        for (size_t n = 0; button && button->isEnabled() && n <= atMost; ++n) {
            const QString before = viewer->path();
            // The key goes to the window, as typed: to whatever has the focus.
            if (keys)
                QTest::keyClick(viewer->windowHandle(), forward ? Qt::Key_Right : Qt::Key_Left);
            else
                QTest::mouseClick(button, Qt::LeftButton);
            // A button that is on steps: it is off where there is nothing that way.
            EXPECT_NE(viewer->path(), before) << "a step that showed nothing new after " << shown.size();
            if (viewer->path() != before)
                shown.push_back(viewer->path().toStdString());
        }
        EXPECT_NE(button, nullptr);
        EXPECT_FALSE(button && button->isEnabled()) << "still on after " << shown.size() << " steps";
        return shown;
    }
};

TEST_P(PicviewStepTest, nextAndPreviousFromEachPictureReachEveryPictureOnceInOrder)
{
    const PictureRoom& room = rooms[GetParam().together];
    MsgMgrWnd* wnd = MsgMgrWnd::instance(true);
    wnd->showRoom(Orvan::ROOM_TYPE_CHAT, room.id);
    wnd->show();
    QCoreApplication::processEvents();
    MsgRecordBrowser* view = wnd->view();
    view->grab();
    std::vector<std::string> msgIds;
    for (const TxBlockData* data : pictureBlocks(view))
        msgIds.push_back(data->msgId);
    ASSERT_EQ(msgIds.size(), room.paths.size());

    const std::vector<std::string>& paths = room.paths;
    for (size_t i = 0; i < paths.size(); ++i) {
        openPicture(view, msgIds[i]);
        PicviewWnd* viewer = Picview::picview()->window();
        ASSERT_NE(viewer, nullptr);
        ASSERT_EQ(viewer->path().toStdString(), paths[i]) << "the history shows the pictures as stored";
        EXPECT_EQ(viewer->findChild<QToolButton*>("btnPrevious")->isEnabled(), i > 0) << "opened at " << i;
        EXPECT_EQ(viewer->findChild<QToolButton*>("btnNext")->isEnabled(), i + 1 < paths.size())
            << "opened at " << i;
        EXPECT_EQ(stepToEnd(viewer, true, GetParam().keys, paths.size()),
                  std::vector<std::string>(paths.begin() + i + 1, paths.end()))
            << "next from " << i;
        EXPECT_EQ(stepToEnd(viewer, false, GetParam().keys, paths.size()),
                  std::vector<std::string>(paths.rbegin() + 1, paths.rend()))
            << "previous from the last, opened at " << i;

        openPicture(view, msgIds[i]);
        ASSERT_EQ(viewer->path().toStdString(), paths[i]);
        EXPECT_EQ(stepToEnd(viewer, false, GetParam().keys, paths.size()),
                  std::vector<std::string>(paths.rend() - i, paths.rend()))
            << "previous from " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PicviewStepTest,
                         ::testing::Values(StepCase{"twoTogetherByButtons", 2, false},
                                           StepCase{"threeTogetherByButtons", 3, false},
                                           StepCase{"threeTogetherByKeys", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace picview_step_test
