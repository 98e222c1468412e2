/*
 * Checks what the session list's delegate draws by painting single rows onto a recorder that keeps
 * texts and fills with their colours and positions, so expectations need no pixel comparison. A
 * test builds a record, alters a few fields and passes it to paint(), which hands the delegate a
 * pointer to it through a one-row item model. The last test instead puts a delegate on a real list
 * over the session model, checks the row height and saves a screenshot.
 */
#include "client/contacts/SessionListDelegate.h"

#include "client/app/User.h"
#include "client/contacts/SessionData.h"
#include "client/contacts/SessionModel.h"
#include "client/framework/Skin.h"
#include "common/util/OHelperTime.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"
#include "testing/gui/Screenshots.h"

#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace session_list_delegate_test {

namespace {

using ovtest::ContactsFixture;
using ovtest::PaintRecorder;

ContactsFixture* const contacts = ContactsFixture::install();

// The same width and row height as the list in the last test.
const QSize kRow(280, 59);

class SessionListDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }

    SessionListDelegateTest() : delegate(&list) { model.appendRow(new QStandardItem); }

    // Paints one row of the record at the list's item height.
    void paint(SessionData& s, PaintRecorder& rec)
    {
        // The variant holds a pointer and no copy, so the record must outlive the painting.
        model.item(0)->setData(QVariant::fromValue(&s), Qt::DisplayRole);
        QStyleOptionViewItem option;
        // initFrom also fills in rect and state from the list widget, so both are set after it:
        // the row lies at the origin, enabled and not selected.
        option.initFrom(&list);
        option.rect = QRect(QPoint(0, 0), kRow);
        option.state = QStyle::State_Enabled;
        QPainter painter(&rec);
        delegate.paint(&painter, option, model.index(0, 0));
    }

    // Room type 1 gets the id of a single chat and any other type the group's id, so the devices
    // case differs from the group cases by type alone.
    static SessionData record(int roomType, int unread)
    {
        SessionData s;
        s.roomType = roomType;
        s.roomId = roomType == 1 ? "10002@im.orvan.net" : "wucan@conference.im.orvan.net";
        s.name = "午餐小分队";
        s.msgType = 1;
        s.senderName = "李娜";
        s.text = "算我一个！";
        s.time = uint64_t(OHelper::GetServerTime());
        s.unreadCount = unread;
        return s;
    }

    // The badge is told apart by its white pen; a null result means that no white text was drawn.
    static const PaintRecorder::Text* whiteText(const PaintRecorder& rec)
    {
        for (const PaintRecorder::Text& t : rec.texts()) {
            if (t.pen == QColor(Qt::white))
                return &t;
        }
        return nullptr;
    }

    // Declared before the delegate, which is constructed with a pointer to it, and therefore
    // destroyed after it.
    QListView list;
    QStandardItemModel model;
    SessionListDelegate delegate;
};

struct BadgeCase {
    const char* name;
    int roomType;
    int unread;
    const char* badge; // null: no badge
};

class SessionBadgeTest : public SessionListDelegateTest, public ::testing::WithParamInterface<BadgeCase> {};

// The cases stand on both sides of the limit: 99 is printed as it is and 100 becomes "99+". No
// badge is expected for 0 unread messages, nor for room type 4 although it has 5.
TEST_P(SessionBadgeTest, theBadgeShowsTheCountUpTo99AndNeverOnTheDevicesRow)
{
    SessionData s = record(GetParam().roomType, GetParam().unread);
    PaintRecorder rec(kRow);
    paint(s, rec);
    const PaintRecorder::Text* badge = whiteText(rec);
    if (!GetParam().badge) {
        EXPECT_FALSE(badge) << rec.allText().toStdString();
        return;
    }
    ASSERT_TRUE(badge) << rec.allText().toStdString();
    EXPECT_EQ(QString::fromUtf8(GetParam().badge), badge->text);
    EXPECT_LT(badge->baseline.x() + badge->width, 57.5); // right edge of the badge at x = 57
}

INSTANTIATE_TEST_SUITE_P(Counts, SessionBadgeTest,
                         ::testing::Values(BadgeCase{"one", 2, 1, "1"}, BadgeCase{"ninetyNine", 2, 99, "99"},
                                           BadgeCase{"hundred", 2, 100, "99+"},
                                           BadgeCase{"none", 2, 0, nullptr},
                                           BadgeCase{"devices", 4, 5, nullptr}),
                         [](const ::testing::TestParamInfo<BadgeCase>& info) {
                             // Becomes the last part of the test's name, where gtest allows
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST_F(SessionListDelegateTest, pinnedRowsAreFilledLightGreyFirst)
{
    SessionData s = record(2, 0);
    for (bool pinned : {false, true}) {
        s.topMost = pinned;
        PaintRecorder rec(kRow);
        paint(s, rec);
        // The grey has to be the first fill and cover the whole row, since a later one would paint
        // over what is already there. An unpinned row may start with another fill or have none.
        const bool filled = !rec.fills().empty() && rec.fills().front().brush == QColor(0xF6, 0xF6, 0xF6) &&
                            rec.fills().front().rect == QRectF(QPoint(0, 0), kRow);
        EXPECT_EQ(pinned, filled);
    }
}

TEST_F(SessionListDelegateTest, theMentionMarkerShowsOnlyWhileUnreadAndTheSummaryFollowsIt)
{
    SessionData s = record(2, 3);
    s.atMe = true;
    PaintRecorder rec(kRow);
    paint(s, rec);
    const PaintRecorder::Text* marker = rec.findText("[有人@你] ");
    ASSERT_TRUE(marker) << rec.allText().toStdString();
    EXPECT_EQ(QColor(0x00, 0x7C, 0xDB), marker->pen);
    const PaintRecorder::Text* summary = rec.findText("李娜：算我一个！");
    ASSERT_TRUE(summary) << rec.allText().toStdString();
    // The summary begins where the marker's text ends, its trailing space included; half a pixel
    // is left for rounding.
    EXPECT_GE(summary->baseline.x(), marker->baseline.x() + marker->width - 0.5);
    EXPECT_EQ(QColor(0x80, 0x80, 0x80), summary->pen);

    // atMe stays set, so the missing marker is due to the unread count alone.
    s.unreadCount = 0;
    PaintRecorder read(kRow);
    paint(s, read);
    EXPECT_FALSE(read.findText("[有人@你] "));
    ASSERT_TRUE(read.findText("李娜：算我一个！"));
    // Without the marker the summary moves back to the left edge of the text column, at x = 62;
    // the cast drops a fraction.
    EXPECT_EQ(62, int(read.findText("李娜：算我一个！")->baseline.x()));
}

TEST_F(SessionListDelegateTest, summariesTakeKindTagsAndSenderPrefixesByRoomType)
{
    // Room types 2 and 3 put the sender before the text, type 1 does not. A recalled message and
    // message type 0 lose the prefix even in a group, and types 6 and 5 show a tag in place of the
    // text.
    struct Case {
        int roomType;
        int msgType;
        bool recalled;
        const char* expected;
    } cases[] = {
        {2, 1, false, "李娜：算我一个！"}, {2, 6, false, "李娜：[图片]"},     {2, 1, true, "算我一个！"},
        {2, 0, false, "算我一个！"},       {3, 1, false, "李娜：算我一个！"}, {1, 5, false, "[文件]"},
    };
    for (const Case& c : cases) {
        SessionData s = record(c.roomType, 0);
        s.msgType = c.msgType;
        s.recalled = c.recalled;
        PaintRecorder rec(kRow);
        paint(s, rec);
        EXPECT_TRUE(rec.findText(QString::fromUtf8(c.expected)))
            << c.expected << " in " << rec.allText().toStdString();
    }
}

TEST_F(SessionListDelegateTest, theSessionListLooksRight)
{
    SessionModel* sessions = SessionModel::instance(true);
    list.resize(280, 59 * 9);
    list.setObjectName("listSession");
    list.setFrameShape(QFrame::NoFrame);
    list.setStyleSheet("QListView#listSession::item { height: 59px; }");
    list.setModel(sessions);
    list.setItemDelegate(new SessionListDelegate(&list));
    const std::string wucan = ContactsFixture::groupRoom("wucan");
    sessions->setTopMost(wucan, true);
    // The record is changed in place without a signal from the model, which is enough here because
    // the list has not been shown yet.
    if (SessionData* s = sessions->findSession(wucan)) {
        s->atMe = true;
        s->muted = true;
    }
    list.show();
    ASSERT_EQ(59, list.visualRect(sessions->index(0)).height());
    const QString path = ovtest::saveScreenshot(list.grab().toImage(), "session-list");
    EXPECT_FALSE(path.isEmpty());
    // An item view falls back to an empty model when its own is destroyed, so the list member may
    // outlive this one.
    delete sessions;
}

} // namespace

} // namespace session_list_delegate_test
