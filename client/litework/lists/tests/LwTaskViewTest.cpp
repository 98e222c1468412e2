// The task list on the LiteWork page: the row menu by owner, state and pin,
// closing and deleting through their dialogs, post results, first pictures,
// closes pulled from the server and the task sub-tab's walk over unread
// tasks.
#include "client/litework/lists/LwTaskView.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/MsgBoxAnswerer.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/LwTaskCloseBox.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/litework/lists/LwTaskTimeWnd.h"
#include "client/litework/lists/LwtKnowledgeModel.h"
#include "client/litework/lists/tests/LwPageFixture.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "testing/TempDir.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/Waits.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace lw_task_view_test {

namespace {

using ovtest::ContactsFixture;

// Initialised at namespace scope, so the contacts are installed before the first test body of this
// program part runs.
ContactsFixture* const contacts = ContactsFixture::install();

// Collects what a widget paints.
class PaintSpy : public QObject {
public:
    // The spy does not own the widget; Qt drops the event filter by itself when the spy is
    // destroyed.
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    // Adds up the region of every paint event the widget receives. The events pass on untouched,
    // so watching does not alter what is drawn.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    // United over all paints since the spy was created, in the widget's own coordinates. For a
    // viewport these are the coordinates visualRect() uses.
    QRegion region;
};

// Takes the view and the model with instance(false), so the base fixture must have built the page
// before this constructor runs. The first test asserts that neither pointer is null.
class LwTaskViewTest : public lwtest::LwPageFixture {
protected:
    LwTaskViewTest() : view(LwTaskView::instance(false)), model(LwTaskModel::instance(false))
    {
        // The answerer is shared by all tests. Questions left from an earlier one would shift
        // asked().at(0) and the counts checked below.
        MsgBoxAnswerer::instance().clear();
        // On show, so that a right click reaches its rows.
        tab->showTaskPage();
    }
    // The creation time grows with the id (task 7 gets 1007, task 8 gets 1008), so a higher id is
    // newer and stands higher in the list. Tasks start unpinned, with the -1 that work() sets.
    static LWCORE::LW_ARTICLE_DATA task(int64_t id, uint32_t creator, bool read = true)
    {
        LWCORE::LW_ARTICLE_DATA w = lwtest::work(id, 1000 + id);
        w.creatorid = creator;
        w.isread = read;
        return w;
    }
    // Gives the row that has this server id, or -1 if none has it. Works not yet posted carry id
    // 0, so rowOf(0) finds the topmost of those.
    int rowOf(qint64 id) const
    {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row).data(LwTaskModel::WorkIdRole).toLongLong() == id)
                return row;
        }
        return -1;
    }
    // Looks the row up anew at each call, because added, posted and removed works move the rows.
    // For an id not listed the result is an invalid QVariant, which reads as false or 0.
    QVariant at(qint64 id, int role) const { return model->index(rowOf(id)).data(role); }

    LwTaskView* view;
    LwTaskModel* model;
};

// Covers the four cases that decide the menu: an own open task, somebody else's, an own closed one
// and an own pinned one. Entries that do not apply stay in the menu, disabled.
TEST_F(LwTaskViewTest, rowMenuOffersDueTimeCloseAndDeleteOnlyOnOwnOpenTasks)
{
    ASSERT_TRUE(view && model);
    LWCORE::LW_ARTICLE_DATA closed = task(3, ContactsFixture::kMe);
    closed.taskstatus = 1;
    LWCORE::LW_ARTICLE_DATA pinned = task(4, ContactsFixture::kMe);
    // Zero is already a pin, since unpinned works have -1. It turns the first entry into 取消置顶.
    pinned.topvalue = 0;
    for (const LWCORE::LW_ARTICLE_DATA& w :
         {task(1, ContactsFixture::kMe), task(2, ContactsFixture::kLiNa), closed, pinned})
        model->addWork(w);

    using Entries = std::vector<std::pair<QString, bool>>;
    // Text, enabled state and order are compared together, so a moved entry fails the test as
    // well.
    auto entries = [&](qint64 id) {
        Entries out;
        for (const MenuEntry& e : menuOn(view, rowOf(id), "taskMenu"))
            out.emplace_back(e.text, e.enabled);
        return out;
    };
    EXPECT_EQ((Entries{{"置顶", true}, {"修改时限", true}, {"关闭", true}, {"删除", true}}), entries(1));
    // On somebody else's task pinning is the one thing left to the user.
    EXPECT_EQ((Entries{{"置顶", true}, {"修改时限", false}, {"关闭", false}, {"删除", false}}), entries(2));
    // A closed task can be neither closed again nor given a new due time, but its owner may still
    // delete it.
    EXPECT_EQ((Entries{{"置顶", true}, {"修改时限", false}, {"关闭", false}, {"删除", true}}), entries(3));
    EXPECT_EQ((Entries{{"取消置顶", true}, {"修改时限", true}, {"关闭", true}, {"删除", true}}), entries(4));
}

// Goes through the command three times on the same task: the comment box is dismissed, then the
// confirmation is declined, then it is accepted. Only the third round may close the task.
TEST_F(LwTaskViewTest, closingAsksForACommentThenConfirmationAndMarksTheRowClosed)
{
    model->addWork(task(7, ContactsFixture::kMe));
    {
        // Closed by the frame: the task stays open and nothing is asked.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* box) {
            ASSERT_NE(nullptr, qobject_cast<LwTaskCloseBox*>(box));
            box->close();
        });
        choose(view, rowOf(7), "taskMenu", QStringLiteral("关闭"));
    }
    EXPECT_FALSE(at(7, LwTaskModel::ClosedRole).toBool());
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().isEmpty());

    // Answer 2 declines the question and answer 1, used further down, accepts it. The answer has
    // to be set before the command runs, as the question comes up inside choose().
    MsgBoxAnswerer::instance().setNextAnswer(2);
    {
        // The driver must exist before choose() opens the box. The button is pressed with no
        // comment typed, and the confirmation still comes: an empty comment is accepted.
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* box) {
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("taskclosebtnclose")), Qt::LeftButton);
        });
        choose(view, rowOf(7), "taskMenu", QStringLiteral("关闭"));
    }
    // Exactly one question so far, the one from this round, because the dismissed box led to none.
    ASSERT_EQ(1, MsgBoxAnswerer::instance().asked().size());
    EXPECT_EQ(QStringLiteral("提示"), MsgBoxAnswerer::instance().asked().at(0).title);
    EXPECT_EQ(QStringLiteral("您确定要关闭该任务吗？"), MsgBoxAnswerer::instance().asked().at(0).text);
    EXPECT_FALSE(at(7, LwTaskModel::ClosedRole).toBool());

    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The viewport gets paint events only while it is visible, so the task list is made the
    // current page first.
    child<QStackedWidget>("lwtabStacked")->setCurrentWidget(view);
    ASSERT_TRUE(view->viewport()->isVisible());
    // Delivers the paints still due from showing the page. The spy is installed after this, so
    // that it records only what the closing causes.
    QCoreApplication::processEvents();
    PaintSpy painted(view->viewport());
    {
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [](QWidget* box) {
            box->findChild<QPlainTextEdit*>()->insertPlainText(QStringLiteral("完成"));
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("taskclosebtnclose")), Qt::LeftButton);
        });
        choose(view, rowOf(7), "taskMenu", QStringLiteral("关闭"));
    }
    EXPECT_TRUE(at(7, LwTaskModel::ClosedRole).toBool());
    // The stamp shows at once: the row is painted again.
    QCoreApplication::processEvents();
    // QRegion::contains() with a rectangle is true as soon as the two overlap, so a repaint of
    // part of the row satisfies the check.
    EXPECT_TRUE(painted.region.contains(view->visualRect(model->index(rowOf(7)))));
    // Objects given to deleteLater() stay children of the view until their DeferredDelete event is
    // delivered, which processEvents() does not do here. Sending these events by hand makes the
    // search below meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->findChildren<LwTaskCloseBox*>().isEmpty()) << "each box is freed once it answered";
}

// Deletes one task with a server id and one that has just a local id. The unsent one has time 5000
// against 1008, so it is row 0.
TEST_F(LwTaskViewTest, deletingAfterConfirmationRemovesSentTasksByIdAndUnsentOnesByLocalId)
{
    model->addWork(task(8, ContactsFixture::kMe));
    LWCORE::LW_ARTICLE_DATA failed = lwtest::unsent("local-9", 5000, LwSendState::SendFailed);
    failed.creatorid = ContactsFixture::kMe;
    model->addWork(failed);
    ASSERT_EQ(2, model->rowCount());

    // Declined first: both rows have to survive the question.
    MsgBoxAnswerer::instance().setNextAnswer(2);
    choose(view, rowOf(8), "taskMenu", QStringLiteral("删除"));
    EXPECT_EQ(2, model->rowCount());
    EXPECT_EQ(QStringLiteral("删除此微工作将清除所有成员列表记录，您确定要删除吗？"),
              MsgBoxAnswerer::instance().asked().at(0).text);

    MsgBoxAnswerer::instance().setNextAnswer(1);
    // Finds the unsent work by its id 0. That task 8 is still there afterwards shows that the
    // right row was removed.
    choose(view, rowOf(0), "taskMenu", QStringLiteral("删除"));
    EXPECT_EQ(1, model->rowCount());
    EXPECT_EQ(8, model->index(0).data(LwTaskModel::WorkIdRole).toLongLong());
    MsgBoxAnswerer::instance().setNextAnswer(1);
    choose(view, 0, "taskMenu", QStringLiteral("删除"));
    EXPECT_EQ(0, model->rowCount());
}

// Adds the menu entry's UTF-8 text as a parameter to the shared fixture, so that one test body
// runs once for each command.
class LwTaskViewGoneTest : public LwTaskViewTest, public ::testing::WithParamInterface<const char*> {};

// The menu was opened on a task that leaves the list before an entry is
// chosen: the command neither asks nor acts, least of all on the neighbour
// that is now the current row.
TEST_P(LwTaskViewGoneTest, entryChosenAfterItsTaskLeftTheListDoesNothing)
{
    model->addWork(task(7, ContactsFixture::kMe));
    model->addWork(task(8, ContactsFixture::kMe));
    // A dialog the command should not open is noted and closed.
    bool dialogShown = false;
    // Looks for a modal window every 20 ms. The timer also fires in a dialog's own event loop, so
    // an unwanted dialog is closed and reported instead of blocking the test.
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
        if (QWidget* wnd = QApplication::activeModalWidget()) {
            dialogShown = true;
            wnd->close();
        }
    });
    dialogs.start(20);
    // An accepting answer is ready on purpose: if a question did come up, the command would go
    // through and its effect would show on task 8.
    MsgBoxAnswerer::instance().setNextAnswer(1);
    // The callback removes task 7 between opening the menu and choosing the entry. Task 8, the
    // newer one, was row 0 and is now the only row.
    choose(view, rowOf(7), "taskMenu", QString::fromUtf8(GetParam()), [this] { model->removeWork(7); });
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(MsgBoxAnswerer::instance().asked().empty());
    // The same checks serve all four entries: a wrong delete would lose the row, a wrong close
    // would set ClosedRole and a wrong pin would raise TopRole to 0 or more. The id is checked
    // first, so the later values come from a real row.
    ASSERT_EQ(1, model->rowCount());
    EXPECT_EQ(8, at(8, LwTaskModel::WorkIdRole).toLongLong());
    EXPECT_FALSE(at(8, LwTaskModel::ClosedRole).toBool());
    EXPECT_LT(at(8, LwTaskModel::TopRole).toInt(), 0);
}

// The texts must equal the menu's captions exactly, here those of an unpinned task, hence 置顶 and
// not 取消置顶.
INSTANTIATE_TEST_SUITE_P(Entries, LwTaskViewGoneTest, ::testing::Values("置顶", "修改时限", "关闭", "删除"));

TEST_F(LwTaskViewTest, dueTimeWindowOpensOnTheTaskAndCancelChangesNothing)
{
    model->addWork(task(10, ContactsFixture::kMe));
    bool shown = false;
    {
        ovtest::ModalDriver driver(ovtest::ModalDriver::modal, [&](QWidget* wnd) {
            // Noted in a variable of the test, because the window is gone by the time choose()
            // returns.
            shown = qobject_cast<LwTaskTimeWnd*>(wnd) != nullptr;
            QTest::mouseClick(wnd->findChild<QPushButton*>(QStringLiteral("btncancel")), Qt::LeftButton);
        });
        choose(view, rowOf(10), "taskMenu", QStringLiteral("修改时限"));
    }
    EXPECT_TRUE(shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view->findChildren<LwTaskTimeWnd*>().isEmpty()) << "the window is freed once it answered";
}

// Posts are matched to their rows by local id. Code 0 hands over the server id and marks the row
// sent, -1 marks it failed, and the code 3 used last changes nothing.
TEST_F(LwTaskViewTest, postResultsGiveTheRowItsIdOrMarkItFailed)
{
    model->addWork(lwtest::unsent("sent-here", 7000, LwSendState::Sending));
    ASSERT_EQ(1, model->rowCount());
    QtOrvanClient* client = QtOrvanClient::instance();
    emit client->LiteWorkPostResult("sent-here", 4242, 0);
    // The effect is polled for, as it need not be there when emit returns. The wait gives up after
    // 10000.
    ASSERT_TRUE(ovtest::waitFor([&] { return rowOf(4242) == 0; }, 10000));
    EXPECT_EQ(LwSendState::Sent, at(4242, LwTaskModel::SendStateRole).toInt());

    model->addWork(lwtest::unsent("fails-here", 8000, LwSendState::Sending));
    emit client->LiteWorkPostResult("fails-here", 0, -1);
    // The failed work has no server id to search by. It is read at row 0, where its time 8000 puts
    // it above 7000.
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return model->index(0).data(LwTaskModel::SendStateRole).toInt() == LwSendState::SendFailed; },
        10000));
    EXPECT_EQ(QStringLiteral("fails-here"), model->index(0).data(LwTaskModel::LocalIdRole).toString());
    // Other results change nothing.
    model->addWork(lwtest::unsent("other", 9000, LwSendState::Sending));
    // Carries an id, 77, together with a code that is neither 0 nor -1, so the id must not reach
    // the row.
    emit client->LiteWorkPostResult("other", 77, 3);
    // Sent last as a marker. Once the close shows on 4242, the result emitted before it has had
    // its turn too, and the absence of 77 says something.
    emit client->LiteWorkCloseResult(4242);
    ASSERT_TRUE(ovtest::waitFor([&] { return at(4242, LwTaskModel::ClosedRole).toBool(); }, 10000));
    EXPECT_EQ(-1, rowOf(77));
}

// Guards against refreshing whole lists for one result, which would cost the other lists their
// state as well: no model may reset, and the task model may report one change, for the row
// concerned.
TEST_F(LwTaskViewTest, aPostResultChangesOnlyItsRowAndOnlyInTheListThatHasIt)
{
    model->addWork(lwtest::unsent("sent-once", 7100, LwSendState::Sending));
    QSignalSpy taskResets(model, &QAbstractItemModel::modelReset);
    // Created on demand, so that there is a model to watch even if no earlier code asked for one.
    QSignalSpy knowResets(LwtKnowledgeModel::instance(true), &QAbstractItemModel::modelReset);
    QSignalSpy dailyResets(LwDaliyModel::instance(true), &QAbstractItemModel::modelReset);
    // Starts counting after addWork(), so the one change expected below is the result's own.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    emit QtOrvanClient::instance()->LiteWorkPostResult("sent-once", 4343, 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return rowOf(4343) >= 0; }, 10000));
    EXPECT_EQ(LwSendState::Sent, at(4343, LwTaskModel::SendStateRole).toInt());
    EXPECT_EQ(0, taskResets.count() + knowResets.count() + dailyResets.count());
    ASSERT_EQ(1, changed.count());
    // The first argument of dataChanged is the top left index of the changed range.
    EXPECT_EQ(rowOf(4343), changed.at(0).at(0).toModelIndex().row());
}

// The same work is in the list twice for a while, once by local id and once by server id. Nothing
// links the two rows until the result names both, and then they must become one.
TEST_F(LwTaskViewTest, aPullBeforeTheOwnPostsResultListsTheWorkOnce)
{
    model->addWork(lwtest::unsent("pulled-first", 7200, LwSendState::Sending));
    // The pull brought the new work before the post's result came.
    model->addWork(task(4444, ContactsFixture::kMe));
    ASSERT_EQ(2, model->rowCount());
    emit QtOrvanClient::instance()->LiteWorkPostResult("pulled-first", 4444, 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return model->rowCount() == 1; }, 10000));
    EXPECT_EQ(0, rowOf(4444));
    EXPECT_EQ(LwSendState::Sent, at(4444, LwTaskModel::SendStateRole).toInt());
}

TEST_F(LwTaskViewTest, firstPictureOfATaskShowsInItsRow)
{
    // Declared first so that the directory outlives the wait below, during which the picture is
    // read from it.
    ovtest::TempDir dir;
    const QString path = QString::fromStdString(dir.path()) + QStringLiteral("/first.png");
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path));
    model->addWork(task(12, ContactsFixture::kLiNa));
    emit QtOrvanClient::instance()->LiteWorkDownloadFirstImgeOk(12, path.toStdString());
    // A row without a picture gives a null QImage, so a non-null one means that the file has been
    // loaded.
    ASSERT_TRUE(ovtest::waitFor(
        [&] { return !qvariant_cast<QImage>(at(12, LwTaskModel::ImageRole)).isNull(); }, 10000));
    // The width and height roles report the size of the file itself, 320 by 200.
    EXPECT_EQ(320, at(12, LwTaskModel::ImageWidthRole).toInt());
    EXPECT_EQ(200, at(12, LwTaskModel::ImageHeightRole).toInt());
}

// The first argument tells the kinds apart, with the same values as a record's type: 1 for a task,
// 0 for a knowledge article.
TEST_F(LwTaskViewTest, aReadSyncFromAnotherDeviceMarksTheTaskReadUnlessItIsOlderOrNoTask)
{
    model->addWork(task(30, ContactsFixture::kLiNa, false));
    model->addWork(task(31, ContactsFixture::kLiNa, false));
    QtOrvanClient* client = QtOrvanClient::instance();
    // A knowledge article's sync and a reply older than the newest known
    // (none stored: 0) leave the task unread.
    emit client->LwReadSyncResult(0, 30, 5);
    emit client->LwReadSyncResult(1, 30, -1);
    // A sync equal to the newest known reply, 0, is not older and does count. Emitted last, it
    // also shows that the two syncs for task 30 were handled before that task is checked.
    emit client->LwReadSyncResult(1, 31, 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return at(31, LwTaskModel::ReadRole).toBool(); }, 10000));
    EXPECT_FALSE(at(30, LwTaskModel::ReadRole).toBool());
    // The caption counts the unread tasks: 31 was just read, so 30 is the one left.
    EXPECT_EQ(QStringLiteral("任务(1)"), caption("lwbtntask"));
}

TEST_F(LwTaskViewTest, taskSubTabWalksOverTheUnreadTasksThenStartsAgain)
{
    // Twelve tasks, 100 to 111, all read but i = 2 and i = 9. Task 111 is row 0, so the row is 111
    // minus the id: 109 gives 2 and 102 gives 9.
    for (int i = 0; i < 12; ++i)
        model->addWork(task(100 + i, ContactsFixture::kLiNa, i != 2 && i != 9));
    // Kept small so that rows 2 and 9 do not fit in together; otherwise the checks on which one is
    // visible would prove nothing.
    view->resize(300, 300);
    tab->showTaskPage();
    // Newest first: the unread tasks 109 and 102 are rows 2 and 9.
    auto* button = child<QPushButton>("lwbtntask");
    // Tells which of the two unread rows are at least partly within the viewport.
    auto shownRows = [&] {
        QList<int> rows;
        for (int row : {2, 9}) {
            if (view->viewport()->rect().intersects(view->visualRect(model->index(row))))
                rows << row;
        }
        return rows;
    };
    view->scrollToTop();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shownRows().contains(2));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shownRows().contains(9));
    EXPECT_FALSE(shownRows().contains(2));
    QTest::mouseClick(button, Qt::LeftButton); // none after row 9: back to the top next time
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(shownRows().contains(2));
    // Clicking the button of the page already shown only scrolls; the page stays the same.
    EXPECT_EQ(1, tab->currentIndex());
}

} // namespace

} // namespace lw_task_view_test
