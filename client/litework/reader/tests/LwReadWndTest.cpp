// The reader window with the real client and work server: a tab per kind,
// the chat room of the item shown held and left for the next one, the read
// report when the window closes (last tab, Escape), a fresh window at its
// place after a close; and the LiteWork lists opening their rows in it and
// leaving read syncs to it while it is on screen.
#include "client/litework/reader/LwReadWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/framework/UiLoader.h"
#include "client/framework/UserFolders.h"
#include "client/litework/lists/LwRemindBox.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/LwTab.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "client/litework/pickers/LwSelectTaskMemberWnd.h"
#include "client/litework/reader/LwTxAttachData.h"
#include "client/litework/reader/LwTxHeadData.h"
#include "client/litework/reader/LwWorkBrower.h"
#include "core/filetransfer/FileMngr.h"
#include "core/client/LwBusiness.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/chat/ViewMouse.h"
#include "testing/gui/ModalDriver.h"
#include "testing/gui/RowProbe.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace lw_read_wnd_test {

namespace {

// Initialised before main runs, so the session is in place when the suite starts. The helpers
// below reach the work server and the IM server through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

const uint32_t kMe = 54001;
const uint32_t kLiNa = 10002;

// The works the server hands out at sign-in, with their creator and newest reply.
struct ServerWork {
    int64_t id;
    // 0 is an article, 1 a task and 2 a daily log. The same number is the type the server sends,
    // the entry matched in work_types and the kind passed to openWork and panel.
    int kind;
    const char* title;
    uint32_t creator;
    const char* creatorName;
    // Sent as the value of attribute 115. The tests expect this id in the read report when the
    // reader closes on the work.
    int64_t newestReply;
    const char* attachment = nullptr; // the name of a file attached to it
    // 0 means no further member, and no attribute is sent for one.
    uint32_t member = 0;              // a task member besides the creator
};
const ServerWork kTask{71001, 1, "季度客户回访汇总", kMe, "王小明", 9};
// Created by somebody else, unlike kTask, so it counts as unread for the user and the list reports
// it when it is opened.
const ServerWork kOtherTask{71002, 1, "年会节目彩排", kLiNa, "李娜", 4};
// The one work with a file and a second member; the dialog tests need both, for the download
// question and the member editor.
const ServerWork kFileTask{71003, 1, "合同归档", kMe, "王小明", 2, "合同清单.xlsx", kLiNa};
const ServerWork kArticle{72001, 0, "新员工入职指南", kLiNa, "李娜", 6};
const ServerWork kLog{73001, 2, "日报", kMe, "王小明", 3};
// The array holds copies, and pullAnswer sends the works in this order. A work added here is also
// waited for at sign-in.
const ServerWork kWorks[] = {kTask, kOtherTask, kFileTask, kArticle, kLog};

Json::Value parse(const std::string& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
    return root;
}

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// The envelope shared by the scripted answers: result code 0 with the payload under rawdata.
std::string answer(const Json::Value& rawdata)
{
    Json::Value reply;
    reply["result"]["code"] = 0;
    reply["result"]["msg"] = "";
    reply["rawdata"] = rawdata;
    return compact(reply);
}

// Both cateid and masterid get the work id. For an attribute of a reply the caller has to put the
// reply id into masterid afterwards.
Json::Value attribute(int64_t workid, int attrid, int64_t slaveid, int64_t value, const std::string& strval)
{
    Json::Value a;
    a["cateid"] = Json::Int64(workid);
    a["attrid"] = attrid;
    a["masterid"] = Json::Int64(workid);
    a["slaveid"] = Json::Int64(slaveid);
    a["value"] = Json::Int64(value);
    a["strval"] = strval;
    a["ctime"] = Json::Int64(1765700000000);
    a["mtime"] = Json::Int64(1765700000000);
    return a;
}

// A work as the server pulls it: title, content, the creator and the newest reply.
Json::Value pulledWork(const ServerWork& w)
{
    Json::Value content;
    content["version"] = "1.0.0";
    content["from"] = "pc";
    content["summary"] = w.title;
    content["html"] = std::string("<p>") + w.title + "：请在周五前完成。</p>";
    if (w.attachment) {
        // Indexing a missing member with 0 turns it into an array with one entry, so works without
        // an attachment have no files member at all.
        Json::Value& file = content["files"][0];
        file["fid"] = std::string("att-") + std::to_string(w.id);
        file["name"] = w.attachment;
        file["hash"] = "0123456789abcdef0123456789abcdef";
        file["size"] = 4096;
        file["expires"] = Json::Int64(1900000000000);
    }
    Json::Value item;
    item["type"] = w.kind;
    item["workid"] = Json::Int64(w.id);
    item["status"] = 0;
    // Adding the id gives every work a time of its own: 71001 is stamped 1765700071001, and a
    // higher id is later.
    item["ctime"] = Json::Int64(1765700000000 + w.id);
    item["mtime"] = item["ctime"];
    Json::Value& attributes = item["attributes"] = Json::Value(Json::arrayValue);
    attributes.append(attribute(w.id, 101, 0, 0, w.title));
    attributes.append(attribute(w.id, 102, 0, 0, compact(content)));
    attributes.append(attribute(w.id, 104, w.creator, 0, w.creatorName));
    if (w.member)
        attributes.append(attribute(w.id, 104, w.member, 3, "李娜"));
    attributes.append(attribute(w.id, 115, 0, w.newestReply, ""));
    if (w.kind == 1) {
        // Due five days after it was made, reminded a day before.
        Json::Value schedule;
        // Five days are 432000000 ms, so for work 71003, stamped 1765700071003, the due time is
        // 1766132071003. It is sent as a string.
        schedule["expires"] = std::to_string(item["ctime"].asInt64() + 5 * 24 * 3600 * 1000LL);
        schedule["advance_time"] = "1";
        attributes.append(attribute(w.id, 2101, 0, 0, compact(schedule)));
    }
    return item;
}

// The works of the asked kinds above the client's newest one.
std::string pullAnswer(const ovtest::FakeWorkServer::Request& request)
{
    const Json::Value rawdata = parse(request.body)["rawdata"];
    Json::Value works(Json::arrayValue);
    for (const ServerWork& w : kWorks) {
        bool asked = false;
        for (const Json::Value& kind : rawdata["work_types"])
            asked = asked || kind.asInt() == w.kind;
        // A client that asks for tasks and already holds works up to 71002 gets 71003 alone; one
        // that starts from 0 gets all three tasks.
        if (asked && w.id > rawdata["max_workid"].asInt64())
            works.append(pulledWork(w));
    }
    Json::Value out;
    out["works"] = works;
    out["changed_works"] = Json::Value(Json::arrayValue);
    out["personal_attrs"] = Json::Value(Json::arrayValue);
    return answer(out);
}

LwBusiness* lw()
{
    return QtOrvanClient::instance()->LwMgr();
}

class LwReadWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        const ovtest::TestCa::ServerCert& cert = session->ca().server();
        // The chat server uses the certificate from the session's test CA, the same CA object the
        // session itself owns.
        chat = new ovtest::FakeChatServer({cert.certPath, cert.keyPath});
        ovtest::FakeWorkServer& work = session->work();
        // The answers have to be set before signIn, because the login pulls the works straight
        // away and would otherwise find no script.
        work.setResponder("work.pull", pullAnswer);
        Json::Value room;
        // Every request for a chat room, whatever its work id, is sent to the local chat server.
        // That is why even the unknown work 4242 can get a room.
        room["ChatServer"]["address"] = "127.0.0.1";
        room["ChatServer"]["port"] = chat->port();
        work.setReply("work.task2chat", answer(room));
        work.setReply("reply.pull", answer(parse(R"({"replys":[]})")));
        work.setReply("reply.read", answer(Json::Value(Json::objectValue)));
        work.setReply("work.read_detail", answer(Json::Value(Json::objectValue)));
        ASSERT_TRUE(session->signIn("13700054001", kMe, "王小明"));
        User::instance(true)->init();
        // The login's pulls have stored every work.
        ASSERT_TRUE(ovtest::waitFor(
            [] {
                // A work that is not stored yet does not report its kind, so the wait ends once
                // all five are there. The tests can then open any of them without waiting for the
                // store.
                for (const ServerWork& w : kWorks) {
                    if (lw()->QueryLiteWorkType(w.id) != w.kind)
                        return false;
                }
                return true;
            },
            20000));
    }
    static void TearDownTestSuite()
    {
        // The pointer takes ownership now but deletes the user when the function ends, which is
        // after the sign-out and after the chat server is gone.
        std::unique_ptr<User> user(User::instance(false));
        session->signOut();
        delete chat;
        chat = nullptr;
    }
    // Many tests leave their reader open and rely on this close. Closing sends a read report for
    // the current item, which can reach the server during a later test; that is why tests count
    // from a baseline instead of from zero.
    void TearDown() override
    {
        // The guarded pointer turns null when the window is deleted, which happens later in the
        // event loop and not inside close(). Waiting for it keeps the next test from meeting the
        // old window.
        QPointer<LwReadWnd> wnd(LwReadWnd::instance(false));
        if (wnd)
            wnd->close();
        EXPECT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 10000));
    }

    // An open reader on the item, shown as the lists show it.
    static LwReadWnd* open(int kind, int64_t id)
    {
        // Makes the window if there is none and otherwise reuses the open one, so a second call in
        // a test adds to the same reader.
        LwReadWnd* wnd = LwReadWnd::instance(true);
        wnd->openWork(kind, id);
        wnd->show();
        return wnd;
    }
    static QStringList captions(const LwReadWnd* wnd)
    {
        QStringList out;
        for (int i = 0; i < wnd->tabs()->count(); ++i)
            out << wnd->tabs()->tabText(i);
        return out;
    }
    // The work ids of the requests of that action, in order.
    static std::vector<int64_t> workIdsAsked(const std::string& action)
    {
        // The server's record grows over the whole suite and is not cleared between tests. Callers
        // take the size beforehand and look only at what came after it.
        std::vector<int64_t> ids;
        for (const auto& r : session->work().requests()) {
            if (r.action == action)
                ids.push_back(parse(r.body)["rawdata"]["workid"].asInt64());
        }
        return ids;
    }
    // The work ids of the chat rooms asked for, in order.
    static std::vector<int64_t> roomsAsked() { return workIdsAsked("work.task2chat"); }
    // The read reports of a work that reached the server: their reply ids.
    static std::vector<int64_t> readReports(int64_t workid)
    {
        std::vector<int64_t> replies;
        for (const auto& r : session->work().requests()) {
            const Json::Value rawdata = parse(r.body)["rawdata"];
            if (r.action == "reply.read" && rawdata["workid"].asInt64() == workid)
                replies.push_back(rawdata["replyid"].asInt64());
        }
        return replies;
    }
    // The read syncs of a work sent to the other devices: "kind/reply".
    static std::vector<std::string> readSyncs(int64_t workid)
    {
        std::vector<std::string> syncs;
        // Only update actions of class offline count as read syncs; other messages, and those
        // without an action, are passed over. A sync for kTask read up to its newest reply gives
        // "1/9".
        for (const ovtest::XmlElement& e : session->im().receivedNamed("message")) {
            const ovtest::XmlElement* action = e.find("action");
            if (!action || action->attr("class") != "offline" || action->attr("method") != "update")
                continue;
            if (e.find("action/workid")->text == std::to_string(workid))
                syncs.push_back(e.find("action/sublable")->text + "/" + e.find("action/replyid")->text);
        }
        return syncs;
    }
    // The entries after the first n.
    static std::vector<int64_t> since(const std::vector<int64_t>& all, size_t n)
    {
        // The clamp keeps the start inside the vector when n is larger than its size, which gives
        // an empty result. With {71001, 71002, 71003} and n 2 the result is {71003}.
        return std::vector<int64_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
    }
    // True as long as the core still has a tunnel for the work; it says nothing about what the
    // window shows.
    static bool roomHeld(int64_t workid) { return static_cast<bool>(lw()->GetChatRoom(workid)); }
    // The work the kind's panel shows.
    static int64_t shown(const LwReadWnd* wnd, int kind)
    {
        // Gives 0 when the kind has no panel yet or the panel has no browser in it, so comparing
        // with a real work id simply fails.
        auto* view = wnd->panel(kind) ? wnd->panel(kind)->findChild<LwWorkBrower*>() : nullptr;
        return view ? view->work.workid : 0;
    }
    static int64_t shownTask(const LwReadWnd* wnd) { return shown(wnd, 1); }

    static ovtest::FakeChatServer* chat;
};

ovtest::FakeChatServer* LwReadWndTest::chat = nullptr;

TEST_F(LwReadWndTest, aSecondTaskReusesTheTaskTabAfterTheFirstTasksRoomWasLeft)
{
    // Baselines for the requests earlier tests left in the record.
    const size_t asked = roomsAsked().size();
    const size_t reports = readReports(kTask.id).size();
    LwReadWnd* wnd = open(1, kTask.id);
    EXPECT_EQ(QStringList{"任务"}, captions(wnd));
    QWidget* panel = wnd->panel(1);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(panel, wnd->tabs()->currentWidget());
    EXPECT_EQ(kTask.id, shownTask(wnd));
    // The first room has to be held before the next task is opened. Otherwise the check that it
    // was left would pass without a room ever having been there.
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000)) << "the task's room is held";
    ovtest::saveScreenshot(wnd->grab().toImage(), "LwReadWnd-task");

    wnd->openWork(1, kOtherTask.id);
    // No events run between openWork and this check, so the old room must be given up inside the
    // call itself.
    EXPECT_FALSE(roomHeld(kTask.id)) << "left before the next room is asked for";
    EXPECT_EQ(QStringList{"任务"}, captions(wnd));
    EXPECT_EQ(panel, wnd->panel(1)) << "the panel is made once";
    EXPECT_EQ(panel, wnd->tabs()->currentWidget());
    EXPECT_EQ(kOtherTask.id, shownTask(wnd));
    EXPECT_EQ(1, wnd->currentKind());
    EXPECT_EQ(kOtherTask.id, wnd->currentWorkId());
    ASSERT_TRUE(ovtest::waitFor([&] { return roomsAsked().size() >= asked + 2; }, 20000));
    // Exactly one request per opening, in the order of the openings; a repeated request for either
    // task would show up here.
    EXPECT_EQ((std::vector<int64_t>{kTask.id, kOtherTask.id}), since(roomsAsked(), asked));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kOtherTask.id); }, 20000));
    EXPECT_EQ(reports, readReports(kTask.id).size()) << "only closing the window reports";
}

// The task's title stands clear of the window's left side, and the reply box
// shows its border on every side.
TEST_F(LwReadWndTest, theTitleKeepsClearOfTheWindowsSideAndTheReplyBoxHasABorder)
{
    LwReadWnd* wnd = open(1, kTask.id);
    // The task's room held, as the window keeps it: no request of this test is
    // still on its way when the next one counts its own.
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
    QWidget* panel = wnd->panel(1);
    ASSERT_NE(nullptr, panel);
    auto* view = panel->findChild<LwWorkBrower*>();
    auto* input = panel->findChild<QWidget*>("LwTaskEditInput");
    ASSERT_TRUE(view && input);
    QTextBlock title;
    // The content may be laid out only after openWork returns, so the block is searched for again
    // on each round. An invalid block means the title is not there yet.
    ASSERT_TRUE(ovtest::waitFor([&] {
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            if (block.text() == QString::fromUtf8(kTask.title))
                title = block;
        return title.isValid();
    }, 20000));
    ASSERT_TRUE(ovtest::waitExposed(wnd));
    // Widget positions are used below as pixel positions in this image, which holds while one
    // logical pixel is one image pixel.
    const QImage shot = wnd->grab().toImage();
    ovtest::saveScreenshot(shot, "LwReadWnd-sides");

    // Where the tab's page starts, the window's white area does.
    const QPoint page = panel->mapTo(wnd, QPoint(0, 0));
    // The rectangle is in document coordinates. It can be mapped from the viewport because the
    // view has not been scrolled since it was opened.
    const QRect block = view->document()->documentLayout()->blockBoundingRect(title).toRect();
    const QPoint blockAt = view->viewport()->mapTo(wnd, block.topLeft());
    // Looks for drawn pixels in the title's lines only, from the page's left edge to half its
    // width, so nothing on the right side of the page can count as the title.
    const QRect ink =
        ovtest::RowProbe(shot).inkBounds(QRect(page.x(), blockAt.y(), panel->width() / 2, block.height()));
    ASSERT_FALSE(ink.isEmpty()) << "no title drawn";
    EXPECT_GE(ink.left() - page.x(), 12) << "the title touches the window's side";

    const QRect box(input->mapTo(wnd, QPoint(0, 0)), input->size());
    EXPECT_GE(box.left() - page.x(), 12);
    // QRect::right() is the last column inside the box, hence the -1 for the page as well. On a
    // page 800 wide starting at 0, a box whose right is 787 leaves exactly 12.
    EXPECT_GE(page.x() + panel->width() - 1 - box.right(), 12);
    const QRgb white = qRgb(255, 255, 255);
    const QPoint middle = box.center();
    // The sides are probed at their middles, away from the corners. The left side must differ from
    // white, and the other three must have the same colour as the left.
    const QRgb edge = shot.pixel(box.left(), middle.y());
    EXPECT_NE(white, edge) << "no left border";
    EXPECT_EQ(edge, shot.pixel(box.right(), middle.y())) << "no right border";
    EXPECT_EQ(edge, shot.pixel(middle.x(), box.top())) << "no top border";
    EXPECT_EQ(edge, shot.pixel(middle.x(), box.bottom())) << "no bottom border";
    // Four pixels in from the left side is past the border, which shows that the line is a frame
    // and not a filled box.
    EXPECT_EQ(white, shot.pixel(box.left() + 4, middle.y())) << "the box inside is white";
}

// An account switch deletes the session's windows without closing them: the
// reader's task room is left all the same.
TEST_F(LwReadWndTest, aReaderDeletedWithoutBeingClosedLeavesItsTasksRoom)
{
    LwReadWnd* wnd = open(1, kTask.id);
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
    // Hiding is not closing: the close handling does not run, so the room can only be left by what
    // the destructor does.
    wnd->hide();
    delete wnd;
    // The singleton must forget the deleted window, or the next instance() would hand out a
    // dangling pointer.
    EXPECT_EQ(nullptr, LwReadWnd::instance(false));
    EXPECT_FALSE(roomHeld(kTask.id));
}

TEST_F(LwReadWndTest, aTaskThenAnArticleGiveTwoTabsWithTheTasksRoomLeftFirst)
{
    const size_t asked = roomsAsked().size();
    LwReadWnd* wnd = open(1, kTask.id);
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
    wnd->openWork(0, kArticle.id);
    EXPECT_FALSE(roomHeld(kTask.id));
    EXPECT_EQ((QStringList{"任务", "知识"}), captions(wnd));
    ASSERT_NE(nullptr, wnd->panel(0));
    EXPECT_EQ(wnd->panel(0), wnd->tabs()->currentWidget());
    EXPECT_EQ(kArticle.id, shown(wnd, 0));
    // Only the room follows the item opened last. Each panel keeps its own work, so going back to
    // the task's tab still shows the task.
    EXPECT_EQ(kTask.id, shown(wnd, 1)) << "the task's panel keeps its task";
    EXPECT_EQ(0, wnd->currentKind());
    // Two openings, two requests. Waiting for both before comparing keeps the order check from
    // running while the second is still on its way.
    ASSERT_TRUE(ovtest::waitFor([&] { return roomsAsked().size() >= asked + 2; }, 20000));
    EXPECT_EQ((std::vector<int64_t>{kTask.id, kArticle.id}), since(roomsAsked(), asked));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kArticle.id); }, 20000));

    // A log adds the third tab; a task again moves the task's tab to the end.
    wnd->openWork(2, kLog.id);
    EXPECT_EQ((QStringList{"任务", "知识", "日志"}), captions(wnd));
    EXPECT_EQ(kLog.id, shown(wnd, 2));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kLog.id); }, 20000));
    wnd->openWork(1, kOtherTask.id);
    // The reused panel is moved, not copied: the three captions stay three, and the task's goes
    // from first to last.
    EXPECT_EQ((QStringList{"知识", "日志", "任务"}), captions(wnd));
    EXPECT_EQ(wnd->panel(1), wnd->tabs()->currentWidget());
    EXPECT_EQ(kOtherTask.id, shown(wnd, 1));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kOtherTask.id); }, 20000));
    // After four openings one room is left. Any earlier room still held would mean openWork had
    // skipped a leave.
    EXPECT_FALSE(roomHeld(kArticle.id) || roomHeld(kLog.id));
}

TEST_F(LwReadWndTest, closingOneOfTwoTabsKeepsTheWindowYetItReportsTheItemOpenedLast)
{
    LwReadWnd* wnd = open(0, kArticle.id);
    wnd->openWork(1, kOtherTask.id);
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kOtherTask.id); }, 20000));
    // Counted before any tab is closed, so the article's count can show at the end that closing
    // its tab sent no report for it.
    const size_t articleReports = readReports(kArticle.id).size();
    const size_t taskReports = readReports(kOtherTask.id).size();
    QPointer<LwReadWnd> alive(wnd);
    auto* bar = wnd->tabs()->findChild<QTabBar*>();
    // Tab 1 is the task, since the article was opened first. Its close button sits on the right
    // side of the tab.
    QTest::mouseClick(bar->tabButton(1, QTabBar::RightSide), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(QStringList{"知识"}, captions(wnd));
    EXPECT_EQ(wnd->panel(0), wnd->tabs()->currentWidget());
    // Closing a tab removes the panel but does not change the current item, so the room stays held
    // and the final report names the task, although only the article is on screen.
    EXPECT_EQ(kOtherTask.id, wnd->currentWorkId()) << "the item opened last stays the current one";
    EXPECT_TRUE(roomHeld(kOtherTask.id));

    // The article moved to no other place and is still tab 0, now the only one, so this click
    // closes the window.
    QTest::mouseClick(bar->tabButton(0, QTabBar::RightSide), Qt::LeftButton);
    ASSERT_TRUE(ovtest::waitFor([&] { return alive.isNull(); }, 10000));
    EXPECT_FALSE(roomHeld(kOtherTask.id));
    ASSERT_TRUE(ovtest::waitFor([&] { return readReports(kOtherTask.id).size() > taskReports; }, 20000));
    // The wait above ends at the first report. Letting the module finish its queue gives an
    // unwanted report for the article the chance to arrive before the counts are compared.
    QtOrvanClient::instance()->GetLiteWorkMdl()->wait_idle();
    EXPECT_EQ(kOtherTask.newestReply, readReports(kOtherTask.id).back());
    EXPECT_EQ(articleReports, readReports(kArticle.id).size());
}

TEST_F(LwReadWndTest, escapeClosesTheWindowAndReportsTheItemReadUpToItsNewestReply)
{
    LwReadWnd* wnd = open(1, kTask.id);
    ASSERT_TRUE(ovtest::waitExposed(wnd));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
    const size_t reports = readReports(kTask.id).size();
    const size_t syncs = readSyncs(kTask.id).size();
    QPointer<LwReadWnd> alive(wnd);
    // Return, Enter and Space could trigger a focused or default button, so they are tried along
    // with a letter before Escape.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(wnd, key);
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive) << "other keys do nothing";
    EXPECT_TRUE(wnd->isVisible());

    QTest::keyClick(wnd, Qt::Key_Escape);
    // The singleton is cleared at once, although the window object itself lives until the event
    // loop deletes it, as the wait for alive shows.
    EXPECT_EQ(nullptr, LwReadWnd::instance(false)) << "the next item opens in a new window";
    EXPECT_FALSE(roomHeld(kTask.id));
    ASSERT_TRUE(ovtest::waitFor([&] { return alive.isNull(); }, 10000));
    ASSERT_TRUE(ovtest::waitFor([&] { return readReports(kTask.id).size() > reports; }, 20000));
    EXPECT_EQ(kTask.newestReply, readReports(kTask.id).back());
    ASSERT_TRUE(ovtest::waitFor([&] { return readSyncs(kTask.id).size() > syncs; }, 20000));
    // Kind 1 and reply 9 are expected, so the string is "1/9". The other devices get the same
    // reply id as the server's read report.
    EXPECT_EQ("1/" + std::to_string(kTask.newestReply), readSyncs(kTask.id).back());
}

TEST_F(LwReadWndTest, closingTheOnlyTabClosesTheWindowWithItsPanel)
{
    LwReadWnd* wnd = open(1, kOtherTask.id);
    ASSERT_TRUE(ovtest::waitExposed(wnd));
    const size_t reports = readReports(kOtherTask.id).size();
    // Guarded pointers on both, because the panel must be deleted along with the window and not
    // just taken out of the tabs.
    QPointer<QWidget> panel(wnd->panel(1));
    QPointer<LwReadWnd> alive(wnd);
    // The button is clicked only once the room is held, so that no room request is still under way
    // when the window goes.
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kOtherTask.id); }, 20000));
    QWidget* closeButton = wnd->tabs()->findChild<QTabBar*>()->tabButton(0, QTabBar::RightSide);
    ASSERT_NE(nullptr, closeButton);
    QTest::mouseClick(closeButton, Qt::LeftButton);
    ASSERT_TRUE(ovtest::waitFor([&] { return alive.isNull(); }, 10000));
    EXPECT_TRUE(panel.isNull());
    ASSERT_TRUE(ovtest::waitFor([&] { return readReports(kOtherTask.id).size() > reports; }, 20000));
    EXPECT_EQ(kOtherTask.newestReply, readReports(kOtherTask.id).back());
}

TEST_F(LwReadWndTest, aNewWindowAfterACloseIsBuiltAtItsPlaceWithNewPanels)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // On a 1920 by 1080 area starting at 0,0 the window is expected at 530,108 with a minimum size
    // of 960 by 810.
    const QPoint place(screen.left() + screen.width() / 2 - 430, screen.top() + screen.height() / 10);
    const QSize least(screen.width() / 2, screen.height() * 3 / 4);

    QPointer<LwReadWnd> first(open(1, kTask.id));
    EXPECT_EQ(place, first->pos());
    EXPECT_EQ(least, first->minimumSize());
    QPointer<QWidget> firstPanel(first->panel(1));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
    // Moved off its place on purpose: the second window has to appear at the computed place again,
    // so a remembered position would fail the test.
    first->move(place + QPoint(40, 30));
    first->close();
    ASSERT_TRUE(ovtest::waitFor([&] { return first.isNull(); }, 10000));
    EXPECT_TRUE(firstPanel.isNull());

    LwReadWnd* second = open(1, kTask.id);
    EXPECT_EQ(place, second->pos());
    EXPECT_EQ(least, second->minimumSize());
    ASSERT_NE(nullptr, second->panel(1));
    EXPECT_EQ(kTask.id, shownTask(second));
    // Waits although nothing else is checked, so that the room request has been served before the
    // next test takes its baselines.
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
}

TEST_F(LwReadWndTest, anUnknownKindOpensNoPanelYetBecomesTheItemWhoseRoomIsAskedFor)
{
    const size_t asked = roomsAsked().size();
    LwReadWnd* wnd = open(1, kTask.id);
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
    // Kind 7 has no panel and 4242 is no work of the server. The reader still treats it as its
    // current item, leaves the task's room and asks for the new one.
    wnd->openWork(7, 4242);
    EXPECT_FALSE(roomHeld(kTask.id));
    EXPECT_EQ(QStringList{"任务"}, captions(wnd)) << "the task's tab stays";
    EXPECT_EQ(7, wnd->currentKind());
    EXPECT_EQ(4242, wnd->currentWorkId());
    ASSERT_TRUE(ovtest::waitFor(
        [&] {
            // Searches the new ids instead of comparing the whole list, since the task's own
            // request is among them.
            const std::vector<int64_t> ids = since(roomsAsked(), asked);
            return std::find(ids.begin(), ids.end(), 4242) != ids.end();
        },
        20000));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(4242); }, 20000));
}

// The LiteWork page in the main window's form, its lists read from the store.
class LwReaderFromListsTest : public LwReadWndTest {
protected:
    // The form is declared before the tab and so is loaded first. The constructor runs after the
    // suite's sign-in, when the store is already filled, so the lists have rows from the start.
    LwReaderFromListsTest() : form(loadUiWidget(QStringLiteral(":/ui/main.ui"))), tab(std::make_unique<LwTab>())
    {
        form->resize(360, 640);
        // Page 1 is the one the tab's lists are on; the rows must be on a visible page to be
        // clicked.
        form->findChild<QStackedWidget*>(QStringLiteral("tabStacked"))->setCurrentIndex(1);
        tab->setupUi(form.get());
        form->show();
    }
    ~LwReaderFromListsTest() override
    {
        // The tab works on widgets of the form and goes first. This runs after TearDown, so the
        // reader has been closed while the lists were still there.
        tab.reset();
        form.reset();
    }
    QListView* list(const char* name) const { return form->findChild<QListView*>(QLatin1String(name)); }
    // The work's row; the work id role is the same in the three lists.
    static QModelIndex rowOf(const QListView* view, int64_t workid)
    {
        // Gives an invalid index when the work is not listed, which callers have to check before
        // using it.
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            if (view->model()->index(i, 0).data(LwTaskModel::WorkIdRole).toLongLong() == workid)
                return view->model()->index(i, 0);
        }
        return QModelIndex();
    }
    // Double-clicks the row of the work as the user does.
    static void doubleClick(QListView* view, int64_t workid)
    {
        const QModelIndex row = rowOf(view, workid);
        // A failed assertion leaves only this helper, not the test that called it; the checks on
        // the reader after the call then fail too.
        ASSERT_TRUE(row.isValid()) << "listed: " << workid;
        // A row outside the viewport has a rectangle that cannot be clicked, so it is brought into
        // view before its position is taken.
        view->scrollTo(row);
        const QPoint at = view->visualRect(row).center();
        // A user's double-click begins with an ordinary click, so the list also sees that one
        // first.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<QWidget> form;
    std::unique_ptr<LwTab> tab;
};

// A row of each list, double-clicked: the reader shows it in its kind's tab
// and the list reports it read.
struct RowCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // The object name of the list view in the main window's form.
    const char* list;
    ServerWork work;
    const char* caption;
};

class LwReaderFromListTest : public LwReaderFromListsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(LwReaderFromListTest, aDoubleClickedRowOpensInTheReader)
{
    const RowCase c = GetParam();
    if (c.work.kind == 2) {
        // The daily logs are listed per author: the user's own first.
        tab->showDailyPage();
        QListView* authors = list("lwdayathview");
        ASSERT_TRUE(ovtest::waitFor([&] { return authors->model()->rowCount() > 0; }, 10000));
        // The author's row has to be opened first, since the daily logs are shown in another list,
        // which is looked up by c.list below.
        const QModelIndex own = authors->model()->index(0, 0);
        const QPoint at = authors->visualRect(own).center();
        QTest::mouseClick(authors->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(authors->viewport(), Qt::LeftButton, {}, at);
    } else if (c.work.kind == 1) {
        tab->showTaskPage();
    } else {
        tab->showKnowPage();
    }
    // Taken after the page is shown and before the double-click, so only reports from the opening
    // onwards count.
    const size_t reports = readReports(c.work.id).size();
    doubleClick(list(c.list), c.work.id);
    // Asked without creating, so a null pointer here means the double-click opened no reader.
    LwReadWnd* wnd = LwReadWnd::instance(false);
    ASSERT_NE(nullptr, wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(QStringList{QString::fromUtf8(c.caption)}, captions(wnd));
    EXPECT_EQ(c.work.kind, wnd->currentKind());
    EXPECT_EQ(c.work.id, wnd->currentWorkId());
    EXPECT_EQ(c.work.id, shown(wnd, c.work.kind));
    // The row is looked up afresh, because marking a work read may change the model and outdate an
    // earlier index.
    const QModelIndex row = rowOf(list(c.list), c.work.id);
    ASSERT_TRUE(row.isValid());
    EXPECT_TRUE(row.data(LwTaskModel::ReadRole).toBool());
    // The log was made by the user and is not unread, so no report is waited for. The task and the
    // article are by another user and must be reported.
    if (c.work.creator != kMe) {
        // An unread item is reported read by the list.
        ASSERT_TRUE(ovtest::waitFor([&] { return readReports(c.work.id).size() > reports; }, 20000));
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, LwReaderFromListTest,
                         ::testing::Values(RowCase{"task", "lwtaskview", kOtherTask, "任务"},
                                           RowCase{"knowledge", "lwknowview", kArticle, "知识"},
                                           RowCase{"dailyLog", "lwdayview", kLog, "日志"}),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST_F(LwReaderFromListsTest, clickingATaskReminderOpensTheTaskInTheReaderWhileTheBoxStays)
{
    // The box has no parent, and the guarded pointer shows below whether it survived the click.
    QPointer<LwRemindBox> box =
        new LwRemindBox(nullptr, QStringLiteral("您有一个任务即将到期"), QString::fromUtf8(kTask.title), "2026.12.18");
    box->setWorkId(kTask.id);
    box->show();
    QTest::mouseClick(box->findChild<QLabel*>(QStringLiteral("rmdtext")), Qt::LeftButton);
    LwReadWnd* wnd = LwReadWnd::instance(false);
    ASSERT_NE(nullptr, wnd);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(kTask.id, wnd->currentWorkId());
    EXPECT_EQ(kTask.id, shownTask(wnd));
    // Opening the task must neither delete nor hide the reminder; it is closed by hand at the end.
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    box->close();
}

// A read sync of another device: ignored while the reader is on screen (it
// reports what it shows when it closes), taken once it is gone.
struct SyncCase {
    const char* name;
    int kind;
    int64_t workid;
};

class LwReaderReadSyncTest : public LwReaderFromListsTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(LwReaderReadSyncTest, aReadSyncWaitsUntilTheReaderIsClosed)
{
    const SyncCase c = GetParam();
    // Read before the reader opens, and used for both signals and for the expected report, so the
    // three cannot differ.
    const int64_t newest = lw()->GetLastestReply(c.workid);
    const size_t reports = readReports(c.workid).size();
    // The reader shows kTask, which is none of the synced works. Its own report on closing
    // therefore cannot be mistaken for one of c.workid.
    QPointer<LwReadWnd> wnd(open(1, kTask.id));
    ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kTask.id); }, 20000));
    // Sent while the reader is visible: the lists must let this one pass without reporting the
    // work.
    emit QtOrvanClient::instance()->LwReadSyncResult(c.kind, c.workid, newest);
    QCoreApplication::processEvents();
    wnd->close();
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd.isNull(); }, 10000));
    // The same signal once more, now that the window is deleted. This one has to lead to a report.
    emit QtOrvanClient::instance()->LwReadSyncResult(c.kind, c.workid, newest);
    ASSERT_TRUE(ovtest::waitFor([&] { return readReports(c.workid).size() > reports; }, 20000));
    // Lets queued calls finish, so that a second report would be in the record by the time the
    // list is compared.
    QtOrvanClient::instance()->GetLiteWorkMdl()->wait_idle();
    // The reader reported the task it showed; the work was reported once.
    EXPECT_EQ((std::vector<int64_t>{newest}), since(readReports(c.workid), reports));
}

INSTANTIATE_TEST_SUITE_P(Lists, LwReaderReadSyncTest,
                         ::testing::Values(SyncCase{"task", 1, kOtherTask.id},
                                           SyncCase{"knowledge", 0, kArticle.id},
                                           SyncCase{"dailyLog", 2, kLog.id}),
                         [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

// Every list hears every post result: the work is reported read once.
TEST_F(LwReaderFromListsTest, anAcceptedPostIsReportedReadOnce)
{
    // An id that is none of the server's works, so nothing else in the suite produces reports for
    // it.
    const int64_t accepted = 79990;
    // The post result is matched to this entry by "read-once", the same key the signal carries
    // below. The entry has to be in the model before the signal comes.
    LWCORE::LW_ARTICLE_DATA sending = lwtest::unsent("read-once", 1765900000000, LwSendState::Sending);
    sending.type = 1;
    LwTaskModel::instance(true)->addWork(sending);
    const size_t before = readReports(accepted).size();
    emit QtOrvanClient::instance()->LiteWorkPostResult("read-once", accepted, 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return readReports(accepted).size() > before; }, 20000));
    // The wait ends at the first report. Pending events and the module's queue are run out so that
    // a duplicate from another list would be counted too.
    QCoreApplication::processEvents();
    QtOrvanClient::instance()->GetLiteWorkMdl()->wait_idle();
    EXPECT_EQ(readReports(accepted).size(), before + 1);
}

// What a panel's dialog was opened from may go while the dialog runs: the
// reader stays usable from the lists, and opening another item there frees
// the blocks of the one shown before.
class LwReaderDialogTest : public LwReaderFromListsTest {
protected:
    void SetUp() override
    {
        // The file task is opened by a double-click, as in the list tests, and the tests below
        // start with its browser on screen. A failed assertion here keeps the test body from
        // running.
        tab->showTaskPage();
        doubleClick(list("lwtaskview"), kFileTask.id);
        wnd = LwReadWnd::instance(false);
        ASSERT_NE(nullptr, wnd);
        view = wnd->panel(1)->findChild<LwWorkBrower*>();
        ASSERT_NE(nullptr, view);
        ASSERT_EQ(kFileTask.id, view->work.workid);
    }
    void TearDown() override
    {
        // Restores the automatic answers even when a test stopped early with them suspended, and
        // does so before the base class closes the reader.
        MsgBoxAnswerer::instance().suspend(false);
        LwReaderFromListsTest::TearDown();
    }
    // Returns the first block's data of the wanted type, or null. The document owns the data and
    // frees it when another item is shown, so the pointer must not be used after openAnotherTask.
    template <class Block> Block* first() const
    {
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            if (auto* data = dynamic_cast<Block*>(b.userData()))
                return data;
        }
        return nullptr;
    }
    // Scrolled into view, then pressed and released as the user does.
    void clickLink(const TxButton& button)
    {
        // Puts the button 40 pixels below the top edge, or as near to that as the scroll range
        // allows.
        view->verticalScrollBar()->setValue(button.rect.top() - 40);
        // Painting the view here brings it up to date with the new scroll position before the
        // mouse position is worked out.
        view->grab();
        ovtest::ViewMouse mouse(*view);
        // The position is copied out first. The release can run a whole dialog, during which the
        // block that owns the button may be freed, so the button is not read after this line.
        const QPoint at = mouse.onButton(button);
        mouse.move(at);
        mouse.press(at);
        mouse.release(at);
    }
    // Meanwhile the user opens another task from the list.
    void openAnotherTask() { doubleClick(list("lwtaskview"), kOtherTask.id); }
    static std::vector<int64_t> memberChanges() { return workIdsAsked("work.set_member"); }

    LwReadWnd* wnd = nullptr;
    LwWorkBrower* view = nullptr;
};

TEST_F(LwReaderDialogTest, theMemberEditorEndsOnItsTaskAfterTheViewMovedOn)
{
    LwTxHeadData* head = first<LwTxHeadData>();
    ASSERT_NE(nullptr, head);
    const size_t changes = memberChanges().size();
    {
        // The driver has to exist before the click, because the click does not return until the
        // modal dialog has ended. The handler runs inside that dialog.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [this](QWidget* picker) {
            ASSERT_NE(nullptr, qobject_cast<LwSelectTaskMemberWnd*>(picker));
            // Replaces the file task in the view while its editor is still open; head is no longer
            // valid from here on.
            openAnotherTask();
            QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("btnMainOK")), Qt::LeftButton);
        });
        clickLink(*head->button(LwTxHeadData::MembersId));
    }
    EXPECT_EQ(kOtherTask.id, shownTask(wnd));
    QtOrvanClient::instance()->GetLiteWorkMdl()->wait_idle();
    // One change, and for 71003: had the editor asked the view for its current work, 71002 would
    // be reported here.
    EXPECT_EQ(since(memberChanges(), changes), std::vector<int64_t>{kFileTask.id})
        << "the task it was opened on";
    // The editor may be gone already or be deleted later by the event loop; either is accepted
    // within five seconds.
    EXPECT_TRUE(
        wnd->findChildren<LwSelectTaskMemberWnd*>().isEmpty() ||
        ovtest::waitFor([this] { return wnd->findChildren<LwSelectTaskMemberWnd*>().isEmpty(); }, 5000))
        << "the editor is freed";
}

TEST_F(LwReaderDialogTest, theDownloadAgainQuestionEndsOnItsFileAfterTheViewMovedOn)
{
    LwTxAttachData* attachment = first<LwTxAttachData>();
    ASSERT_NE(nullptr, attachment);
    // The file arrived once and has been deleted from the disk since.
    Orvan::FileInfo arrived = attachment->fileInfo();
    // Copied now, because attachment is freed when the other task opens and the record is looked
    // up at the very end.
    const int record = arrived.id;
    arrived.finished = 1;
    // A path that does not exist, combined with the finished mark, puts the file in the state that
    // leads to the question.
    arrived.file_path = "/nonexistent/合同清单.xlsx";
    emit QtOrvanClient::instance()->fileStatusReport(arrived, Orvan::FileInfoExt());
    // The link changes to the open action once the report has reached the block. Clicking earlier
    // would press a different link.
    ASSERT_TRUE(ovtest::waitFor([&] { return attachment->link(0).id == LwTxAttachData::OpenId; }, 5000));

    // The question runs as the user sees it, a modal box over the reader.
    MsgBoxAnswerer::instance().suspend(true);
    QString question;
    {
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* box) {
            for (const QLabel* label : box->findChildren<QLabel*>())
                question += label->text();
            // The texts are collected first; then the reader moves on, so the answer is given when
            // the asking block no longer exists.
            openAnotherTask();
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        // The link is a part of the attachment that is freed during this call; neither is used
        // afterwards.
        clickLink(attachment->link(0));
    }
    MsgBoxAnswerer::instance().suspend(false);
    EXPECT_TRUE(question.contains(QStringLiteral("是否重新下载"))) << question.toStdString();
    EXPECT_EQ(kOtherTask.id, shownTask(wnd));
    // Downloaded again into the attachment's folder of the LiteWork file cache, as asked.
    const std::string target = QDir(QString::fromStdString(liteworkFileCacheDir().string()))
                                   .filePath(QString::number(arrived.id) + QStringLiteral("/合同清单.xlsx"))
                                   .toStdString();
    // The record still has the id noted at the start, and its path must have changed from the
    // missing file to the folder named after that id.
    EXPECT_EQ(target, QtOrvanClient::instance()->FTMngr()->getFileInfo(record).file_path);
}

// The user opens a task from the list, then opens it again twice while the
// reader shows it: each opening leaves the room and joins it anew, and the
// room of the last one stays whenever the earlier tunnels report their end.
TEST_F(LwReaderFromListsTest, aTaskOpenedAgainTwiceKeepsItsRoomAndShowsAnotherUsersReply)
{
    tab->showTaskPage();
    // Connections are numbered over the whole suite. With 5 handshakes before, the three openings
    // get connections 6, 7 and 8.
    const int before = chat->handshakes();
    std::vector<kqwf::SharedPtr<ov::litework::IChatTunnel>> earlier;
    for (int opening = 1; opening <= 3; ++opening) {
        doubleClick(list("lwtaskview"), kOtherTask.id);
        ASSERT_TRUE(chat->waitForHandshakes(before + opening, 20000)) << opening;
        ASSERT_TRUE(ovtest::waitFor([] { return roomHeld(kOtherTask.id); }, 20000)) << opening;
        // Keeps the first two tunnels alive so their reference counts can be read later; the third
        // is the room that must stay.
        if (opening < 3)
            earlier.push_back(lw()->GetChatRoom(kOtherTask.id));
    }
    const int latest = before + 3;
    ASSERT_TRUE(
        ovtest::waitFor([&] { return !chat->isOpen(latest - 1) && !chat->isOpen(latest - 2); }, 20000))
        << "the earlier tunnels ended";
    // A tunnel's connection lets it go once it has reported its end to the
    // core: then only the test holds the earlier ones.
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return earlier[0]->use_count() == 1 && earlier[1]->use_count() == 1; }, 20000))
        << "their ends reached the core";
    // The point of the test: an old tunnel's end is reported under the same work id and must not
    // remove the newer room.
    ASSERT_TRUE(roomHeld(kOtherTask.id));
    ASSERT_TRUE(chat->isOpen(latest));

    // Li Na answers from her own client; the chat server tells the room.
    Json::Value reply;
    reply["workid"] = Json::Int64(kOtherTask.id);
    // Higher than the work's newest reply, which is 4, so the client takes it as a new one.
    reply["replyid"] = 4801;
    reply["status"] = 0;
    reply["ctime"] = Json::Int64(1765800000000);
    reply["mtime"] = reply["ctime"];
    Json::Value content;
    content["version"] = "1.0.0";
    content["from"] = "pc";
    content["html"] = "节目单已更新，请查看。";
    reply["attributes"].append(attribute(kOtherTask.id, 201, 0, 0, compact(content)));
    // attribute() filled in the work id; these entries belong to the reply, so masterid is
    // replaced while cateid keeps the work.
    reply["attributes"][0]["masterid"] = 4801;
    reply["attributes"].append(attribute(kOtherTask.id, 203, kLiNa, 0, ""));
    reply["attributes"][1]["masterid"] = 4801;
    Json::Value page;
    page["replys"].append(reply);
    // Set before the notice goes out, because the notice carries only the work id and the client
    // has to fetch the reply itself.
    session->work().setReply("reply.pull", answer(page));
    Json::Value notice;
    notice["action"] = "work.new_reply_notify";
    notice["workid"] = Json::Int64(kOtherTask.id);
    // Sent over the last connection only, so the reply can show up only if that room is still
    // being listened to.
    ASSERT_TRUE(chat->sendTo(latest, notice));

    LwReadWnd* wnd = LwReadWnd::instance(false);
    ASSERT_NE(nullptr, wnd);
    auto* view = wnd->panel(1)->findChild<LwWorkBrower*>();
    // The outcome is stored and checked later, so that the empty answer is put back even when the
    // reply never appears and later tests do not receive it.
    const bool shown = ovtest::waitFor(
        [view] { return view->toPlainText().contains(QStringLiteral("节目单已更新，请查看。")); }, 20000);
    session->work().setReply("reply.pull", answer(parse(R"({"replys":[]})")));
    EXPECT_TRUE(shown);
    ovtest::saveScreenshot(wnd->grab().toImage(), "LwReadWnd-reopened-task-reply");
}

} // namespace

} // namespace lw_read_wnd_test
