// The main window's work tab: the LiteWork page it builds, the tool buttons
// that follow the sub-tab chosen last, and the create button on each
// sub-page, online and offline.
#include "client/app/MainWnd.h"

#include "client/app/User.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/framework/Skin.h"
#include "client/litework/editors/LwDaliyEditWnd.h"
#include "client/litework/editors/LwKnowEditWnd.h"
#include "client/litework/editors/LwTaskEditWnd.h"
#include "client/litework/lists/LwDaliyAthModel.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/litework/lists/LwTab.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/litework/lists/LwtKnowledgeModel.h"
#include "core/litework/LwRecords.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/SignedInClient.h"
#include "testing/gui/Waits.h"
#include "testing/net/FakeWorkServer.h"

#include <QPointer>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace main_wnd_work_test {

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// shownToolButtons() reports in this order, so the expected lists below must keep to it.
const char* const kToolButtons[] = {"btnTools",  "btnMsgMgr",    "btnNewRoom", "btnNewOrg",
                                    "btnOrgMgr", "btnAddFriend", "btnCreateLw"};

// Signs in a fresh account for each case and shows its main window. Besides the window and the
// login, it clears away the editors that a case may have left open.
class MainWndWorkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Skin::instance(true)->init(); }
    void SetUp() override
    {
        // Static, since each case has its own fixture object: the first one signs in with uid
        // 52001, the next with 52002.
        static int accounts = 0;
        ++accounts;
        ASSERT_TRUE(session->signIn("1390000" + std::to_string(1000 + accounts), 52000 + accounts, "王小明"));
        MsgBoxAnswerer::instance().clear();
        wnd = new MainWnd();
        wnd->show();
        ASSERT_TRUE(ovtest::waitExposed(wnd));
    }
    void TearDown() override
    {
        // The editors are single instances that a case can leave open. Passing false avoids
        // creating one just to close it. Later cases compare these instances with null, so a
        // leftover would mislead them.
        if (LwTaskEditWnd* editor = LwTaskEditWnd::instance(false))
            editor->close();
        if (LwKnowEditWnd* editor = LwKnowEditWnd::instance(false))
            editor->close();
        if (LwDaliyEditWnd* editor = LwDaliyEditWnd::instance(false))
            editor->close();
        // Turns null when the queued deletion has been carried out. The user object and the login
        // stay until then, as the window may use them while it is being destroyed.
        QPointer<MainWnd> gone(wnd);
        wnd->deleteLater();
        EXPECT_TRUE(ovtest::waitFor([&] { return gone.isNull(); }, 10000));
        std::unique_ptr<User> user(User::instance(false));
        session->signOut();
    }

    template <typename T> T* child(const char* name) const
    {
        T* found = wnd->findChild<T*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    // Returns without waiting, which suits buttons that do not slide the main pages; for the main
    // tabs use pressTab().
    void click(const char* name) const { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void pressTab(const char* name) const
    {
        click(name);
        auto* stack = child<QStackedWidget>("tabStacked");
        // The slide is over when the stack no longer has an animation group, so clicks and
        // pictures that follow meet a page at rest.
        EXPECT_TRUE(ovtest::waitFor([&] { return !stack->findChild<QSequentialAnimationGroup*>(); }, 10000));
    }
    QStringList shownToolButtons() const
    {
        QStringList shown;
        // In their own row: a template button may carry a tool button's name.
        auto* tools = child<QWidget>("toolwgt");
        for (const char* name : kToolButtons) {
            if (tools->findChild<QPushButton*>(QLatin1String(name))->isVisibleTo(wnd))
                shown << name;
        }
        return shown;
    }

    MainWnd* wnd = nullptr;
};

TEST_F(MainWndWorkTest, theWorkTabHoldsTheLiteWorkPageOnItsKnowledgeList)
{
    ASSERT_NE(nullptr, wnd->lwTab());
    // No sub-tab has been chosen yet, which -1 stands for. The page still comes up on index 0, the
    // knowledge list, once the work tab is pressed.
    EXPECT_EQ(-1, wnd->lwTab()->lastKind);
    EXPECT_EQ(3, child<QStackedWidget>("lwtabStacked")->count());
    pressTab("tabbtnLitework");
    EXPECT_EQ(0, wnd->lwTab()->currentIndex());
    EXPECT_TRUE(child<QPushButton>("lwbtnknowlege")->isChecked());
    EXPECT_FALSE(child<QPushButton>("tabbtnLitework")->icon().isNull());
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWnd-work-knowledge");
}

TEST_F(MainWndWorkTest, theWorkTabOffersTheCreateButtonUntilTheDailyLogsAreChosen)
{
    pressTab("tabbtnLitework");
    EXPECT_EQ(QStringList({"btnTools", "btnCreateLw"}), shownToolButtons());
    click("lwbtntask");
    EXPECT_EQ(QStringList({"btnTools", "btnCreateLw"}), shownToolButtons());
    // One button serves both sub-pages, and its tooltip tells which kind of work it would create.
    EXPECT_EQ(QStringLiteral("创建任务"), child<QPushButton>("btnCreateLw")->toolTip());
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWnd-work-tasks");
    click("lwbtnday");
    // Index 2 is the daily logs. The create button is hidden there, so only the settings button
    // remains.
    EXPECT_EQ(2, wnd->lwTab()->lastKind);
    EXPECT_EQ(QStringList({"btnTools"}), shownToolButtons());
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWnd-work-daily");

    pressTab("tabSession");
    EXPECT_EQ(QStringList({"btnTools", "btnMsgMgr", "btnNewRoom"}), shownToolButtons());
    // The sub-tab survives a visit to another main tab: the daily logs are still chosen, so the
    // create button must not come back merely because the work tab is shown again.
    pressTab("tabbtnLitework");
    EXPECT_EQ(QStringList({"btnTools"}), shownToolButtons());
    click("lwbtnknowlege");
    EXPECT_EQ(QStringList({"btnTools", "btnCreateLw"}), shownToolButtons());
    EXPECT_EQ(QStringLiteral("分享知识"), child<QPushButton>("btnCreateLw")->toolTip());
}

TEST_F(MainWndWorkTest, theCreateButtonOpensTheEditorOfTheSubPageWhileOnline)
{
    pressTab("tabbtnLitework");
    // No sub-tab has been clicked so far, so the button acts for the knowledge list, on which the
    // page opens.
    click("btnCreateLw");
    LwKnowEditWnd* knowledge = LwKnowEditWnd::instance(false);
    ASSERT_NE(nullptr, knowledge);
    EXPECT_TRUE(knowledge->isVisible());
    EXPECT_EQ(nullptr, LwTaskEditWnd::instance(false));
    knowledge->close();
    // Closing does not clear the instance at once. Waiting until it is null makes the later null
    // checks show that no new editor was opened.
    ASSERT_TRUE(ovtest::waitFor([] { return LwKnowEditWnd::instance(false) == nullptr; }, 10000));
    click("lwbtntask");
    click("btnCreateLw");
    LwTaskEditWnd* editor = LwTaskEditWnd::instance(false);
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(editor->isVisible());
    editor->close();
    ASSERT_TRUE(ovtest::waitFor([] { return LwTaskEditWnd::instance(false) == nullptr; }, 10000));
    // On the daily logs the button is hidden; its action opens nothing there.
    click("lwbtnday");
    // A hidden button cannot be clicked with the mouse, so the slot is called directly. It must
    // neither open an editor nor ask anything.
    wnd->on_btnCreateLw_clicked();
    EXPECT_EQ(nullptr, LwTaskEditWnd::instance(false));
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());

    User::instance(true)->offline();
    // Leaving the daily logs for the tasks brings the create button back, so it can be clicked for
    // the offline check.
    click("lwbtntask");
    MsgBoxAnswerer::instance().setNextAnswer(1);
    click("btnCreateLw");
    EXPECT_EQ(nullptr, LwTaskEditWnd::instance(false));
    EXPECT_EQ(nullptr, LwKnowEditWnd::instance(false));
    // The online part asked nothing, as checked above, so the single question comes from this one
    // offline click.
    ASSERT_EQ(1, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ(QStringLiteral("提示"), MsgBoxAnswerer::instance().asked().at(0).title);
    EXPECT_EQ(QStringLiteral("您的Orvan处于离线状态，请登录再使用"), MsgBoxAnswerer::instance().asked().at(0).text);
}

// The work server's answer to a template request.
std::string templatesReply(const std::string& templates)
{
    // The argument is inserted as it stands and must be the text of a JSON array: "[]" gives
    // {"result":{"code":0},"rawdata":{"templates":[]}}.
    return R"({"result":{"code":0},"rawdata":{"templates":)" + templates + "}}";
}

TEST_F(MainWndWorkTest, templatesFromTheWorkServerBecomeToolButtonsOfTheDailyLogs)
{
    // The second template is hostile: its icon would close the style rule
    // and its name is that of the settings button.
    session->work().setReply(
        "work.log_templates",
        templatesReply(R"([{"icon":"week.png","layout":[{"index":0,"size":3,"summary":"本周工作"}],)"
                       R"("name":"工作周报","version":1},)"
                       R"({"icon":"x.png);}QPushButton{background:red","name":"btnTools","version":1}])"));
    pressTab("tabbtnLitework"); // asks the work server for the templates
    // The reply travels over the network and the buttons are built when it arrives. The reply had
    // to be set before the tab was pressed, because the press sends the request.
    ASSERT_TRUE(ovtest::waitFor([&] { return wnd->logTplButtonNames().size() == 2; }, 20000));
    EXPECT_EQ((std::vector<std::string>{"工作周报", "btnTools"}), wnd->logTplButtonNames());
    // The window and the work page each give a list of the template names; the two must agree in
    // content and order.
    EXPECT_EQ(wnd->logTplButtonNames(), wnd->lwTab()->templateButtonNames);

    // Looked up through LwTab and not by plain object name, since "btnTools" would also match the
    // settings button.
    QPushButton* weekly = LwTab::templateButton(wnd, QStringLiteral("工作周报"));
    QPushButton* hostile = LwTab::templateButton(wnd, QStringLiteral("btnTools"));
    ASSERT_TRUE(weekly && hostile);
    EXPECT_EQ(QSize(26, 26), weekly->size());
    EXPECT_EQ(QStringLiteral("工作周报"), weekly->toolTip());
    // The icon name is completed to a resource path inside the style rule. For the second template
    // no image rule is written at all, so nothing of its icon text reaches the style sheet, yet it
    // still gets its button.
    EXPECT_TRUE(weekly->styleSheet().contains(QStringLiteral("image: url(:/Res/LiteWork/week.png)")));
    EXPECT_FALSE(hostile->styleSheet().contains(QStringLiteral("QPushButton{image:")));
    EXPECT_FALSE(hostile->styleSheet().contains(QStringLiteral("background:red")));
    // Hidden off the daily logs; the settings button is not theirs to hide.
    EXPECT_FALSE(weekly->isVisibleTo(wnd));
    EXPECT_EQ(QStringList({"btnTools", "btnCreateLw"}), shownToolButtons());

    click("lwbtnday");
    EXPECT_TRUE(weekly->isVisibleTo(wnd));
    EXPECT_TRUE(hostile->isVisibleTo(wnd));
    // btnTools here is the settings button in its own row; the template of the same name is not
    // counted.
    EXPECT_EQ(QStringList({"btnTools"}), shownToolButtons());
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWnd-work-daily-templates");

    // Template buttons depend on both the main tab and the sub-tab: they go with the work tab and
    // return with it, as the daily logs are still chosen.
    pressTab("tabSession");
    EXPECT_FALSE(weekly->isVisibleTo(wnd));
    pressTab("tabbtnLitework");
    EXPECT_TRUE(weekly->isVisibleTo(wnd));
    // Built again, the templates keep their buttons.
    wnd->buildLogTplButtons();
    // Building twice must not add a second button of the same name, and the list of names stays at
    // two.
    EXPECT_EQ(1, wnd->findChildren<QPushButton*>(QStringLiteral("工作周报")).size());
    EXPECT_EQ(2u, wnd->logTplButtonNames().size());

    // A template button opens the daily log editor, which TearDown closes.
    QTest::mouseClick(weekly, Qt::LeftButton);
    LwDaliyEditWnd* editor = LwDaliyEditWnd::instance(false);
    ASSERT_NE(nullptr, editor);
    EXPECT_TRUE(editor->isVisible());
}

// Works as the lists hold them, for a look at the page with its cards.
LWCORE::LW_ARTICLE_DATA shownWork(int type, int64_t id, const char* title, const char* summary, bool read,
                                  uint32_t creator)
{
    LWCORE::LW_ARTICLE_DATA w;
    // The callers pass 1 for a task and 0 for a piece of knowledge.
    w.type = type;
    w.workid = id;
    w.creatorid = creator;
    w.title = title;
    w.summary = summary;
    w.isread = read;
    // Milliseconds since the epoch: nine o'clock plus one minute for each id, so work 11 is
    // stamped 09:11 and work 12 09:12, and no two works share a time.
    w.ctime = QDateTime(QDate(2026, 12, 14), QTime(9, 0)).toMSecsSinceEpoch() + id * 60000;
    return w;
}

TEST_F(MainWndWorkTest, theWorkTabLooksFinishedWithWorksOnEachList)
{
    const uint32_t me = User::instance(true)->uid;
    // The works go straight into the list models, without the work server. instance(false) relies
    // on the models existing already, which they do once the main window is built.
    LwTaskModel::instance(false)->addWork(shownWork(1, 11, "季度总结材料", "整理三季度的项目进展和问题清单，周五前提交。", false, me));
    LwTaskModel::instance(false)->addWork(
        shownWork(1, 12, "客户回访安排", "下周二上午拜访华东区三家重点客户，请提前准备资料。", true, me));
    LwtKnowledgeModel::instance(false)->addWork(
        shownWork(0, 21, "新员工入职指南", "办公系统账号、报销流程和常用联系人一览。", false, me));
    LWCORE::LW_DALIY_AUTH_DATA author;
    author.uid = me;
    author.name = "王小明";
    author.workid = 31;
    author.title = "工作周报";
    author.summary = "完成接口联调\n修复三个缺陷";
    author.ctime = QDateTime(QDate(2026, 12, 14), QTime(18, 0)).toMSecsSinceEpoch();
    author.allread = 0;
    LwDaliyAthModel::instance(false)->addAuthor(author);
    // The counts are set by hand next to the rows. Of the two tasks one is unread, and the count
    // of 1 is what the button shows as "任务(1)".
    wnd->lwTab()->setKnowCount(1);
    wnd->lwTab()->setTaskCount(1);
    wnd->lwTab()->setDailyCount(1);

    pressTab("tabbtnLitework");
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWnd-work-knowledge-cards");
    click("lwbtntask");
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWnd-work-task-cards");
    click("lwbtnday");
    ovtest::saveScreenshot(wnd->grab().toImage(), "MainWnd-work-daily-authors");
    EXPECT_EQ(QStringLiteral("任务(1)"), child<QPushButton>("lwbtntask")->text());
}

} // namespace

} // namespace main_wnd_work_test
