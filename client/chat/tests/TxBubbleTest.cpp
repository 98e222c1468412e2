// Bubbles, avatars and read marks of seeded messages, painted in an
// offscreen view: colours are sampled from the grab, sizes read from the
// block data that the paint laid out.
#include "client/chat/TxBlockData.h"

#include "client/app/AvatarMgr.h"
#include "client/app/User.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Skin.h"
#include "core/db/msgdb/MsgRecords.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/ChatTestView.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace tx_bubble_test {

namespace {

// Writes seeded messages into a ChatTestView, grabs it once and compares the picture with the
// block data. The order matters: write() only creates the block, and grabView() paints it and
// fills in the bubble, avatar and read button rectangles. Those rectangles then tell hasColour()
// and markArea() where to look in the same grab. One signed-in account with its seeded rooms
// serves the whole suite; each test has its own view.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60101;

// Whether a pixel near that colour lies in the area of the picture.
bool hasColour(const QImage& image, const QRect& area, const QColor& colour)
{
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) +
                    qAbs(pixel.blue() - colour.blue()) <=
                24)
                return true;
        }
    }
    return false;
}

// Where the read marks stand: left of the bubble, up to its bottom.
QRect markArea(const TxBlockData& block)
{
    return QRect(block.rect.left() - 60, block.rect.bottom() - 22, 58, 22);
}

// The three are far enough apart for the tolerance of 24. The closest pair, unread and warning,
// differs by 7 + 55 + 24 = 86, so one mark cannot pass for another.
const QColor kRead("#149c1a");
const QColor kUnread("#ee6f0b");
const QColor kWarning("#f5a623");

class TxBubbleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Emoticons and skin are set up before any message is written, and the sign-in comes
        // before the seeding, which needs the account.
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006101", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Deletes the User at the end of the scope, after signOut() has run.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // The view keeps the block, so the pointer holds as long as the message stays in it.
    TxBlockData* write(const std::string& msgId, int roomType)
    {
        const Orvan::RoomMsg msg = findMessage(msgId);
        return view.writeMessage(msg, roomType);
    }
    // Group messages come with their read marks only as a room page.
    Orvan::RoomMsg findMessage(const std::string& msgId)
    {
        // This first lookup supplies the room id. The copy found in the room's page is preferred,
        // and the single one is returned if the page does not hold the message.
        const Orvan::RoomMsg stored = account.message(msgId);
        for (const Orvan::RoomMsg& msg : account.roomMessages(stored.room_id)) {
            if (msg.id == msgId)
                return msg;
        }
        return stored;
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ovtest::ChatTestView view;
};

ovtest::ChatAccount TxBubbleTest::account;
ovtest::ChatAccount::Seed TxBubbleTest::seed;

TEST_F(TxBubbleTest, ownSingleChatBubblesShowReadUnreadOrTheWarningLeftOfTheBubble)
{
    TxBlockData* received = write(seed.received, Orvan::ROOM_TYPE_CHAT);
    TxBlockData* read = write(seed.ownRead, Orvan::ROOM_TYPE_CHAT);
    TxBlockData* unread = write(seed.ownUnread, Orvan::ROOM_TYPE_CHAT);
    TxBlockData* failed = write(seed.ownFailed, Orvan::ROOM_TYPE_CHAT);
    // All four are written before the one grab, so their rectangles and the sampled pixels belong
    // to the same layout.
    const QImage grab = view.grabView();
    ovtest::saveScreenshot(grab, "TxBubbleTest-single");

    EXPECT_EQ(TxBlockData::MarkPeerRead, read->readState);
    EXPECT_EQ(TxBlockData::MarkPeerUnread, unread->readState);
    EXPECT_EQ(TxBlockData::MarkFailed, failed->readState);
    EXPECT_TRUE(hasColour(grab, markArea(*read), kRead));
    EXPECT_FALSE(hasColour(grab, markArea(*read), kUnread));
    EXPECT_TRUE(hasColour(grab, markArea(*unread), kUnread));
    EXPECT_TRUE(hasColour(grab, markArea(*failed), kWarning));
    EXPECT_FALSE(hasColour(grab, markArea(*failed), kUnread));
    // Own bubbles stand right, with the avatar right of them; others' left.
    EXPECT_GT(read->rect.left(), received->rect.right());
    // QRect::right() is the last column inside the bubble, so + 6 leaves 5 clear pixels before the
    // avatar.
    EXPECT_EQ(read->rect.right() + 6, read->avatarButton.rect.left());
    EXPECT_EQ(10, received->avatarButton.rect.left());
    EXPECT_EQ(received->rect.top(), received->avatarButton.rect.top());
}

TEST_F(TxBubbleTest, noOneLineBubbleIsLowerThan35Pixels)
{
    for (const std::string& id : {seed.received, seed.ownRead, seed.ownSending, seed.expression})
        write(id, Orvan::ROOM_TYPE_CHAT);
    view.grabView();
    // Without this count the loop below would also pass on an empty view.
    ASSERT_EQ(4u, view.messageBlocks().size());
    for (TxBlockData* block : view.messageBlocks())
        EXPECT_GE(block->rect.height(), 35) << block->msgId;
}

TEST_F(TxBubbleTest, groupMessagesShowHowManyHaveNotReadAndOnlyAPartCountIsClickable)
{
    TxBlockData* two = write(seed.groupTwoRead, Orvan::ROOM_TYPE_GROUPCHAT);
    TxBlockData* all = write(seed.groupAllRead, Orvan::ROOM_TYPE_GROUPCHAT);
    TxBlockData* none = write(seed.groupNoneRead, Orvan::ROOM_TYPE_GROUPCHAT);
    TxBlockData* other = write(seed.groupReceived, Orvan::ROOM_TYPE_GROUPCHAT);
    const QImage grab = view.grabView();
    ovtest::saveScreenshot(grab, "TxBubbleTest-group");

    ASSERT_EQ(5u, two->readMap.size());
    // Two of the five members have read it, which gives the 5 - 2 = 3 in the expected caption.
    EXPECT_EQ(2, two->readCount());
    QFont font(view.font().family());
    // The caption's width is compared exactly, so this font has to match the painted one in family
    // and size.
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QString("3人未读")), two->readButton.rect.width());
    // right() + 1 is the button's outer edge, so 7 clear pixels lie between the button and the
    // bubble.
    EXPECT_EQ(two->rect.left() - 7, two->readButton.rect.right() + 1);
    TxButton* hit = nullptr;
    EXPECT_TRUE(two->hitReadButton(two->readButton.rect.center(), hit));
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(TxBlockData::ReadButtonId, hit->id);
    EXPECT_TRUE(hasColour(grab, markArea(*two), kUnread));

    EXPECT_EQ(5, all->readCount());
    // With everyone or no one having read, the mark is still painted but there is no button to
    // click.
    EXPECT_TRUE(all->readButton.rect.isEmpty());
    EXPECT_TRUE(hasColour(grab, markArea(*all), kRead));
    EXPECT_EQ(0, none->readCount());
    EXPECT_TRUE(none->readButton.rect.isEmpty());
    EXPECT_TRUE(hasColour(grab, markArea(*none), kUnread));
    // The point is 20 px left of the bubble and 10 px below its top. hit still holds the button
    // found above, so this also shows that a miss resets it to null.
    EXPECT_FALSE(none->hitReadButton(none->rect.topLeft() - QPoint(20, -10), hit));
    EXPECT_EQ(nullptr, hit);

    // Another member's avatar stands 18 px above the bubble, under the name line.
    EXPECT_EQ(other->rect.top() - 18, other->avatarButton.rect.top());
    EXPECT_EQ(QSize(30, 30), other->avatarButton.rect.size());
    EXPECT_EQ(QColor("#81c784").rgb(), grab.pixelColor(other->avatarButton.rect.center()).rgb());
}

TEST_F(TxBubbleTest, noMarksInTheOwnRoomAndNoPaintingAboveTheViewport)
{
    // The room id is the user's own uid, which makes this a note to oneself. Its read value of 0
    // must not lead to an unread mark.
    Orvan::RoomMsg own = account.addMessage(std::to_string(kMe), 0, 1, "给自己的备忘", 0);
    TxBlockData* block = view.writeMessage(own, Orvan::ROOM_TYPE_CHAT);
    EXPECT_EQ(1, block->noPeerRead);
    EXPECT_EQ(TxBlockData::MarkNone, block->readState);
    const QImage grab = view.grabView();
    EXPECT_FALSE(hasColour(grab, markArea(*block), kRead));
    EXPECT_FALSE(hasColour(grab, markArea(*block), kUnread));

    TxBlockData above(TxTextBlock, nullptr);
    QImage canvas(100, 100, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // The rectangle covers rows -50 to -11, all above the canvas. paintBubble() has to leave
    // before laying anything out, so the rectangles stay null and the missing view does no harm.
    above.paintBubble(&painter, QRect(0, -50, 100, 40), view.document()->begin());
    EXPECT_TRUE(above.rect.isNull());
    EXPECT_TRUE(above.avatarButton.rect.isNull());
}

TEST_F(TxBubbleTest, ownTextMovesIntoTheBubbleAndTheAvatarIsAButton)
{
    TxBlockData* one = write(seed.ownRead, Orvan::ROOM_TYPE_CHAT);
    // Three words of 30 letters give the line breaks a place to fall. The check on lines below
    // confirms that the text really wraps.
    const std::string longText(30, 'x');
    const Orvan::RoomMsg wrapped =
        account.addMessage(seed.single, 0, 1, longText + " " + longText + " " + longText, 1);
    TxBlockData* several = view.writeMessage(wrapped, Orvan::ROOM_TYPE_CHAT);
    // Painting also moves the text layouts, so their positions can be compared only after this.
    view.grabView();
    // The messages start at the document's second block. The two user data checks make sure that
    // each text block goes with the right message.
    const QTextBlock oneBlock = view.document()->findBlock(0).next();
    const QTextBlock severalBlock = oneBlock.next();
    ASSERT_EQ(one, oneBlock.userData());
    ASSERT_EQ(several, severalBlock.userData());
    int lines = 0;
    TxBlockData::textWidth(severalBlock, lines);
    ASSERT_GT(lines, 1);
    EXPECT_EQ(one->rect.left() - 54, qRound(oneBlock.layout()->position().x()));
    // A wrapped text starts one pixel further right relative to its bubble than a single line: 53
    // instead of 54.
    EXPECT_EQ(several->rect.left() - 53, qRound(severalBlock.layout()->position().x()));

    TxButton* hit = nullptr;
    EXPECT_TRUE(
        one->hitAvatarButton(one->avatarButton.rect.center().x(), one->avatarButton.rect.center().y(), hit));
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(TxBlockData::AvatarButtonId, hit->id);
    // The centre of the bubble is no avatar, and the miss must clear the pointer left by the hit
    // before it.
    EXPECT_FALSE(one->hitAvatarButton(one->rect.center().x(), one->rect.center().y(), hit));
    EXPECT_EQ(nullptr, hit);
}

TEST_F(TxBubbleTest, theCustomerServiceAndOtherDevicesShowTheirBuiltInAvatars)
{
    TxBlockData* service = write(seed.fromService, Orvan::ROOM_TYPE_CUSTOMER_SERVICE);
    TxBlockData* device = write(seed.fromDevice, Orvan::ROOM_TYPE_MYDEVICE);
    const QImage grab = view.grabView();
    ovtest::saveScreenshot(grab, "TxBubbleTest-builtin");
    AvatarMgr* avatars = AvatarMgr::instance(true);
    const QImage feedback = avatars->builtinAvatar(AvatarMgr::Feedback, QSize(30, 30));
    const QImage computer = avatars->builtinAvatar(AvatarMgr::Device, QSize(30, 30));
    // Compares one pixel, near the left edge on the middle row of the 30 px avatar, with the same
    // pixel of the built-in picture.
    EXPECT_TRUE(hasColour(grab, QRect(service->avatarButton.rect.topLeft() + QPoint(2, 15), QSize(1, 1)),
                          feedback.pixelColor(2, 15)));
    EXPECT_TRUE(hasColour(grab, QRect(device->avatarButton.rect.topLeft() + QPoint(2, 15), QSize(1, 1)),
                          computer.pixelColor(2, 15)));
    // If both pictures had the same colour at this spot, the two checks above could not tell them
    // apart.
    EXPECT_NE(feedback.pixelColor(2, 15), computer.pixelColor(2, 15));
}

} // namespace

} // namespace tx_bubble_test
