/*
 * Checks the data objects attached to chat paragraphs and the buttons they carry. One table feeds
 * messages into setMsgItem and compares the read mark, another maps the state of an audio button
 * to its sprite position. The remaining tests place buttons by hand and check hit testing, drawing
 * and natural size. An inactive button, made with id 0, is expected to take no part in hits or
 * painting.
 */
#include "client/chat/TxBlockData.h"

#include "client/chat/ChatMsgItem.h"
#include "client/chat/GeneralButton.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxObjectData.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "core/db/msgdb/MsgRecords.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tx_block_data_test {

namespace {

// read is the value stored with the message; readState and noPeerRead are what the block must make
// of it.
struct MarkCase {
    const char* name;
    int roomType;
    std::string roomId;
    int kind;
    int read;
    int readState;
    int noPeerRead;
};

class TxBlockDataTest : public ::testing::TestWithParam<MarkCase> {};

// No user is signed in here: every sender is somebody else and the own id is 0.
TEST_P(TxBlockDataTest, setMsgItemWorksOutTheReadMark)
{
    Orvan::RoomMsg msg;
    msg.id = "m1";
    msg.room_id = GetParam().roomId;
    msg.from_uid = 0;
    msg.read = GetParam().read;
    msg.time = 1234;
    // The same member list goes into every case, so the size of readMap shows whether setMsgItem
    // took it over or ignored it.
    msg.member_read = {{7, true}, {8, false}};
    msg.show_grp_read = true;
    TxBlockData block(GetParam().kind, nullptr);
    block.setMsgItem(ChatMsgItem(GetParam().roomType, &msg));
    EXPECT_EQ(GetParam().readState, block.readState);
    EXPECT_EQ(GetParam().noPeerRead, block.noPeerRead);
    EXPECT_EQ("m1", block.msgId);
    EXPECT_EQ(1234, block.time);
    // The list and version 1 are expected only for a group message that has not failed: read 0 and
    // 100 give two entries, read -1 gives none, as does a single chat.
    const bool group = GetParam().roomType == Orvan::ROOM_TYPE_GROUPCHAT && GetParam().read >= 0;
    EXPECT_EQ(group ? 2u : 0u, block.readMap.size());
    EXPECT_EQ(group ? 1 : 0, block.msgVersion);
}

// In a single chat read 1 becomes mark 2, read 0 becomes 1, and a negative value becomes -1,
// except for a file block, which stays at 0. In a group 100 and -1 pass through and 0 shows
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Marks, TxBlockDataTest,
    ::testing::Values(MarkCase{"peerRead", 1, "60002", TxTextBlock, 1, 2, 0},
                      MarkCase{"peerUnread", 1, "60002", TxTextBlock, 0, 1, 0},
                      MarkCase{"failed", 1, "60002", TxTextBlock, -1, -1, 0},
                      MarkCase{"sending", 1, "60002", TxTextBlock, -2, -1, 0},
                      MarkCase{"failedFileKeepsItsState", 1, "60002", TxFileBlock, -1, 0, 0},
                      MarkCase{"ownRoomShowsNothing", 1, "0", TxTextBlock, 1, 0, 1},
                      MarkCase{"groupSent", 2, "g@conference", TxTextBlock, 0, 0, 1},
                      MarkCase{"groupWithReadList", 2, "g@conference", TxTextBlock, 100, 100, 1},
                      MarkCase{"groupFailed", 2, "g@conference", TxTextBlock, -1, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpriteCase {
    int flags;
    bool playing;
    int x;
};

class TxAudioButtonTest : public ::testing::TestWithParam<SpriteCase> {};

// Cells are 24 pixels apart and playing moves three cells on: flags 1 gives 24, or 24 + 72 = 96
// when playing. Flags 3 uses the same cell as 2, so it gives 48, or 120 when playing.
TEST_P(TxAudioButtonTest, cellOfTheSpriteFollowsFlagsAndPlaying)
{
    TxAudioButton button(3);
    button.flags = GetParam().flags;
    button.playing = GetParam().playing;
    EXPECT_EQ(GetParam().x, button.spriteX());
}

INSTANTIATE_TEST_SUITE_P(Cells, TxAudioButtonTest,
                         ::testing::Values(SpriteCase{0, false, 0}, SpriteCase{1, false, 24},
                                           SpriteCase{2, false, 48}, SpriteCase{3, false, 48},
                                           SpriteCase{0, true, 72}, SpriteCase{1, true, 96},
                                           SpriteCase{3, true, 120}));

class TxObjectDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }

    TxObjectData object{TxFileBlock, nullptr};
};

TEST_F(TxObjectDataTest, hitTestSkipsInactiveAndNullButtonsAndButtonRectIsEmptyForThem)
{
    // Both buttons get the same rectangle below and the inactive one comes first, so a hit test
    // that did not skip it would return the wrong button.
    object.buttons.push_back(std::make_unique<TxButton>(0, "隐藏"));
    object.buttons.push_back(std::make_unique<TxButton>(5, "接收"));
    object.buttons.push_back(nullptr);
    for (auto& button : object.buttons) {
        if (button)
            button->rect = QRect(10, 10, 40, 20);
    }
    EXPECT_EQ(object.buttons[1].get(), object.hitTest(20, 20));
    EXPECT_EQ(nullptr, object.hitTest(100, 100));
    EXPECT_EQ(QRect(10, 10, 40, 20), object.buttonRect(1));
    EXPECT_TRUE(object.buttonRect(2).isNull());
    // buttonRect has to accept indexes outside the list: 3 is one past the end and -1 lies before
    // it, and both give a null rectangle like the empty slot 2.
    EXPECT_TRUE(object.buttonRect(3).isNull());
    EXPECT_TRUE(object.buttonRect(-1).isNull());
    EXPECT_EQ(QSizeF(0, 0), object.intrinsicSize());
}

TEST_F(TxObjectDataTest, buttonsAreDrawnInTheButtonColourAndAnInactiveOneNotAtAll)
{
    object.buttons.push_back(std::make_unique<TxButton>(0, "隐藏"));
    object.buttons.push_back(std::make_unique<TxButton>(5, "接收"));
    object.buttons[0]->rect = QRect(0, 0, 60, 24);
    // The buttons lie in different halves of the canvas, so y < 30 is enough to tell which of them
    // a pixel belongs to.
    object.buttons[1]->rect = QRect(0, 30, 60, 24);
    QImage canvas(60, 60, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of the canvas are read.
        QPainter painter(&canvas);
        object.drawObject(&painter, canvas.rect());
    }
    bool inactiveDrawn = false;
    bool activeDrawn = false;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            const QColor pixel = canvas.pixelColor(x, y);
            if (pixel != Qt::white)
                (y < 30 ? inactiveDrawn : activeDrawn) = true;
            // Smoothed edges mix the text colour with white, so a range is checked instead of one
            // value. A grey such as 150, 150, 150 fails, while white passes with its blue of 255.
            if (pixel.blue() < 200 && pixel.red() > 100 && y >= 30)
                ADD_FAILURE() << "not the button colour at " << x << "," << y;
        }
    }
    EXPECT_FALSE(inactiveDrawn);
    EXPECT_TRUE(activeDrawn);
}

TEST_F(TxObjectDataTest, pictureButtonIsItsNormalPicture10PixelsWider)
{
    GeneralButton button(16);
    button.text = "继续发消息";
    button.pixmaps[GeneralButton::PressedPicture] = getStatusPixmap(29);
    button.pixmaps[GeneralButton::HoverPicture] = getStatusPixmap(30);
    button.pixmaps[GeneralButton::NormalPicture] = getStatusPixmap(31);
    // A null pixmap has size 0 x 0, and the comparison below would then say nothing about a real
    // picture.
    ASSERT_FALSE(getStatusPixmap(31).isNull());
    // Only the width grows; the height stays that of the normal picture.
    EXPECT_EQ(getStatusPixmap(31).size() + QSize(10, 0), button.naturalSize());
    EXPECT_EQ(QColor(Qt::white), button.textColor);
    EXPECT_EQ(9, button.font.pointSize());
}

} // namespace

} // namespace tx_block_data_test
