// The header, tip, separator, link-button, button-row, card, bulletin,
// mass-send and mention objects written into an offscreen view: their
// sizes, the buttons their painting lays out, the card's names read from
// cards stored through the core, and grabs for review.
#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxAtSomeBodyData.h"
#include "client/chat/TxAtSomeBodyObject.h"
#include "client/chat/TxBlockBulletin.h"
#include "client/chat/TxBlockButtons.h"
#include "client/chat/TxBlockCardData.h"
#include "client/chat/TxBlockDateTime.h"
#include "client/chat/TxBlockKinds.h"
#include "client/chat/TxBlockLinkButton.h"
#include "client/chat/TxBlockSeparatorData.h"
#include "client/chat/TxBlockTipData.h"
#include "client/chat/TxGroupSendMsgData.h"
#include "client/chat/TxUserObject.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/ChatTestView.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCharFormat>

#include <gtest/gtest.h>

namespace tx_object_blocks_test {

namespace {

// Checks chat objects at three levels: data objects built alone for their sizes and names, single
// objects drawn into a white image for exact pixels, and whole views grabbed after writeBlock() or
// writeObject(). Button rectangles are filled in by the drawing, so the tests draw or grab before
// they read them. The account and its seeded members are shared by the suite and supply the names
// that the cards look up. Each test has its own view, which serves as parent of the data objects.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60121;

class TxObjectBlocksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The emoticons and the skin have to be ready before anything is painted, and the account
        // has to be signed in before it can be seeded.
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006121", kMe, "周明"));
        seed = account.seedStandard();
    }
    static void TearDownTestSuite()
    {
        // Holds the User until the end of the scope, so it is deleted after the sign-out.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    // The caller owns the result: keep it in a unique_ptr or hand it to the view with
    // writeObject(). The item lives only until this returns, so callers read the fields that
    // setMsgItem() has filled.
    TxBlockCardData* card(const Orvan::RoomMsg& msg)
    {
        const ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &msg);
        auto* data = new TxBlockCardData(&view);
        data->setMsgItem(item);
        return data;
    }
    // Stores an organisation card sent by the peer. Either name may be empty, which is how the
    // order of fallbacks is tested.
    Orvan::RoomMsg orgCard(const std::string& orgName, const std::string& name, uint32_t uid)
    {
        Orvan::OrgCard stored;
        stored.uid = uid;
        stored.name = name;
        stored.org_name = orgName;
        return account.addOrgCard(seed.single, seed.peer, stored);
    }

    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    ovtest::ChatTestView view;
};

ovtest::ChatAccount TxObjectBlocksTest::account;
ovtest::ChatAccount::Seed TxObjectBlocksTest::seed;

TEST_F(TxObjectBlocksTest, ObjectsTakeTheirSizes)
{
    EXPECT_EQ(QSizeF(260, 18), TxBlockSeparatorData(&view).intrinsicSize());
    TxBlockLinkButton link(7, QStringLiteral("查看更多消息"), &view);
    EXPECT_EQ(QSizeF(260, 22), link.intrinsicSize());
    // A link button is an inline object with exactly one button, which carries the id given to the
    // constructor.
    EXPECT_EQ(TxInlineObjectBlock, link.kind);
    ASSERT_EQ(1u, link.buttons.size());
    EXPECT_EQ(7, link.buttons.front()->id);
    TxBlockCardData userCard(&view);
    EXPECT_EQ(QSizeF(238, 95), userCard.intrinsicSize());
    EXPECT_EQ(QStringLiteral("查看"), userCard.buttons.front()->caption);
    TxBlockBulletin bulletin(&view);
    // The one width here that follows the view; the other objects have a fixed size.
    EXPECT_EQ(QSizeF(view.width() - 146, 125), bulletin.intrinsicSize());
    EXPECT_EQ(QStringLiteral("阅读全文"), bulletin.buttons.front()->caption);

    // Formats without their data take no space.
    TxAtSomeBodyObject mentions;
    QTextCharFormat mention;
    // The object type alone makes the layout ask for a size. With no data attached the answer has
    // to be zero, not a crash or a gap in the text.
    mention.setObjectType(TxAtSomeBodyObjectType);
    EXPECT_EQ(QSizeF(0, 0), mentions.intrinsicSize(view.document(), 0, mention));
    TxUserObject objects;
    QTextCharFormat object;
    object.setObjectType(TxChatObjectType);
    EXPECT_TRUE(objects.intrinsicSize(view.document(), 0, object).isEmpty());
    // A mention with data is its text's width.
    QTextCursor cursor(view.document());
    TxAtSomeBodyData* data = mentions.insertMention(cursor, 5, QStringLiteral("王磊"), true);
    // The text includes the @ and a trailing space, and the width checked below covers both.
    EXPECT_EQ(QStringLiteral("@王磊 "), data->text);
    // The document was empty before the insertion, so the mention is the first fragment of the
    // first block.
    const QTextCharFormat written = view.document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(QFontMetrics(mentions.font).horizontalAdvance(data->text),
              mentions.intrinsicSize(view.document(), 0, written).width());
}

TEST_F(TxObjectBlocksTest, CardsShowTheStoredNames)
{
    Orvan::UserCard user;
    user.uid = seed.members[2];
    user.name = "刘洋";
    // The card goes to a unique_ptr, as it is not written into the view.
    std::unique_ptr<TxBlockCardData> fromUser(card(account.addUserCard(seed.single, seed.peer, user)));
    // Type 3 is a user's card, type 4 further down an organisation's.
    EXPECT_EQ(3, fromUser->cardType);
    EXPECT_EQ(seed.members[2], fromUser->cardUid);
    EXPECT_EQ(QStringLiteral("刘洋"), fromUser->cardName);
    EXPECT_TRUE(fromUser->cardPicture.isNull()) << "no picture stored for the message";

    // The three organisation cards go through the fallbacks: the organisation's name wins, then
    // the name on the card, and with both empty the name stored for the uid, here 赵强.
    std::unique_ptr<TxBlockCardData> withOrg(card(orgCard("星河科技", "陈静", seed.members[3])));
    EXPECT_EQ(QStringLiteral("星河科技"), withOrg->cardName);
    std::unique_ptr<TxBlockCardData> memberName(card(orgCard("", "陈静", seed.members[3])));
    EXPECT_EQ(QStringLiteral("陈静"), memberName->cardName);
    std::unique_ptr<TxBlockCardData> storedName(card(orgCard("", "", seed.members[4])));
    EXPECT_EQ(4, storedName->cardType);
    EXPECT_EQ(QStringLiteral("赵强"), storedName->cardName);
}

TEST_F(TxObjectBlocksTest, BulletinDecodesItsHtml)
{
    Orvan::BulletinMsgDetail detail;
    detail.groupname = "星河科技";
    detail.title = "关于元旦放假的通知";
    // The spaces at both ends must not reach the summary.
    detail.text = "  各位同事：元旦放假三天，请提前安排好工作。  ";
    detail.html = "<html><body><p>各位同事：元旦放假三天，请提前安排好工作。</p></body></html>";
    TxBlockBulletin bulletin(&view);
    // The HTML comes from the core's own encoder, so the test covers the round trip: a change to
    // the format on one side alone breaks it.
    bulletin.setBulletinHtml(IMBusinessMngr::BulletinMsgDetail2HtmlCode(detail));
    EXPECT_EQ(QStringLiteral("星河科技"), bulletin.groupName);
    EXPECT_EQ(QStringLiteral("关于元旦放假的通知"), bulletin.title);
    EXPECT_EQ(QStringLiteral("各位同事：元旦放假三天，请提前安排好工作。"), bulletin.summary);
}

// Allows a summed difference of 12. The separator's two tones differ by 17 per channel, 51 in all,
// and the tip band differs from white by 17 + 14 + 10 = 41, so neither pair can be confused.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) <= 12;
}

// A new QImage has undefined content, so it is filled; pixels that the drawing leaves alone then
// compare equal to white.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

TEST_F(TxObjectBlocksTest, SeparatorDrawsTwoToneLinesBesideItsText)
{
    QImage image = blank(260, 18);
    {
        // The inner scope ends the painter, so the drawing is complete before any pixel is read.
        QPainter painter(&image);
        TxBlockSeparatorData(&view).drawObject(&painter, QRect(0, 0, 260, 18));
    }
    // x0 = (260 - 105) >> 1 = 77; the darker 34 px next to the text, the lighter 25 outside.
    const QColor dark("#cbced8"), light("#dcdfe9");
    // On the left the dark part covers 77 - 34 = 43 to 76 and the light part 18 to 42. The samples
    // lie at or next to those ends, so a line that is shifted or too short shows up. Row 9 is the
    // middle of the 18.
    for (int x : {44, 76, 183, 215})
        EXPECT_TRUE(near(dark, image.pixelColor(x, 9))) << x;
    for (int x : {19, 42, 218, 240})
        EXPECT_TRUE(near(light, image.pixelColor(x, 9))) << x;
    for (int x : {10, 250})
        EXPECT_EQ(QColor(Qt::white), image.pixelColor(x, 9)) << x;
    ovtest::saveScreenshot(image, QStringLiteral("chat-separator"));
}

TEST_F(TxObjectBlocksTest, LinkCaptionIsCentredWithItsPictureFivePixelsLeft)
{
    QImage image = blank(260, 22);
    TxBlockLinkButton link(3, QStringLiteral("查看更多消息"), &view);
    ASSERT_FALSE(link.picture.isNull());
    // The width in logical pixels, as a picture for a high-density screen has more columns than it
    // takes up in the layout.
    const int pictureWidth = qRound(link.picture.width() / link.picture.devicePixelRatio());
    {
        QPainter painter(&image);
        link.drawObject(&painter, QRect(0, 0, 260, 22));
    }
    const QRect caption = link.buttons.front()->rect;
    // For example, a caption 72 px wide with a 16 px picture starts at (259 - 72 + 1) / 2 + 16 - 5
    // = 105.
    EXPECT_EQ((259 - caption.width() + 1) / 2 + pictureWidth - 5, caption.left());
    EXPECT_NEAR(11, (caption.top() + caption.bottom()) / 2, 1);
    // The picture (theme blue) stands in the 16 px left of the 5 px gap.
    bool pictureSeen = false;
    // One bluish pixel on the middle row is enough; the shape of the picture does not matter.
    for (int x = caption.left() - 5 - pictureWidth; x < caption.left() - 5; ++x)
        pictureSeen = pictureSeen || image.pixelColor(x, 11).blue() > image.pixelColor(x, 11).red() + 40;
    EXPECT_TRUE(pictureSeen);
    // These are the four columns next to the caption, which must stay white between picture and
    // text.
    for (int x = caption.left() - 4; x < caption.left(); ++x)
        EXPECT_EQ(QColor(Qt::white), image.pixelColor(x, 11)) << x;
}

// The tip band's left and right ends on the paragraph's middle row.
std::pair<int, int> bandEnds(const QImage& image, int y)
{
    const QColor band("#eef1f5");
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (near(band, image.pixelColor(x, y))) {
            left = left < 0 ? x : left;
            right = x;
        }
    }
    return {left, right};
}

TEST_F(TxObjectBlocksTest, TipBandIsTwentyPixelsWiderThanTheTextOnEachSide)
{
    auto* plain = new TxBlockTipData(&view);
    view.writeBlock(plain, QStringLiteral("王磊 加入了群聊"));
    auto* withIcon = new TxBlockTipData(&view);
    withIcon->setIcon(getStatusPixmap(9));
    view.writeBlock(withIcon, QStringLiteral("对方已收到文件"));
    const QImage image = view.grabView();
    // Positions in the document are used below as pixel positions in the grab, which is valid only
    // at a ratio of 1.
    ASSERT_EQ(1.0, image.devicePixelRatio());
    const int documentWidth = view.document()->size().toSize().width();
    for (TxBlockTipData* tip : {plain, withIcon}) {
        QTextBlock block = view.document()->begin();
        // Ends because both tips were written into this document; a tip that is not in it would
        // run the loop forever.
        while (block.userData() != tip)
            block = block.next();
        int lines = 0;
        const int width = TxBlockData::textWidth(block, lines);
        // The text is centred in the document. With a width of 500 and a text of 100, x is 200 and
        // the plain band runs from about 180 to 320.
        const int x = (documentWidth - width) / 2;
        const QRect paragraph = view.document()->documentLayout()->blockBoundingRect(block).toRect();
        const std::pair<int, int> ends = bandEnds(image, paragraph.center().y());
        // The picture's outermost columns are anti-aliased: a pixel of slack.
        EXPECT_NEAR(x - (tip->icon.isNull() ? 20 : 26), ends.first, 1);
        EXPECT_NEAR(x + width + 20, ends.second, 1);
    }
}

// Every block kind in one view: the grab is saved for review and the
// buttons the painting lays out stand inside their objects.
TEST_F(TxObjectBlocksTest, BlocksPaintTheirParts)
{
    // High enough to show all the blocks at once, since the checks below need each object painted.
    view.resize(560, 900);
    auto* header = new TxBlockDateTime(&view);
    header->headerName = QStringLiteral("李娜");
    header->timeText = QStringLiteral("10:24");
    view.writeBlock(header, QStringLiteral("<span style=\"color:#808080\">李娜 10:24</span>"));
    auto* tip = new TxBlockTipData(&view);
    view.writeBlock(tip, QStringLiteral("<p align=\"center\">王磊 加入了群聊</p>"));
    auto* iconTip = new TxBlockTipData(&view);
    iconTip->setIcon(getStatusPixmap(9));
    view.writeBlock(iconTip, QStringLiteral("<p align=\"center\">对方已收到文件</p>"));
    view.writeObject(new TxBlockSeparatorData(&view));
    auto* link = new TxBlockLinkButton(3, QStringLiteral("查看更多消息"), &view);
    view.writeObject(link);
    // The view takes the card over from here, so there is no unique_ptr as in the tests that read
    // names.
    TxBlockCardData* userCard = card(account.message(seed.card));
    view.writeObject(userCard);
    auto* bulletin = new TxBlockBulletin(&view);
    bulletin->title = QStringLiteral("关于元旦放假的通知");
    // Six repeats make the summary far longer than its box, so the grab shows how the text is cut
    // to fit.
    bulletin->summary = QStringLiteral("各位同事：元旦放假三天，请提前安排好工作。").repeated(6);
    bulletin->kind = TxBulletinBlock;
    view.writeObject(bulletin);
    auto* buttons = new TxBlockButtons(&view);
    // Wide enough for its picture: the last of the three pictures sets the width that is checked
    // below.
    buttons->addImageButton(16, QStringLiteral("继续发消息"), getStatusPixmap(29), getStatusPixmap(30),
                            getStatusPixmap(31));
    view.writeObject(buttons);
    ovtest::saveScreenshot(view.grabView(), QStringLiteral("chat-view-blocks"));

    const QRect linkButton = link->buttons.front()->rect;
    EXPECT_FALSE(linkButton.isEmpty());
    EXPECT_TRUE(userCard->buttons.front()->rect.isValid());
    EXPECT_TRUE(bulletin->buttons.front()->rect.isValid());
    EXPECT_GT(bulletin->buttons.front()->rect.width(), 20);
    // The row is as wide as the picture in logical pixels plus 10.
    EXPECT_EQ(getStatusPixmap(31).width() / getStatusPixmap(31).devicePixelRatio() + 10,
              buttons->intrinsicSize().width());
    EXPECT_TRUE(buttons->buttons.front()->rect.isValid());
    // None of them paints a bubble or an avatar.
    for (TxBlockData* data : {static_cast<TxBlockData*>(header), static_cast<TxBlockData*>(link),
                              static_cast<TxBlockData*>(buttons)})
        EXPECT_TRUE(data->avatarButton.rect.isEmpty());
}

} // namespace

} // namespace tx_object_blocks_test
