// The bulletin room's view with a signed-in account: a header for every
// bulletin (no grouping), the card margins, and the card painted round header
// and body with the publisher's avatar in its corner.
#include "client/chat/AnnounceBrowser.h"

#include "client/app/User.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/TxBlockBulletin.h"
#include "client/chat/TxBlockDateTime.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Skin.h"
#include "common/util/OHelperTime.h"
#include "core/db/msgdb/MsgRecords.h"
#include "core/messaging/BulletinMsgDetail.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/gui/PaintRecorder.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <gtest/gtest.h>

namespace announce_browser_test {

namespace {

// Initialised before main runs, so the client is in place by the time the suite's set-up signs in
// through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 60172;
const char kRoom[] = "bulletin_7001";

class AnnounceBrowserTest : public ::testing::Test {
protected:
    // Signing in and seeding happen once for the whole suite. ASSERT_TRUE returns from this
    // function on failure, so neither the seed nor the bulletin room is set up after a failed
    // sign-in.
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600006172", kMe, "郑洁"));
        seed = account.seedStandard();
        account.addRoom(kRoom, "公告", Orvan::ROOM_TYPE_BULLETIN, {});
    }
    static void TearDownTestSuite()
    {
        // The unique_ptr takes over the user object but deletes it only at the end of this
        // function, so signOut still runs with the user alive.
        std::unique_ptr<User> gone(User::instance(false));
        session->signOut();
    }

    void SetUp() override
    {
        view.resize(560, 700);
        view.clearMsgs();
    }

    // Encodes the detail into the message text, stores it in the account's room and shows the
    // stored record, so the view works from what the database holds. The item is built from a
    // pointer to the local record, which outlives the insertion. The returned copy gives a test
    // the stored time.
    Orvan::RoomMsg writeBulletin(uint32_t from, const std::string& title)
    {
        Orvan::BulletinMsgDetail detail;
        detail.groupname = "星河科技";
        detail.title = title;
        detail.text = title + "：请各部门周五前提交总结。";
        detail.html = "<body><p>" + detail.text + "</p></body>";
        const Orvan::RoomMsg stored =
            account.addMessage(kRoom, from, 8, IMBusinessMngr::BulletinMsgDetail2HtmlCode(detail), 1);
        ChatMsgItem item(Orvan::ROOM_TYPE_BULLETIN, &stored);
        view.insertMsg(item);
        return stored;
    }
    // Walks the document from top to bottom, so index n belongs to the nth bulletin written.
    // Paragraphs without user data are skipped; the cast relies on every other paragraph carrying
    // a TxBlockData.
    std::vector<QTextBlock> blocksOfKind(int kind) const
    {
        std::vector<QTextBlock> found;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            auto* data = static_cast<TxBlockData*>(block.userData());
            if (data && data->kind == kind)
                found.push_back(block);
        }
        return found;
    }

    // Static, so the account and its seeded messages carry over between tests, while gtest builds
    // a new fixture, and with it a new view, for each test.
    static ovtest::ChatAccount account;
    static ovtest::ChatAccount::Seed seed;
    AnnounceBrowser view;
};

ovtest::ChatAccount AnnounceBrowserTest::account;
ovtest::ChatAccount::Seed AnnounceBrowserTest::seed;

TEST_F(AnnounceBrowserTest, everyBulletinGetsAHeaderWithNameAndTime)
{
    // Read before any bulletin is written, so the margin has to come from the empty view itself.
    EXPECT_EQ(20, view.document()->rootFrame()->frameFormat().leftMargin());
    const Orvan::RoomMsg first = writeBulletin(seed.peer, "年终总结");
    // Same sender, written back to back: the case in which a grouping view would leave out the
    // second header. The detailed checks below therefore look at index 1.
    const Orvan::RoomMsg second = writeBulletin(seed.peer, "放假通知");

    const std::vector<QTextBlock> headers = blocksOfKind(TxDateTimeBlock);
    ASSERT_EQ(2u, headers.size());
    const QString time = QString::fromStdString(OHelper::FormatTimeMs(second.time, false));
    // The name and the time are joined by two spaces, and the time is formatted from the stored
    // message rather than from the clock.
    EXPECT_EQ(QString("李娜  ") + time, headers[1].text());
    auto* header = static_cast<TxBlockDateTime*>(headers[1].userData());
    EXPECT_EQ(seed.peer, header->senderUid);
    EXPECT_EQ(QColor("#606060"), headers[1].begin().fragment().charFormat().foreground().color());
    EXPECT_EQ(30, headers[1].blockFormat().topMargin());
    EXPECT_EQ(68, headers[1].blockFormat().leftMargin());
    EXPECT_EQ(16, headers[1].blockFormat().bottomMargin());

    const std::vector<QTextBlock> bodies = blocksOfKind(TxBulletinBlock);
    ASSERT_EQ(2u, bodies.size());
    EXPECT_EQ(headers[1].next(), bodies[1]);
    EXPECT_EQ(QString("放假通知"), static_cast<TxBlockBulletin*>(bodies[1].userData())->title);
    EXPECT_EQ(70, bodies[1].blockFormat().leftMargin());
    EXPECT_EQ(16, bodies[1].blockFormat().rightMargin());
    EXPECT_EQ(50, bodies[1].blockFormat().bottomMargin());
    // No grey sender line: the header is the only paragraph before the body.
    EXPECT_EQ(headers[0].next(), bodies[0]);
}

TEST_F(AnnounceBrowserTest, theCardWrapsHeaderAndBodyWithTheAvatarInItsCorner)
{
    writeBulletin(account.me(), "版本发布");
    view.show();
    ovtest::saveScreenshot(view.grab().toImage(), "AnnounceBrowser");

    // Records the pictures painted with their target rectangles, so the card's geometry can be
    // checked without comparing pixels.
    ovtest::PaintRecorder recorder(view.viewport()->size());
    view.viewport()->render(&recorder);

    const QTextBlock header = blocksOfKind(TxDateTimeBlock).at(0);
    const QTextBlock body = header.next();
    QAbstractTextDocumentLayout* layout = view.document()->documentLayout();
    const QRect headerRect = layout->blockBoundingRect(header).toRect();
    const QRect bodyRect = layout->blockBoundingRect(body).toRect();

    // A 36 by 36 target is taken as the avatar; all other pictures count as pieces of the card and
    // are united into its outline. Uniting with the initial null rectangle simply yields the first
    // piece.
    QRectF card;
    QRectF avatar;
    for (const ovtest::PaintRecorder::Picture& picture : recorder.pictures()) {
        if (picture.target.size() == QSizeF(36, 36))
            avatar = picture.target;
        else
            card = card.united(picture.target);
    }
    ASSERT_FALSE(card.isEmpty());
    // The card reaches 22 above the header and 24 below the body; the tolerance of 1 absorbs the
    // rounding by toRect. With a header top of 50, the card starts near 28 and the avatar 20
    // further down, near 48.
    EXPECT_NEAR(headerRect.top() - 22, card.top(), 1);
    EXPECT_NEAR(bodyRect.bottom() + 24, card.bottom(), 1);
    EXPECT_EQ(QRectF(card.left() + 16, card.top() + 20, 36, 36), avatar);
    // The body learnt its content rectangle, inside its margins.
    const auto* data = static_cast<TxBlockData*>(body.userData());
    // The 70 is the body's left margin from the test above. The rectangle is read only after the
    // render, since painting fills it in.
    EXPECT_EQ(bodyRect.left() + 70, data->rect.left());
}

TEST_F(AnnounceBrowserTest, aHeaderWithoutBodyStillGetsItsCard)
{
    view.insertMsgHeader("lone", seed.peer, "李娜", 1700000000000);
    view.show();
    ovtest::PaintRecorder recorder(view.viewport()->size());
    view.viewport()->render(&recorder);
    // Counted rather than kept as a rectangle, so that an avatar painted twice would fail too.
    int avatars = 0;
    QRectF card;
    for (const ovtest::PaintRecorder::Picture& picture : recorder.pictures()) {
        if (picture.target.size() == QSizeF(36, 36))
            ++avatars;
        else
            card = card.united(picture.target);
    }
    EXPECT_EQ(1, avatars);
    const QTextBlock header = blocksOfKind(TxDateTimeBlock).at(0);
    const QRect headerRect = view.document()->documentLayout()->blockBoundingRect(header).toRect();
    EXPECT_NEAR(headerRect.top() - 22, card.top(), 1);
    // Only a lower bound: with no body to measure from, the card must reach at least 24 below the
    // header, less 1 for rounding.
    EXPECT_GE(card.bottom(), headerRect.bottom() + 24 - 1);
}

} // namespace

} // namespace announce_browser_test
