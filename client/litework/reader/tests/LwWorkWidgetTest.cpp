// The three reply panels side by side: their names, tool bars and picture
// filters, a reply to each kind reaching the server (knowledge and daily
// logs whatever the user's role), and the @ list of each kind's people.
#include "client/litework/reader/LwDaliyWidget.h"
#include "client/litework/reader/LwKnowWidget.h"
#include "client/litework/reader/LwTaskWidget.h"

#include "client/app/User.h"
#include "client/framework/FileDialogAnswerer.h"
#include "client/litework/pickers/LwSendScopeWnd.h"
#include "client/litework/reader/LwWorkBrower.h"
#include "client/litework/reader/tests/LwPanelFixture.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/gui/Screenshots.h"
#include "testing/gui/Waits.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace lw_work_widget_test {

namespace {

using namespace lwpanel;

// One client session serves the whole suite: signing in, reading the posted replies and signing
// out all go through it.
ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

// One row of the parameter table, describing a panel and the work shown in it. The word is the
// middle part of the button names, so "Task" with "Re" gives "btnTaskRe". make is a factory, so
// that no widget exists before SetUp runs and each test gets a panel of its own.
struct KindCase {
    const char* label;
    std::function<LwWorkWidget*()> make;
    int64_t work;
    const char* word;
    const char* browser;
    const char* input;
    const char* pictures;
    const char* filter;
};

class LwWorkWidgetTest : public ::testing::TestWithParam<KindCase> {
protected:
    // Signing in happens once for all kinds, which is why the account and the replies are static.
    // Replies posted by one test therefore stay on the session for the next.
    static void SetUpTestSuite() { ASSERT_TRUE(signInWithWorks(*session, account, replies)); }
    static void TearDownTestSuite() { atttest::signedOut(*session); }
    void SetUp() override
    {
        // The answerers are singletons that outlive a test, so answers and questions left by an
        // earlier one are dropped before the panel exists.
        MsgBoxAnswerer::instance().clear();
        FileDialogAnswerer::instance().clear();
        panel.reset(GetParam().make());
        panel->resize(737, 640);
        panel->show();
        ASSERT_TRUE(ovtest::waitExposed(panel.get()));
        panel->showWork(GetParam().work);
    }
    void TearDown() override
    {
        // An answer still queued here means that a dialog the test prepared for never opened.
        EXPECT_EQ(MsgBoxAnswerer::instance().pendingAnswers(), 0);
        EXPECT_EQ(FileDialogAnswerer::instance().pendingAnswers(), 0);
    }
    // Finds a tool button by its composed object name, for example "btnKnowPic" for "Know" and
    // "Pic". A missing button fails the test but does not stop it, and the caller then gets null.
    QPushButton* button(const char* what) const
    {
        const QString name =
            QStringLiteral("btn%1%2").arg(QLatin1String(GetParam().word), QLatin1String(what));
        QPushButton* found = panel->findChild<QPushButton*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // Counts the replies the server has received so far. The work module has to go idle first, or
    // a request it is still handling would be left out of the count.
    static size_t posted()
    {
        QtOrvanClient::instance()->GetLiteWorkMdl()->wait_idle();
        return postedReplies(session->work()).size();
    }

    static ovtest::ChatAccount account;
    static ServerReplies replies;
    ovtest::TempDir dir;
    // Declared after dir and so destroyed before it: the picture files in the folder last as long
    // as the panel that may still use them.
    std::unique_ptr<LwWorkWidget> panel;
};

ovtest::ChatAccount LwWorkWidgetTest::account;
ServerReplies LwWorkWidgetTest::replies;

TEST_P(LwWorkWidgetTest, eachKindNamesItsPartsAndOffersItsPictureFilter)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(panel->browser()->objectName(), QLatin1String(c.browser));
    EXPECT_EQ(panel->input()->objectName(), QLatin1String(c.input));
    EXPECT_EQ(panel->browser()->work.workid, c.work);
    // The names are collected rather than counted, so that a failure prints which buttons were
    // visible. isVisible() also depends on the parents, so this works only because SetUp has shown
    // the panel.
    QStringList shown;
    for (const char* what : {"Face", "Pic", "SendFile", "At", "ScrnShot", "Re"}) {
        QPushButton* b = button(what);
        if (b && b->isVisible())
            shown << what;
    }
    EXPECT_EQ(shown.size(), 6) << shown.join(",").toStdString();
    for (const char* hidden : {"btnMsg", "btnPhrase", "btnRemind", "btnSendCard"})
        EXPECT_FALSE(panel->findChild<QPushButton*>(QLatin1String(hidden))->isVisible()) << hidden;

    // The answer has to be queued before the click, because the file dialog opens and is answered
    // within it.
    FileDialogAnswerer::instance().setNextAnswer({pictureFile(dir, "a.png", {30, 30}, Qt::yellow)});
    QTest::mouseClick(button("Pic"), Qt::LeftButton);
    ASSERT_EQ(FileDialogAnswerer::instance().asked().size(), 1);
    EXPECT_EQ(FileDialogAnswerer::instance().asked()[0].detail, QLatin1String(c.filter));
    ASSERT_TRUE(panel->pictureWnd());
    EXPECT_EQ(panel->pictureWnd()->objectName(), QLatin1String(c.pictures));
    EXPECT_EQ(panel->pictureWnd()->items().size(), 1);
    // Waits until the single picture's upload state is no longer 0, so the screenshot is not taken
    // while it still has its first state.
    ASSERT_TRUE(waitFor([&] { return uploadStates(*panel->pictureWnd()) != std::vector<int>{0}; }));
    const QImage image = panel->grab().toImage();
    ovtest::saveScreenshot(image, QStringLiteral("lw-panel-%1").arg(QLatin1String(c.label)));
    // QImage::save does not create folders, so the path is made first.
    QDir().mkpath(QStringLiteral("/tmp/shots/lwpanel"));
    image.save(QStringLiteral("/tmp/shots/lwpanel/%1-panel.png").arg(QLatin1String(c.label)));
}

TEST_P(LwWorkWidgetTest, aReplyToEachKindReachesTheServer)
{
    // Checks the premise of the daily log case: the user's role really is -1 there, so a reply
    // that arrives proves that this panel does not depend on the role.
    if (GetParam().work == kDailyLog) {
        ASSERT_EQ(QtOrvanClient::instance()->LwMgr()->GetMyRoleValue(kDailyLog, kMe), -1)
            << "a role for which the task panel refuses";
    }
    // The session keeps replies from earlier tests, so the test compares with a starting count
    // instead of expecting exactly one.
    const size_t before = posted();
    panel->input()->insertPlainText(QStringLiteral("已阅，谢谢"));
    QTest::mouseClick(button("Re"), Qt::LeftButton);
    // A refusal would show as a message box. Its text goes into the failure message, and value(0)
    // gives an empty entry when nothing was asked.
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty())
        << MsgBoxAnswerer::instance().asked().value(0).text.toStdString();
    // The reply is sent in the background, so the count is polled. It must grow by exactly one: a
    // reply posted twice would not match.
    ASSERT_TRUE(waitFor([&] { return posted() == before + 1; }));
    const Json::Value body = postedReplies(session->work()).back();
    EXPECT_EQ(body["workid"].asInt64(), GetParam().work);
    EXPECT_NE(replyContent(body)["html"].asString().find("已阅，谢谢"), std::string::npos);
    // The input is emptied once the reply has gone, so the same text is not sent again by a second
    // click.
    EXPECT_TRUE(panel->input()->toPlainText().isEmpty());
}

TEST_P(LwWorkWidgetTest, theAtButtonListsTheKindsPeople)
{
    QTest::mouseClick(button("At"), Qt::LeftButton);
    LwSendScopeWnd* list = panel->findChild<LwSendScopeWnd*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->listMode, 1);
    // Work of type 1 takes its people from taskuids, other types from sendscope. The list must not
    // be empty, or the row count below could match as 0 against 0.
    const LWCORE::LW_ARTICLE_DATA& work = panel->browser()->work;
    const std::vector<uint32_t>& people = work.type == 1 ? work.taskuids : work.sendscope;
    ASSERT_FALSE(people.empty());
    auto* rows = list->findChild<QListView*>();
    ASSERT_TRUE(rows && rows->model());
    EXPECT_EQ(static_cast<size_t>(rows->model()->rowCount()), people.size());
    // A picked member becomes a mention and the list closes.
    emit list->signal_LwMemClicked(kWangLei, QStringLiteral("王磊"), list);
    // The mention is read back from the input as uid and name, so both must have survived the
    // insertion, and no other mention may be there.
    EXPECT_EQ(ChatTextEdit::collectAtUsers(panel->input()),
              (std::map<unsigned, std::string>{{kWangLei, "王磊"}}));
    EXPECT_FALSE(list->isVisible());
}

// The three kinds share every test and differ only in this data. In a Qt file filter ";;"
// separates entries, so the task and knowledge panels offer five filters, one per extension, while
// the daily log's single ";" keeps all extensions in one entry.
INSTANTIATE_TEST_SUITE_P(Kinds, LwWorkWidgetTest,
                         ::testing::Values(KindCase{"task", [] { return new LwTaskWidget(nullptr); },
                                                    kOpenTask, "Task", "lwtaskbrower", "LwTaskEditInput",
                                                    "taskpicturewnd", "*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif"},
                                           KindCase{"knowledge", [] { return new LwKnowWidget(nullptr); },
                                                    kKnowledge, "Know", "lwKnowbrower", "LwKnowEditInput",
                                                    "knowpicturewnd", "*.bmp;;*.jpg;;*.jpeg;;*.png;;*.gif"},
                                           KindCase{"dailyLog", [] { return new LwDaliyWidget(nullptr); },
                                                    kDailyLog, "Day", "lwDaybrower", "LwDayEditInput",
                                                    "Daypicturewnd", "*.bmp;*.jpg;*.jpeg;*.png;*.gif"}),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             // The label ends the test's name, where GoogleTest accepts only
                             // letters, digits and underscores. It also names the screenshots, as
                             // in "task-panel.png".
                             return std::string(info.param.label);
                         });

} // namespace

} // namespace lw_work_widget_test
