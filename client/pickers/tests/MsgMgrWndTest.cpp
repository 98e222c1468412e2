// The message manager over a signed-in account's stored history: record
// pages of a conversation of 130 messages, titles and tabs, the search
// overview, all hits, one conversation's hits, the context of a hit, the way
// back and the scopes against a held clock.
#include "client/pickers/MsgMgrWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/chat/ChatBrowserActions.h"
#include "client/chat/ChatMsgItem.h"
#include "client/chat/MsgRecordBrowser.h"
#include "client/chat/TxBlockFileData.h"
#include "client/chat/TxBlockData.h"
#include "client/chat/TxBlockKinds.h"
#include "client/framework/Picview.h"
#include "client/framework/PicviewWnd.h"
#include "client/framework/Skin.h"
#include "client/pickers/tests/HistoryWindowsSuite.h"
#include "client/framework/UsrDefMenu.h"
#include "client/pickers/HistoryWindows.h"
#include "client/pickers/SearchScopeWnd.h"
#include "core/im/IMDomain.h"
#include "core/messaging/IMBusinessMngr.h"
#include "testing/chat/ChatAccount.h"
#include "testing/chat/ChatOpenerRecorder.h"
#include "testing/chat/EmoticonSubset.h"
#include "testing/chat/ProfileCardRecorder.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/MouseInput.h"
#include "testing/gui/QStringPrint.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/TestClock.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace msg_mgr_wnd_test {
namespace {

namespace {

// Installed during static initialisation; the suite signs its account in and out again.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 55501;
const uint32_t kLiNa = kMe + 1;
const uint32_t kWangLei = kMe + 2;
const uint32_t kLiuYang = kMe + 3;
const int64_t kDay = 86400000LL;
// The three keys must not occur in each other's messages or in those of the long conversation: the
// expected totals of 130, 9 and 1 hits rest on that.
const char kHitKey[] = "周会纪要";
const char kOverviewKey[] = "预算表";
const char kScopeKey[] = "年度盘点";

ovtest::ChatAccount account;

// The history: a single chat of 130 messages (numbered from 1, oldest first;
// two recalled, two events), 130 hits of kHitKey alternating between a
// second single chat and a group, and hits of kOverviewKey in rooms of every
// type.
struct History {
    std::string record, chat, pictures, group, dotsGroup, bulletin, devices, service;
    // The empty first entry fills index 0, so that recordIds[n] and hitIds[n] belong to message n
    // as counted from 1.
    std::vector<std::string> recordIds{""};
    std::vector<std::string> hitIds{""};
    std::vector<std::string> picturePaths;
    std::string bulletinMsg, bulletinHtml;
    std::string scopeHit;
    int64_t scopeHitTime = 0;
    int64_t lastTime = 0;
};
History history;
// These numbers must agree with SetUpTestSuite, which stores 5 and 125 with read value 2 and 64
// and 100 with kind 0. They are left out of what the view shows but still count towards the length
// of a page.
const std::set<int> kHidden = {5, 64, 100, 125};

// Both ends are included. recordRange(70, 130) covers 61 numbers and gives 59 ids, because 100 and
// 125 are hidden.
std::vector<std::string> recordRange(int first, int last)
{
    std::vector<std::string> ids;
    for (int n = first; n <= last; ++n) {
        if (!kHidden.count(n))
            ids.push_back(history.recordIds[n]);
    }
    return ids;
}

// Both ends are included, hence the + 1 on the end iterator: hitRange(121, 130) gives ten ids.
std::vector<std::string> hitRange(int first, int last)
{
    return std::vector<std::string>(history.hitIds.begin() + first, history.hitIds.begin() + last + 1);
}

// Collects the blocks that stand for messages and passes over headers and other lines, which have
// no data or another kind. The document owns the data, so the pointers hold only until the page is
// written again; tests fetch them anew after paging.
std::vector<TxBlockData*> messageBlocks(const MsgRecordBrowser* view)
{
    std::vector<TxBlockData*> blocks;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        auto* data = static_cast<TxBlockData*>(block.userData());
        if (data && isMsgBlockKind(data->kind))
            blocks.push_back(data);
    }
    return blocks;
}

// The ids of the messages written into the view, in order.
std::vector<std::string> shownIds(const MsgRecordBrowser* view)
{
    std::vector<std::string> ids;
    for (const TxBlockData* data : messageBlocks(view))
        ids.push_back(data->msgId);
    return ids;
}

// The window as it shows once its layouts have followed the changes.
void screenshot(MsgMgrWnd* wnd, const QString& name)
{
    QCoreApplication::processEvents();
    ovtest::saveScreenshot(wnd->grab().toImage(), name);
}

QStringList lines(const MsgRecordBrowser* view)
{
    QStringList texts;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        // Written as HTML, blanks come back as non-breaking spaces.
        if (!block.text().isEmpty())
            texts << block.text().replace(QChar::Nbsp, QLatin1Char(' '));
    }
    return texts;
}

// The bulletin detail windows as the history window sees them: recorded.
class RecordedWindows : public HistoryWindows {
public:
    RecordedWindows() { MsgMgrWnd::setWindows(this); }
    ~RecordedWindows() override { MsgMgrWnd::setWindows(nullptr); }
    bool openBulletinDetail(int flag, const std::string& text, const std::string& msgId) override
    {
        opened << QString("bulletin %1 %2 %3")
                      .arg(flag)
                      .arg(QString::fromStdString(msgId), QString::fromStdString(text));
        return true;
    }
    QStringList opened;
};

// A vertical wheel step over the view, as the platform delivers it.
void wheel(MsgRecordBrowser* view, int delta)
{
    const QPoint centre = view->viewport()->rect().center();
    // The delta goes in as the angle, where 120 is one notch of an ordinary wheel; a negative
    // value scrolls down. The event is sent to the viewport, and sendEvent returns only after it
    // was handled, so the page can be checked right away.
    QWheelEvent event(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
}

class MsgMgrWndTest : public ::testing::Test {
protected:
    // Builds the history once for the suite. The order of the calls matters: the account signs in
    // first, rooms exist before their messages, and messages are stored oldest first, as the
    // numbers in the expected pages assume.
    static void SetUpTestSuite()
    {
        ovtest::initEmoticonSubset();
        Skin::instance(true)->init();
        ASSERT_TRUE(account.signIn(*session, "13600005505", kMe, "周明"));
        // As the program hands it over at start-up.
        Picview::picview()->setIMMngr(QtOrvanClient::instance()->IMMngr());
        account.addUsers({{kLiNa, "李娜"}, {kWangLei, "王磊"}, {kLiuYang, "刘洋"}});
        // Made anew each round (--gtest_repeat), in the round's account.
        History& h = history;
        // A repeated round would otherwise append its ids to those of the round before, and
        // recordIds[n] would no longer be message n of the current account.
        h = History();
        h.record = IMBusinessMngr::GetRoomIdForSingleChat(kLiNa);
        h.chat = IMBusinessMngr::GetRoomIdForSingleChat(kWangLei);
        h.pictures = IMBusinessMngr::GetRoomIdForSingleChat(kLiuYang);
        h.group = "project-" + std::to_string(kMe) + "@" + IMDomain::Conference();
        h.dotsGroup = "rd-" + std::to_string(kMe) + "@" + IMDomain::Conference();
        h.bulletin = IMBusinessMngr::GetBulletinRoomId(3100);
        h.devices = IMBusinessMngr::GetMyDeviceRoom();
        h.service = IMDomain::CustomerService();
        account.addRoom(h.record, "李娜", Orvan::ROOM_TYPE_CHAT, {kLiNa});
        account.addRoom(h.chat, "王磊", Orvan::ROOM_TYPE_CHAT, {kWangLei});
        account.addRoom(h.pictures, "刘洋", Orvan::ROOM_TYPE_CHAT, {kLiuYang});
        for (const char* colour : {"#e57373", "#64b5f6", "#81c784"}) {
            // colour + 1 skips the number sign, so "#e57373" gives the name history-e57373.
            const std::string path =
                account.writePicture(std::string("history-") + (colour + 1), 160, 90, QColor(colour));
            h.picturePaths.push_back(path);
            account.addMessage(h.pictures, kLiuYang, 6, path, 1);
        }
        account.addRoom(h.group, "项目讨论组", Orvan::ROOM_TYPE_GROUPCHAT, {kLiNa, kWangLei});
        account.addRoom(h.dotsGroup, "技术交流群...", Orvan::ROOM_TYPE_GROUPCHAT, {kLiNa});
        account.addRoom(h.bulletin, "星河公告", Orvan::ROOM_TYPE_BULLETIN, {});
        account.addRoom(h.devices, "", Orvan::ROOM_TYPE_MYDEVICE, {});
        account.addRoom(h.service, "", Orvan::ROOM_TYPE_CUSTOMER_SERVICE, {});

        Orvan::BulletinMsgDetail bulletin;
        bulletin.groupname = "星河科技";
        bulletin.title = "年会通知";
        bulletin.text = "周五下午三点全员大会。";
        h.bulletinHtml = IMBusinessMngr::BulletinMsgDetail2HtmlCode(bulletin);
        h.bulletinMsg = account.addMessage(h.bulletin, 0, 8, h.bulletinHtml, 1).id;
        h.scopeHit = account.addMessage(h.chat, kWangLei, 1, std::string(kScopeKey) + "的安排", 1).id;
        // The time is read back from the stored message, so the 89 and 91 days of the scope test
        // count from exactly what the search compares.
        h.scopeHitTime = account.message(h.scopeHit).time;
        for (int n = 1; n <= 130; ++n) {
            // Messages 64 and 100 get kind 0 and messages 5 and 125 read value 2; the four make up
            // kHidden. Odd numbers come from 李娜, even ones are stored with sender 0.
            const int kind = n == 64 || n == 100 ? 0 : 1;
            const int read = n == 5 || n == 125 ? 2 : 1;
            h.recordIds.push_back(
                account.addMessage(h.record, n % 2 ? kLiNa : 0, kind, "第" + std::to_string(n) + "条", read)
                    .id);
        }
        for (int n = 1; n <= 130; ++n) {
            const std::string text = std::string(kHitKey) + " " + std::to_string(n);
            // Odd hits go to the single chat and even ones to the group, 65 each, so a page of all
            // hits changes conversation at every message.
            h.hitIds.push_back(account.addMessage(n % 2 ? h.chat : h.group, kWangLei, 1, text, 1).id);
        }
        const std::string key = kOverviewKey;
        // 2 + 3 + 1 + 1 + 1 + 1 makes the 9 hits of the overview test. The loop runs last, so
        // lastTime ends as the time of the newest message, from which the tests set their clocks.
        for (const auto& [room, count] : std::vector<std::pair<std::string, int>>{{h.chat, 2},
                                                                                  {h.group, 3},
                                                                                  {h.dotsGroup, 1},
                                                                                  {h.bulletin, 1},
                                                                                  {h.devices, 1},
                                                                                  {h.service, 1}}) {
            for (int i = 0; i < count; ++i)
                h.lastTime =
                    account.addMessage(room, 0, 1, key + "第" + std::to_string(i + 1) + "版", 1).time;
        }
    }
    static void TearDownTestSuite() { ovtest::endSignedInSuite(session); }
    // The windows are single instances and would carry their tab, scope and page into the next
    // test.
    void TearDown() override { ovtest::closeHistoryWindows(); }

    // An empty room id opens the tab of the room type without naming a conversation; the list then
    // stands on its first row, as the tabs test checks.
    static MsgMgrWnd* open(int roomType, const std::string& roomId)
    {
        MsgMgrWnd* wnd = MsgMgrWnd::instance(true);
        wnd->showRoom(roomType, roomId);
        wnd->show();
        return wnd;
    }
    static QPushButton* button(MsgMgrWnd* wnd, const char* name)
    {
        auto* b = wnd->findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    static QString title(MsgMgrWnd* wnd) { return wnd->findChild<QLabel*>("labelTip")->text(); }
    // Return in the edit starts the search, so the window's own key handling is part of what is
    // tested.
    static void search(MsgMgrWnd* wnd, const QString& key)
    {
        auto* edit = wnd->findChild<QLineEdit*>("lineEdit");
        edit->setText(key);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Double-clicks the first written line that starts with the text.
    static void doubleClickLine(MsgMgrWnd* wnd, const QString& start)
    {
        MsgRecordBrowser* view = wnd->view();
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            const QString text = block.text().replace(QChar::Nbsp, QLatin1Char(' '));
            // A line without data has no rectangle to click, so it is passed over even when its
            // text fits.
            if (!text.startsWith(start) || !block.userData())
                continue;
            QTextCursor cursor(block);
            // The order counts: the line is scrolled into view first, and only then does the grab
            // lay out the rectangles, so that the centre taken for the click is where the line now
            // stands.
            view->setTextCursor(cursor);
            view->ensureCursorVisible();
            view->grab(); // lays out the message rectangles
            ovtest::ViewMouse(*view).doubleClick(static_cast<TxBlockData*>(block.userData())->rect.center());
            return;
        }
        ADD_FAILURE() << "no line starts with " << start.toStdString();
    }
};

TEST_F(MsgMgrWndTest, textDisplayWidthWeighsLettersDigitsAndTheRest)
{
    // The widths fit letters at a half, digits at one and anything else at two, with the sum
    // rounded down. "abc" is 1.5 and gives 1, "a1 " is 0.5 + 1 + 2 and gives 3, and "联系人-王磊" has
    // six characters of two, which gives 12.
    const std::vector<std::pair<QString, int>> cases = {{"abc", 1}, {"123", 3}, {"中文", 4},         {"z", 0},
                                                        {"xyz", 1}, {"a1 ", 3}, {"联系人-王磊", 12}, {"", 0}};
    for (const auto& [text, width] : cases)
        EXPECT_EQ(width, MsgMgrWnd::textDisplayWidth(text)) << text.toStdString();
}

// Walks the 130 messages in both directions. Neighbouring pages repeat one message, so the reader
// keeps the connection, and hidden messages take up places: the page from 10 to 70 spans 61
// numbers but shows 60.
TEST_F(MsgMgrWndTest, recordPagesOfSixtyShareTheirBoundariesAndHideRecalledAndEvents)
{
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, history.record);
    EXPECT_EQ(wnd->windowTitle(), "消息管理器");
    EXPECT_EQ(title(wnd), "与李娜的消息记录");
    EXPECT_EQ(shownIds(wnd->view()), recordRange(70, 130)) << "the newest full page";
    screenshot(wnd, "msgmgr-record");

    struct Step {
        const char* button;
        int first, last;
        bool olderEnabled, newerEnabled;
    };
    // Going back, a page holds the shared message and 60 older ones: 70 leads to 10, and from 10
    // only 1 to 10 are left. Going forward it holds 60 with the shared one: 10 to 69, then 69 to
    // 128, then the rest. The page borders therefore depend on the way taken.
    const Step steps[] = {
        {"btnPrePage", 10, 70, true, true},    {"btnPrePage", 1, 10, false, true},
        {"btnNextPage", 10, 69, true, true},   {"btnNextPage", 69, 128, true, true},
        {"btnNextPage", 128, 130, true, false}, {"btnFirstPage", 1, 60, false, true},
        {"btnLastPage", 70, 130, true, false},
    };
    for (const Step& step : steps) {
        button(wnd, step.button)->click();
        SCOPED_TRACE(std::string(step.button) + " " + std::to_string(step.first));
        EXPECT_EQ(shownIds(wnd->view()), recordRange(step.first, step.last));
        EXPECT_EQ(button(wnd, "btnFirstPage")->isEnabled(), step.olderEnabled);
        EXPECT_EQ(button(wnd, "btnPrePage")->isEnabled(), step.olderEnabled);
        EXPECT_EQ(button(wnd, "btnNextPage")->isEnabled(), step.newerEnabled);
        EXPECT_EQ(button(wnd, "btnLastPage")->isEnabled(), step.newerEnabled);
    }
}

// Checks which tab, rows and title showRoom gives for each room type. Own devices and mass chats
// leave the window as it was, both when nothing has been shown yet and when a group is open.
TEST_F(MsgMgrWndTest, tabsTitleTheirConversationsAndOtherRoomTypesChangeNothing)
{
    MsgMgrWnd* wnd = MsgMgrWnd::instance(true);
    wnd->showRoom(Orvan::ROOM_TYPE_MYDEVICE, history.devices);
    wnd->showRoom(Orvan::ROOM_TYPE_MASSCHAT, "");
    EXPECT_EQ(wnd->roomList()->count(), 0);
    EXPECT_TRUE(title(wnd).isEmpty());
    EXPECT_TRUE(button(wnd, "btnContacts")->isChecked());

    wnd->showRoom(Orvan::ROOM_TYPE_GROUPCHAT, history.group);
    EXPECT_TRUE(button(wnd, "btnGroup")->isChecked());
    EXPECT_EQ(title(wnd), "在项目讨论组的消息记录");
    const int groups = wnd->roomList()->count();
    EXPECT_EQ(groups, 2);
    wnd->showRoom(Orvan::ROOM_TYPE_MYDEVICE, history.devices);
    wnd->showRoom(Orvan::ROOM_TYPE_MASSCHAT, history.group);
    EXPECT_TRUE(button(wnd, "btnGroup")->isChecked());
    EXPECT_EQ(wnd->roomList()->count(), groups);
    EXPECT_EQ(title(wnd), "在项目讨论组的消息记录");

    wnd->showRoom(Orvan::ROOM_TYPE_BULLETIN, history.bulletin);
    EXPECT_TRUE(button(wnd, "btnAnnounce")->isChecked());
    EXPECT_EQ(title(wnd), "星河公告的公告记录");

    // Room type 6 checks the contacts tab and lists the customer service
    // only; the contacts tab lists single chats, own devices and the service.
    const auto listed = [wnd] {
        // Role UserRole + 4 holds the name shown in a row. The names are sorted so that the
        // comparison does not depend on the order of the list.
        QStringList names;
        for (int row = 0; row < wnd->roomList()->count(); ++row)
            names << wnd->roomList()->item(row)->data(Qt::UserRole + 4).toString();
        names.sort();
        return names;
    };
    wnd->showRoom(Orvan::ROOM_TYPE_CUSTOMER_SERVICE, "");
    EXPECT_TRUE(button(wnd, "btnContacts")->isChecked());
    EXPECT_EQ(listed(), QStringList{"我的客服"});
    EXPECT_EQ(title(wnd), "与我的客服的消息记录");
    wnd->showRoom(Orvan::ROOM_TYPE_CHAT, "");
    EXPECT_EQ(listed(), (QStringList{"刘洋", "我的客服", "我的手机", "李娜", "王磊"}));
    EXPECT_EQ(wnd->roomList()->currentRow(), 0);

    // A room the tab does not list: no row, no buttons, no title.
    wnd->showRoom(Orvan::ROOM_TYPE_CHAT, history.group);
    EXPECT_EQ(wnd->roomList()->currentItem(), nullptr);
    EXPECT_FALSE(button(wnd, "btnNextPage")->isVisibleTo(wnd));
    EXPECT_TRUE(title(wnd).isEmpty());
    EXPECT_TRUE(wnd->findChild<QLabel*>("labelTip")->styleSheet().isEmpty()) << "no empty frame";
    EXPECT_TRUE(shownIds(wnd->view()).empty());
}

// Searches without a chosen conversation and checks the overview. Six rooms hold 9 hits; five of
// them get a line, and the line that leads to all hits makes six.
TEST_F(MsgMgrWndTest, overviewCountsEveryHitAndListsConversationsLongestRoomIdFirst)
{
    // The clock stands one day after the newest message, so the stored hits lie within the default
    // scope of three months.
    ovtest::TestClock clock(history.lastTime + kDay);
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, "");
    search(wnd, kOverviewKey);
    // The own devices' hit counts in the total but gets no line.
    EXPECT_EQ(title(wnd), "共搜索到9条消息记录");
    const QStringList shown = lines(wnd->view());
    ASSERT_EQ(shown.size(), 6) << shown.join("\n").toStdString();
    EXPECT_EQ(shown[0], "查看全部搜索结果");
    // Dashes fill the names up to a common width. 王磊's name measures 12 and gets 28, the project
    // group's 16 and gets 24, 40 in both cases. The name that ends in dots measures 22 by the same
    // weights and gets 16, two fewer than the others would suggest.
    EXPECT_TRUE(shown.contains("联系人-王磊" + QString(28, '-') + "--中搜索到 2 条记录"));
    EXPECT_TRUE(shown.contains("群组-技术交流群..." + QString(16, '-') + "--中搜索到 1 条记录"));
    EXPECT_TRUE(shown.contains("群组-项目讨论组" + QString(24, '-') + "--中搜索到 3 条记录"));
    for (const QString& line : shown.mid(1))
        EXPECT_TRUE(line.endsWith("条记录")) << line.toStdString();
    // Longest room id first: the project group's id is longer than the single chat's.
    EXPECT_LT(shown.indexOf(QRegExp("群组-项目讨论组.*")), shown.indexOf(QRegExp("联系人-王磊.*")));
    // An overview has a way back but no pages, so the return button shows while the four page
    // buttons are disabled.
    EXPECT_TRUE(button(wnd, "btnRet")->isVisibleTo(wnd));
    for (const char* name : {"btnFirstPage", "btnPrePage", "btnNextPage", "btnLastPage"})
        EXPECT_FALSE(button(wnd, name)->isEnabled()) << name;
    screenshot(wnd, "msgmgr-overview");
}

// Pages through the hits of both conversations together. The view opens on the remainder, 130 - 2
// * 60 = 10 hits, and not on a full page as the record view does.
TEST_F(MsgMgrWndTest, allHitsPageFromTheNewestAndShareTheirBoundaries)
{
    ovtest::TestClock clock(history.lastTime + kDay);
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, "");
    search(wnd, kHitKey);
    EXPECT_EQ(title(wnd), "共搜索到130条消息记录");
    doubleClickLine(wnd, "查看全部搜索结果");
    EXPECT_EQ(title(wnd), "已搜索到130条消息记录");
    EXPECT_FALSE(button(wnd, "btnRet")->isVisibleTo(wnd));
    EXPECT_EQ(shownIds(wnd->view()), hitRange(121, 130));
    // Hits come under the grey header of their conversation.
    EXPECT_TRUE(lines(wnd->view()).contains("联系人 - 王磊"));
    EXPECT_TRUE(lines(wnd->view()).contains("群组 - 项目讨论组"));
    screenshot(wnd, "msgmgr-all-hits");

    struct Step {
        const char* button;
        int first, last;
    };
    // The rest that fits on a page reaches the newest hit.
    const Step steps[] = {{"btnPrePage", 62, 121},   {"btnPrePage", 3, 62},    {"btnPrePage", 1, 3},
                          {"btnLastPage", 121, 130}, {"btnFirstPage", 1, 59},  {"btnNextPage", 59, 117},
                          {"btnNextPage", 117, 130}, {"btnPrePage", 58, 117}};
    // Going back, a page holds 60 hits with the shared one: 121 leads to 62, 62 to 3, and 3 to the
    // start. The first page and those after it hold 59: 1 to 59, then 59 to 117. From 117 only 13
    // newer hits remain, so that page runs to 130. The older buttons are disabled only at hit 1,
    // the newer ones only at hit 130.
    for (const Step& step : steps) {
        button(wnd, step.button)->click();
        EXPECT_EQ(shownIds(wnd->view()), hitRange(step.first, step.last)) << step.button << " " << step.first;
        for (const char* older : {"btnPrePage", "btnFirstPage"})
            EXPECT_EQ(button(wnd, older)->isEnabled(), step.first != 1) << step.button << " " << older;
        for (const char* newer : {"btnNextPage", "btnLastPage"})
            EXPECT_EQ(button(wnd, newer)->isEnabled(), step.last != 130) << step.button << " " << newer;
    }

    // A search that finds nothing still gives the overview title with 0, but writes no line, not
    // even the one for all hits.
    search(wnd, "没有这个词");
    EXPECT_EQ(title(wnd), "共搜索到0条消息记录");
    EXPECT_TRUE(lines(wnd->view()).isEmpty());
}

// Goes down from the overview to one conversation's hits and on to the context of a single hit,
// then returns step by step. Each return must restore the view above it, down to the record page
// that was open before the search.
TEST_F(MsgMgrWndTest, aHitOpensItsContextAndReturnWalksBackUpTheChain)
{
    ovtest::TestClock clock(history.lastTime + kDay);
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_GROUPCHAT, history.group);
    search(wnd, kHitKey);
    doubleClickLine(wnd, "群组-项目讨论组");
    EXPECT_TRUE(button(wnd, "btnGroup")->isChecked());
    EXPECT_EQ(title(wnd), "在项目讨论组的消息记录中搜索");
    // The group holds the 65 even hits: the last page has the newest 5.
    std::vector<std::string> even;
    // The group holds the even hits, 65 in all, and 65 - 60 leaves 5 for the last page: 122, 124,
    // 126, 128 and 130.
    for (int n = 122; n <= 130; n += 2)
        even.push_back(history.hitIds[n]);
    EXPECT_EQ(shownIds(wnd->view()), even);
    EXPECT_TRUE(button(wnd, "btnRet")->isVisibleTo(wnd));

    // The context of hit 124: a record page of the group ending with it.
    doubleClickLine(wnd, QString(kHitKey) + " 124");
    std::vector<std::string> shown = shownIds(wnd->view());
    ASSERT_FALSE(shown.empty());
    // The hit closes the page although newer messages follow it in the group, so a reader finds it
    // at the bottom with its history above.
    EXPECT_EQ(shown.back(), history.hitIds[124]);
    EXPECT_EQ(shown.size(), 61u); // 60 older ones besides
    EXPECT_EQ(title(wnd), "在项目讨论组的消息记录");
    EXPECT_NE(wnd->view()->keywordHighlighter(), nullptr);
    QListWidgetItem* row = wnd->roomList()->selectedItems().value(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->data(Qt::UserRole + 4).toString(), "项目讨论组");

    // The first return leads to the same five hits, the second to the overview and the third to
    // the record page, where the button disappears because nothing is left to go back to.
    button(wnd, "btnRet")->click();
    EXPECT_EQ(title(wnd), "在项目讨论组的消息记录中搜索");
    EXPECT_EQ(shownIds(wnd->view()), even);
    button(wnd, "btnRet")->click();
    EXPECT_EQ(title(wnd), "共搜索到130条消息记录");
    button(wnd, "btnRet")->click();
    EXPECT_EQ(title(wnd), "在项目讨论组的消息记录");
    EXPECT_FALSE(button(wnd, "btnRet")->isVisibleTo(wnd));
}

// Puts the clock on either side of the default scope's edge. At 89 days the message is found at
// once, at 91 days only after the scope is changed to everything. Scope index 2 is the three
// months, 4 is everything.
TEST_F(MsgMgrWndTest, theDefaultScopeMissesA91DayOldMessageAndAllFindsIt)
{
    struct Case {
        int64_t age;
        int defaultCount;
    };
    for (const Case& c : {Case{89 * kDay, 1}, Case{91 * kDay, 0}}) {
        ovtest::TestClock clock(history.scopeHitTime + c.age);
        MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, "");
        EXPECT_EQ(wnd->scopeIndex(), 2);
        search(wnd, kScopeKey);
        EXPECT_EQ(title(wnd), QString("共搜索到%1条消息记录").arg(c.defaultCount));

        button(wnd, "btnSearchDropped")->click();
        // The scope window is a child of the history window, so it can be found there once the
        // button has opened it.
        auto* scope = wnd->findChild<SearchScopeWnd*>();
        ASSERT_NE(scope, nullptr);
        auto* combo = scope->findChild<QComboBox*>("comboBox_time");
        EXPECT_EQ(combo->currentText(), "最近三个月");
        ovtest::saveScreenshot(scope->grab().toImage(), "search-scope");
        combo->setCurrentText("全部");
        scope->findChild<QPushButton*>("search_btn_ok")->click();
        EXPECT_EQ(wnd->scopeIndex(), 4);
        // OK repeats the search with the new scope by itself; the key is not entered again.
        EXPECT_EQ(title(wnd), "共搜索到1条消息记录");
        // Deleting the window makes the next round start with a new one at the default scope, as
        // its first check expects.
        delete wnd;
    }
}

// Scrolls past the ends of a page, which then grows instead of turning. The step differs by
// direction: one notch up adds two older messages, from 70 to 68, and one notch down adds one
// newer message, from 60 to 61.
TEST_F(MsgMgrWndTest, wheelStepsAtTheEdgesGrowThePageAndSlowSmallStepsAreDropped)
{
    ovtest::TestClock clock(history.lastTime + kDay);
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, history.record);
    MsgRecordBrowser* view = wnd->view();
    QCoreApplication::processEvents();
    // At the top of the page a notch adds two older messages.
    view->scrollToTop();
    wheel(view, 120);
    EXPECT_EQ(shownIds(view), recordRange(68, 130));
    // At the bottom of the newest page there is nothing newer.
    view->scrollToBottom();
    wheel(view, -120);
    EXPECT_EQ(shownIds(view), recordRange(68, 130));

    // At the bottom of the first page a notch adds one newer message.
    button(wnd, "btnFirstPage")->click();
    view->scrollToBottom();
    wheel(view, -120);
    EXPECT_EQ(shownIds(view), recordRange(1, 61));
    // Half notches add up while they come less than 100 ms apart.
    view->scrollToBottom();
    wheel(view, -60);
    clock.advance(100);
    wheel(view, -60);
    EXPECT_EQ(shownIds(view), recordRange(1, 61));
    wheel(view, -60);
    clock.advance(99);
    wheel(view, -60);
    EXPECT_EQ(shownIds(view), recordRange(1, 62));
}

// Uses a row of the list in two ways: a double click opens the conversation, and the context menu
// offers the card for a single chat but not for a group.
TEST_F(MsgMgrWndTest, listRowsOpenTheirConversationAndSingleChatsOfferTheCard)
{
    ovtest::ChatOpenerRecorder chats;
    ovtest::ProfileCardRecorder cards;
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, history.record);
    QListWidget* list = wnd->roomList();
    QListWidgetItem* row = list->currentItem();
    ASSERT_NE(row, nullptr);
    list->scrollToItem(row);
    QCoreApplication::processEvents();
    const QRect rect = list->visualItemRect(row);
    // The row's rectangle is in the coordinates of the list's viewport and the click is aimed at
    // the window, hence the mapping.
    ovtest::doubleClickAt(wnd, list->viewport()->mapTo(wnd, rect.center()));
    EXPECT_EQ(chats.singleChats, std::vector<uint32_t>{kLiNa});

    // The menu of a single chat row offers its card; a group row only "刷新".
    QStringList shown;
    {
        // The menu runs its own event loop, so slotContextMenu does not return while it is open.
        // The driver has to exist before that call; it reads the visible entries, makes the card
        // entry active and presses Return, which ends the menu.
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&shown](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->isVisible() && !action->isSeparator())
                    shown << action->text();
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == "查看名片")
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        wnd->slotContextMenu(rect.center());
    }
    EXPECT_EQ(shown, (QStringList{"刷新", "查看名片"}));
    ASSERT_EQ(cards.cards.size(), 1u);
    EXPECT_EQ(cards.cards[0].uid, kLiNa);

    wnd->showRoom(Orvan::ROOM_TYPE_GROUPCHAT, history.group);
    shown.clear();
    {
        ovtest::ModalDriver driver(ovtest::ModalDriver::popup, [&shown](QWidget* popup) {
            for (QAction* action : popup->actions()) {
                if (action->isVisible() && !action->isSeparator())
                    shown << action->text();
            }
            // Closes the menu without a choice, so the group stays as it was and its title can be
            // checked below.
            popup->close();
        });
        wnd->slotContextMenu(list->visualItemRect(list->currentItem()).center());
    }
    EXPECT_EQ(shown, QStringList{"刷新"});
    EXPECT_EQ(title(wnd), "在项目讨论组的消息记录");
}

// Opens the middle one of three pictures, so that the viewer has one neighbour on either side.
// showNext and showPrevious return false at the ends and do not wrap round.
TEST_F(MsgMgrWndTest, aPictureOpensInTheViewerWhichStepsThroughTheRoomsPictures)
{
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, history.pictures);
    MsgRecordBrowser* view = wnd->view();
    QCoreApplication::processEvents();
    std::vector<TxBlockData*> blocks = messageBlocks(view);
    ASSERT_EQ(blocks.size(), 3u);
    view->scrollToTop();
    view->grab(); // lays out the message rectangles
    TxBlockData* middle = blocks[1];
    ASSERT_EQ(middle->kind, TxImageBlock);
    QTextCursor cursor(view->document());
    // Blocks of data do not know their line, so the line is found by comparing the data pointers;
    // the cursor set there scrolls the picture into view.
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        if (block.userData() == middle)
            cursor = QTextCursor(block);
    }
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    // Scrolling may have moved the picture, so its rectangle is laid out again before the click is
    // aimed at it.
    view->grab();
    ovtest::ViewMouse(*view).doubleClick(middle->rect.topLeft() + QPoint(20, 20));

    PicviewWnd* viewer = Picview::picview()->window();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->path().toStdString(), history.picturePaths[1]);
    EXPECT_TRUE(viewer->hasPicture());
    EXPECT_TRUE(viewer->showNext());
    EXPECT_EQ(viewer->path().toStdString(), history.picturePaths[2]);
    EXPECT_FALSE(viewer->showNext());
    EXPECT_TRUE(viewer->showPrevious());
    EXPECT_TRUE(viewer->showPrevious());
    EXPECT_EQ(viewer->path().toStdString(), history.picturePaths[0]);
    EXPECT_FALSE(viewer->showPrevious());
    const double fitted = viewer->scale();
    viewer->zoomIn();
    EXPECT_GT(viewer->scale(), fitted);
    viewer->fitToWindow();
    // Fitting again must give exactly the scale the viewer opened with, which shows that zooming
    // leaves nothing behind.
    EXPECT_EQ(viewer->scale(), fitted);
    ovtest::saveScreenshot(viewer->grab().toImage(), "picture-viewer");
}

// Covers two things the pointer does in the view: a click on a bulletin passes its id and text to
// the installed windows, and moving from one hit to another sets a tooltip.
TEST_F(MsgMgrWndTest, aClickOnABulletinOpensItsDetailAndHitsTellHowToSeeTheirContext)
{
    RecordedWindows windows;
    ovtest::TestClock clock(history.lastTime + kDay);
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_BULLETIN, history.bulletin);
    MsgRecordBrowser* view = wnd->view();
    QCoreApplication::processEvents();
    view->scrollToTop();
    view->grab();
    TxBlockData* bulletin = nullptr;
    for (TxBlockData* data : messageBlocks(view)) {
        if (data->kind == TxBulletinBlock)
            bulletin = data;
    }
    ASSERT_NE(bulletin, nullptr);
    const QPoint inside = bulletin->rect.topLeft() + QPoint(10, 10);
    // The real cursor is put on the same spot as the simulated click, so code that asks for the
    // cursor's position gets the same place.
    QCursor::setPos(view->viewport()->mapToGlobal(inside));
    ovtest::ViewMouse(*view).click(inside);
    EXPECT_EQ(windows.opened, QStringList{QString("bulletin 0 %1 %2")
                                              .arg(QString::fromStdString(history.bulletinMsg),
                                                   QString::fromStdString(history.bulletinHtml))});

    // In all hits, the pointer going from hit to hit says that a double
    // click shows a hit's context.
    search(wnd, kHitKey);
    doubleClickLine(wnd, "查看全部搜索结果");
    std::vector<TxBlockData*> hits = messageBlocks(view);
    ASSERT_GE(hits.size(), 2u);
    view->grab();
    ovtest::ViewMouse mouse(*view);
    mouse.move(hits[hits.size() - 2]->rect.center());
    EXPECT_TRUE(view->toolTip().isEmpty());
    mouse.move(hits.back()->rect.center());
    EXPECT_EQ(view->toolTip(), "双击定位上下文");
    // A new page forgets the paragraphs of the last one: the first move
    // over it enters from none, the next from the hit it entered.
    button(wnd, "btnPrePage")->click();
    // The text of the last page would still be set, so it is emptied by hand; otherwise the first
    // check could not tell whether the move had set it again.
    view->setToolTip(QString());
    view->grab();
    // The page was written anew, so the old pointers are gone and the blocks have to be collected
    // again.
    hits = messageBlocks(view);
    mouse.move(hits[0]->rect.center());
    EXPECT_TRUE(view->toolTip().isEmpty());
    mouse.move(hits[1]->rect.center());
    EXPECT_EQ(view->toolTip(), "双击定位上下文");
}

// A key of blanks counts as no key: the window leaves the search out, so there is no highlighter,
// and shows the first contact. The tab button stays on groups while the list holds the five
// contacts: three single chats, the own devices and the service.
TEST_F(MsgMgrWndTest, aKeyOfBlanksListsTheContactsInsteadOfSearching)
{
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_GROUPCHAT, history.group);
    search(wnd, "   ");
    EXPECT_TRUE(button(wnd, "btnGroup")->isChecked());
    EXPECT_EQ(wnd->roomList()->currentRow(), 0);
    EXPECT_EQ(wnd->view()->keywordHighlighter(), nullptr);
    EXPECT_TRUE(title(wnd).startsWith("与")) << title(wnd).toStdString();
    EXPECT_EQ(wnd->roomList()->count(), 5);
}

TEST_F(MsgMgrWndTest, allHitsGoneOutOfTheScopeShowNoRecordFound)
{
    ovtest::TestClock clock(history.lastTime + kDay);
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, "");
    search(wnd, kHitKey);
    EXPECT_EQ(title(wnd), "共搜索到130条消息记录");
    // The scope's range follows the clock: a hundred days on, the default
    // three months hold none of the hits.
    clock.advance(100 * kDay);
    doubleClickLine(wnd, "查看全部搜索结果");
    EXPECT_EQ(title(wnd), "没有找到相关记录");
    EXPECT_TRUE(lines(wnd->view()).isEmpty());
}

// Writes a single finished file into the view by hand and moves the pointer onto its third button
// and off again. The list must show and hide with the pointer alone, without a click.
TEST_F(MsgMgrWndTest, aFilesListShowsWhileThePointerIsOnItsMoreButton)
{
    MsgMgrWnd* wnd = open(Orvan::ROOM_TYPE_CHAT, history.pictures);
    MsgRecordBrowser* view = wnd->view();
    Orvan::FileInfo row;
    row.file_name = "纪要.txt";
    row.trans_id = std::string(32, 'D');
    row.offline = 1;
    row.finished = 1;
    row.file_size = 2048;
    // The file row has to be recorded first, since the message text below carries its id.
    account.recordFile(row);
    Orvan::RoomMsg msg;
    msg.id = "history-file";
    msg.room_id = history.pictures;
    msg.from_uid = kLiuYang;
    msg.type = 5;
    msg.text = std::to_string(row.id);
    msg.time = history.lastTime;
    view->clearMsgs();
    ChatMsgItem item(Orvan::ROOM_TYPE_CHAT, &msg);
    view->insertMsg(item);
    view->grab();
    TxBlockFileData* file = nullptr;
    // The view was cleared before the insert, so the file is the only message and the last cast is
    // the one that counts; the check below catches a failed cast.
    for (TxBlockData* data : messageBlocks(view))
        file = dynamic_cast<TxBlockFileData*>(data);
    ASSERT_TRUE(file && file->buttons[2]);
    ASSERT_TRUE(view->actions());
    ovtest::ViewMouse mouse(*view);
    mouse.move(mouse.onButton(*file->buttons[2]));
    // The menu is fetched after the move, because it is the pointer on the button that brings it
    // up.
    UsrDefMenu* list = view->actions()->actionMenu();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    mouse.move(file->rect.topLeft() + QPoint(2, 2));
    EXPECT_FALSE(list->isVisible());
    // Writes the room's stored page over the message that was put in by hand.
    wnd->showRoom(Orvan::ROOM_TYPE_CHAT, history.pictures);
}

} // namespace

} // namespace
} // namespace msg_mgr_wnd_test
