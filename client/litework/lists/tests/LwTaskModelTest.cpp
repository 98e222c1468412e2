// The task list model: rows from the core's work records, the fixed order,
// the operations by work id and local id, the roles and the row edits.
#include "client/litework/lists/LwTaskModel.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/tests/LwOutbox.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "core/client/LwBusiness.h"
#include "testing/TempDir.h"
#include "testing/contacts/ContactsFixture.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace lw_task_model_test {

namespace {

using lwtest::titles;
using lwtest::unsent;
using lwtest::work;
using ovtest::ContactsFixture;
using Titles = QList<QString>;

// Runs before the suite's set-up, so that creator ids can be turned into names when User is
// initialised.
ContactsFixture* const contacts = ContactsFixture::install();

// The answer for a list without a posted task. It is the largest qint64, so any real id is
// smaller.
const qint64 kNoSentWork = std::numeric_limits<qint64>::max();

// Each test gets its own model, with Qt's model tester attached to it throughout.
class LwTaskModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        // QSignalSpy can record a signal's arguments only if their types are registered. These two
        // are the arguments of layoutChanged.
        qRegisterMetaType<QList<QPersistentModelIndex>>();
        qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    }

    LwTaskModelTest()
    {
        // No model may be left over from an earlier test, as the singleton would bring its rows
        // along.
        EXPECT_EQ(nullptr, LwTaskModel::instance(false));
        model = LwTaskModel::instance(true);
        EXPECT_EQ(model, LwTaskModel::instance(true));
        // The tester checks indexes and signals on each change of the model. In fatal mode a
        // mistake ends the run at once, even in a test that looks at something else.
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    ~LwTaskModelTest() override
    {
        // The tester watches the model and goes first, so that it does not see the model being
        // taken apart.
        tester.reset();
        delete model;
        // Deleting the model must also clear the singleton, or the next instance(true) would hand
        // out a dead pointer.
        EXPECT_EQ(nullptr, LwTaskModel::instance(false));
    }

    void add(const LWCORE::LW_ARTICLE_DATA& w) { model->addWork(w); }
    QVariant at(int row, int role) const { return model->index(row).data(role); }

    LwTaskModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(LwTaskModelTest, rowsStandDraftFailedPinnedThenNewestEachOnce)
{
    // The rows go in out of order, so each add has to find its place. The numbers are the work id,
    // the creation time, the state and the pin value.
    add(work(11, 100));
    add(unsent("failed-1", 400, LwSendState::SendFailed));
    add(work(21, 50, LwSendState::Sent, 1));
    add(unsent("draft", 500, LwSendState::Draft));
    add(work(12, 300));
    // The failed rows have the times 400, 10 and 900 in the order they are added. Since they keep
    // that order, it cannot come from a sort by time.
    add(unsent("failed-2", 10, LwSendState::SendFailed));
    // The higher pin value stands first, so 5 comes before the two rows with 1. Of those, work 23
    // with time 20 precedes work 21 with time 50.
    add(work(22, 10, LwSendState::Sent, 5));
    add(work(13, 200));
    LWCORE::LW_ARTICLE_DATA pinnedFailure = unsent("failed-pinned", 900, LwSendState::SendFailed);
    // Failure outranks the pin: even with the highest value this row stays among the failed ones.
    pinnedFailure.topvalue = 7;
    add(pinnedFailure);
    add(work(23, 20, LwSendState::Sent, 1));
    LWCORE::LW_ARTICLE_DATA sending = unsent("sending", 250, LwSendState::Sending);
    add(sending);

    // Failed rows keep their order; equal pins stand older first; a task
    // being sent stands among the unpinned by its time.
    EXPECT_EQ((Titles{"draft", "failed-1", "failed-2", "failed-pinned", "work 22", "work 23", "work 21",
                      "work 12", "sending", "work 13", "work 11"}),
              titles(*model));
}

TEST_F(LwTaskModelTest, aListedWorkIsNotAddedAgainAndNothingMoves)
{
    add(work(1, 100));
    add(work(2, 200));
    // The rows out of their order, as between an edit and the caller's sort.
    ASSERT_TRUE(model->setData(model->index(0), qulonglong(50), LwTaskModel::CreateTimeRole));
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(model, &QAbstractItemModel::layoutChanged);
    // A spy that could not connect would count 0 and let the check below pass for nothing.
    ASSERT_TRUE(moves.isValid());

    // Time and title differ from the listed work, so both a second row and an overwritten one
    // would show.
    LWCORE::LW_ARTICLE_DATA again = work(1, 999);
    again.title = "changed";
    add(again);

    // Work 2 now has time 50 and work 1 has 100, so a sort would swap them. The unchanged order
    // shows that adding a listed work does not sort.
    EXPECT_EQ((Titles{"work 2", "work 1"}), titles(*model));
    EXPECT_EQ(0, resets.count());
    EXPECT_EQ(0, moves.count());
}

TEST_F(LwTaskModelTest, worksNotYetPostedAreToldApartByTheirLocalIds)
{
    // Unsent works all have the work id 0. Comparing that id alone would take them for one work
    // and drop the second.
    add(unsent("outbox-1", 100, LwSendState::SendFailed));
    add(unsent("outbox-2", 200, LwSendState::SendFailed));
    add(unsent("new-task", 300, LwSendState::Sending));
    // The same local id again, which must not make a fourth row.
    add(unsent("outbox-1", 100, LwSendState::SendFailed));
    EXPECT_EQ((Titles{"outbox-1", "outbox-2", "new-task"}), titles(*model));

    // Posted: the local row takes its server id; the pulled copy is not added twice.
    ASSERT_TRUE(model->setData(model->index(2), qlonglong(77), LwTaskModel::WorkIdRole));
    // The row that was given id 77 is now found by its work id, although the copy from the server
    // is a separate record.
    add(work(77, 300));
    EXPECT_EQ(3, model->rowCount());
}

TEST_F(LwTaskModelTest, rolesHandOutTheWorkFields)
{
    // The work id is 2^53 + 1, which a double cannot hold. A detour through one would turn the
    // last digit into 2.
    LWCORE::LW_ARTICLE_DATA w = work(9007199254740993LL, 1700000000123LL, LwSendState::Sending, 3);
    w.myworkid = "A1B2";
    w.title = "季度计划";
    w.summary = "整理各部门的季度目标";
    w.creatorid = ContactsFixture::kLiNa;
    w.isread = false;
    w.taskstatus = 1;
    add(w);

    struct Case {
        int role;
        QVariant value;
    };
    // The roles are written as numbers to fix their values, not just their names. Without a
    // picture the size roles still answer 240 x 111.
    const Case cases[] = {
        {257, qlonglong(9007199254740993LL)},
        {258, QString("A1B2")},
        {259, QString("季度计划")},
        {260, uint(ContactsFixture::kLiNa)},
        {261, QString("李娜")},
        {262, qulonglong(1700000000123ULL)},
        {264, 240},
        {265, 111},
        {266, QString("整理各部门的季度目标")},
        {267, false},
        {268, true},
        {269, 3},
        {270, int(LwSendState::Sending)},
    };
    for (const Case& c : cases) {
        const QVariant value = at(0, c.role);
        EXPECT_EQ(c.value, value) << "role " << c.role;
        // QVariant may convert when it compares, so an int could equal a uint. The type is
        // therefore checked on its own.
        EXPECT_EQ(c.value.userType(), value.userType()) << "role " << c.role;
    }
    EXPECT_TRUE(qvariant_cast<QImage>(at(0, 263)).isNull());
    // 271 is the first number past the model's roles. An unknown role gives an invalid value.
    EXPECT_FALSE(at(0, 271).isValid());
    EXPECT_FALSE(at(0, Qt::DisplayRole).isValid());

    // A stale index of the row just past the end answers false.
    add(work(2, 1));
    // Work 2 is the older one and stands on row 1. After its removal the index names a row equal
    // to the row count, the first that is out of range.
    const QModelIndex stale = model->index(1);
    ASSERT_TRUE(model->removeRows(1, 1));
    const QVariant beyond = model->data(stale, LwTaskModel::WorkIdRole);
    // The answer is a bool, not an invalid value as for an unknown role.
    EXPECT_EQ(QMetaType::Bool, int(beyond.userType()));
    EXPECT_FALSE(beyond.toBool());
}

class LwTaskPictureTest : public LwTaskModelTest {
protected:
    // A picture file of that size; the name says nothing of its format.
    std::string pictureFile(const std::string& name, const QSize& size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(40, 136, 226));
        const std::string path = dir.file(name);
        // The format is named because the file names have no ending from which Qt could take it.
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    ovtest::TempDir dir;
};

TEST_F(LwTaskPictureTest, theFirstLocalPictureIsTheCoverAtItsOwnSize)
{
    LWCORE::LW_ARTICLE_DATA w = work(1, 100);
    // Two pictures of different size show which one is taken as the cover.
    w.imgs = {{"img-1", pictureFile("cover", QSize(64, 32))}, {"img-2", pictureFile("second", QSize(8, 8))}};
    add(w);
    EXPECT_EQ(QSize(64, 32), qvariant_cast<QImage>(at(0, LwTaskModel::ImageRole)).size());
    EXPECT_EQ(64, at(0, LwTaskModel::ImageWidthRole).toInt());
    EXPECT_EQ(32, at(0, LwTaskModel::ImageHeightRole).toInt());
}

TEST_F(LwTaskPictureTest, aPictureStillLoadingShowsTheLoadingPictureUntilItArrives)
{
    LWCORE::LW_ARTICLE_DATA w = work(1, 100);
    // The text names a picture, but the work has no local file for it yet.
    w.html = "<p>计划</p><img src=\"https://work.example/a.png\"/>";
    add(w);
    add(work(2, 50));
    const QImage loading = getStatusPixmap(60).toImage();
    // Without this check two null images would compare equal and hide a missing loading picture.
    ASSERT_FALSE(loading.isNull());
    EXPECT_EQ(loading, qvariant_cast<QImage>(at(0, LwTaskModel::ImageRole)));
    // While loading, the size roles give 240 x 111. Once the file is there they give its own size.
    EXPECT_EQ(240, at(0, LwTaskModel::ImageWidthRole).toInt());
    EXPECT_EQ(111, at(0, LwTaskModel::ImageHeightRole).toInt());
    EXPECT_TRUE(qvariant_cast<QImage>(at(1, LwTaskModel::ImageRole)).isNull());

    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    model->setFirstImage(1, pictureFile("downloaded", QSize(600, 300)));
    // Work 3 is not in the list, so this picture must change no row.
    model->setFirstImage(3, pictureFile("nobody", QSize(5, 5)));
    EXPECT_EQ(QSize(600, 300), qvariant_cast<QImage>(at(0, LwTaskModel::ImageRole)).size());
    EXPECT_EQ(600, at(0, LwTaskModel::ImageWidthRole).toInt());
    EXPECT_EQ(300, at(0, LwTaskModel::ImageHeightRole).toInt());
    EXPECT_TRUE(qvariant_cast<QImage>(at(1, LwTaskModel::ImageRole)).isNull());
    // The picture arrives without a model reset, which would cost a view its selection and current
    // row.
    EXPECT_EQ(0, resets.count());
}

TEST_F(LwTaskPictureTest, anUnreadablePictureLeavesNoCover)
{
    LWCORE::LW_ARTICLE_DATA w = work(1, 100);
    const std::string path = dir.file("broken.png");
    // The file exists but holds no image data, so the failure comes from decoding it and not from
    // a wrong path.
    ovtest::writeFile(path, "not a picture");
    w.imgs = {{"img-1", path}};
    add(w);
    EXPECT_TRUE(qvariant_cast<QImage>(at(0, LwTaskModel::ImageRole)).isNull());
    const QSize reported =
        QSize(at(0, LwTaskModel::ImageWidthRole).toInt(), at(0, LwTaskModel::ImageHeightRole).toInt());
    // QSize is invalid as soon as one side is negative. A size of 0 x 0 would still be valid and
    // fail here.
    EXPECT_FALSE(reported.isValid());
}

TEST_F(LwTaskModelTest, readPinCloseAndRemoveActOnTheFirstRowOfTheWork)
{
    add(work(1, 100));
    add(work(2, 200));
    add(unsent("local", 300, LwSendState::SendFailed));
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    model->setRead(2, false);
    // setRead() resets the model even when it finds no such work, so the two calls count 2.
    model->setRead(404, false);
    EXPECT_EQ(2, resets.count());
    EXPECT_FALSE(at(1, LwTaskModel::ReadRole).toBool());

    // Pinning sorts at once; the caller refreshes.
    QPersistentModelIndex current = model->index(2);
    // The rows were local, work 2, work 1. The pin lifts work 1 from row 2 to row 1, but the
    // failed row stays on top. This has to be a layout change: a reset would invalidate the
    // persistent index.
    model->setTop(1, 4);
    EXPECT_EQ((Titles{"local", "work 1", "work 2"}), titles(*model));
    EXPECT_EQ(2, resets.count());
    EXPECT_EQ(1, current.row()) << "a view's current row follows its work";
    EXPECT_EQ(4, at(1, LwTaskModel::TopRole).toInt());

    // Work 2 now stands on row 2. Closing a task changes it in place, without a reset.
    model->setClosed(2);
    EXPECT_TRUE(at(2, LwTaskModel::ClosedRole).toBool());
    EXPECT_EQ(2, resets.count());

    // Both removals reset the model although nothing matches, which raises the count from 2 to 4
    // and leaves three rows.
    model->removeWork(404);
    model->removeLocalWork("nothing");
    EXPECT_EQ(4, resets.count());
    EXPECT_EQ(3, model->rowCount());
    model->removeLocalWork("local");
    model->removeWork(2);
    EXPECT_EQ((Titles{"work 1"}), titles(*model));
}

TEST_F(LwTaskModelTest, oldestWorkIdCountsOnlySentRows)
{
    EXPECT_EQ(kNoSentWork, model->oldestWorkId());
    add(unsent("failed", 100, LwSendState::SendFailed));
    add(unsent("sending", 200, LwSendState::Sending));
    // Unsent rows have the id 0, which would be the smallest if they were counted.
    EXPECT_EQ(kNoSentWork, model->oldestWorkId());
    // The ids are too large for a signed 32-bit integer, so a narrower type on the way would be
    // noticed.
    add(work(5000000000LL, 300));
    add(work(4000000000LL, 400));
    // The pinned task is the oldest by time but has the largest id. The oldest work is therefore
    // decided by id, not by time or place.
    add(work(6000000000LL, 50, LwSendState::Sent, 1));
    EXPECT_EQ(4000000000LL, model->oldestWorkId());
    // The ids come in row order: failed, pinned, then the times 400, 300 and 200. The two unsent
    // rows are kept as 0.
    EXPECT_EQ((std::vector<qint64>{0, 6000000000LL, 4000000000LL, 5000000000LL, 0}), model->workIds());
}

TEST_F(LwTaskModelTest, unreadCountCountsEveryUnreadRow)
{
    LWCORE::LW_ARTICLE_DATA failed = unsent("failed", 100, LwSendState::SendFailed);
    // An unsent row that is unread counts as well.
    failed.isread = false;
    add(failed);
    LWCORE::LW_ARTICLE_DATA other = work(2, 200);
    other.isread = false;
    add(other);
    add(work(3, 300));
    EXPECT_EQ(2, model->unreadCount());
    model->setRead(2, true);
    // The one left is the failed row, as setRead() reached only work 2.
    EXPECT_EQ(1, model->unreadCount());
}

TEST_F(LwTaskModelTest, insertAndRemoveRowsCheckTheirRange)
{
    add(work(1, 100));
    struct Case {
        int row;
        int count;
    };
    // With one row, inserting at row 1 would append. Row 2 is the first place past that, and a
    // count of 0 is refused too.
    for (const Case& c : {Case{0, 0}, Case{-1, 1}, Case{2, 1}})
        EXPECT_FALSE(model->insertRows(c.row, c.count)) << c.row << "," << c.count;
    // For removal the whole range must exist: two rows from row 0 reach past the only one, and row
    // 1 is already outside.
    for (const Case& c : {Case{0, 0}, Case{-1, 1}, Case{0, 2}, Case{1, 1}})
        EXPECT_FALSE(model->removeRows(c.row, c.count)) << c.row << "," << c.count;

    // The row count itself is a valid place and appends.
    ASSERT_TRUE(model->insertRows(model->rowCount(), 2));
    ASSERT_EQ(3, model->rowCount());
    // Inserted rows start without an id, read, open, unpinned and as sent. They thus neither raise
    // the unread count nor join the failed rows.
    for (int row : {1, 2}) {
        EXPECT_EQ(0, at(row, LwTaskModel::WorkIdRole).toLongLong());
        EXPECT_TRUE(at(row, LwTaskModel::ReadRole).toBool());
        EXPECT_FALSE(at(row, LwTaskModel::ClosedRole).toBool());
        EXPECT_EQ(-1, at(row, LwTaskModel::TopRole).toInt());
        EXPECT_EQ(int(LwSendState::Sent), at(row, LwTaskModel::SendStateRole).toInt());
    }
    // Takes the real work and the first blank row, so the row left over is the second blank one.
    ASSERT_TRUE(model->removeRows(0, 2));
    EXPECT_EQ(1, model->rowCount());
    EXPECT_EQ(0, at(0, LwTaskModel::WorkIdRole).toLongLong());
}

TEST_F(LwTaskModelTest, setDataWritesTheFieldsOfItsRolesOnly)
{
    add(work(1, 100));
    QImage picture(10, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_TRUE(model->setData(model->index(0), picture, LwTaskModel::ImageRole));
    EXPECT_EQ(picture, qvariant_cast<QImage>(at(0, LwTaskModel::ImageRole)));
    EXPECT_TRUE(model->setData(model->index(0), true, LwTaskModel::ClosedRole));
    EXPECT_TRUE(at(0, LwTaskModel::ClosedRole).toBool());
    EXPECT_TRUE(model->setData(model->index(0), int(LwSendState::SendFailed), LwTaskModel::SendStateRole));
    // The state is handed out as its plain number, and a failed post is -1.
    EXPECT_EQ(-1, at(0, LwTaskModel::SendStateRole).toInt());

    // An invalid index, a role the model does not store and the first number past its own roles
    // are each refused with false.
    EXPECT_FALSE(model->setData(QModelIndex(), 5, LwTaskModel::TopRole));
    EXPECT_FALSE(model->setData(model->index(0), QString("x"), Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0), 5, 271));
}

TEST_F(LwTaskModelTest, loadingListsTheTasksThatFailedToPostFirst)
{
    LwBusiness* core = QtOrvanClient::instance()->LwMgr();
    // loadWorks() takes the failed posts from the core, so the test makes no sense before that is
    // ready.
    ASSERT_TRUE(core && core->hasInited());
    // Posts the server refused, as the outbox keeps them.
    const std::vector<lwtest::OutboxWork> refused = {
        {"task-a", 1, "周报模板整理"}, {"know-b", 0, "报销流程"}, {"task-c", 1, "客户回访"}};
    // Of the three posts only the two with a 1 are listed as tasks; "know-b" with its 0 must stay
    // out.
    lwtest::OutboxGuard outbox(*QtOrvanClient::instance(), refused);
    // A task already in the list has to remain, below the failed ones that are loaded after it.
    add(work(31, 500));

    model->loadWorks();

    EXPECT_EQ((Titles{"周报模板整理", "客户回访", "work 31"}), titles(*model));
    for (int row : {0, 1}) {
        EXPECT_EQ(int(LwSendState::SendFailed), at(row, LwTaskModel::SendStateRole).toInt());
        EXPECT_EQ(QString("张伟"), at(row, LwTaskModel::CreatorNameRole).toString());
    }
    // The local ids come along from the outbox. They are what tells these rows apart and keeps the
    // second load from listing them again.
    EXPECT_EQ(QString("task-a"), at(0, LwTaskModel::LocalIdRole).toString());
    EXPECT_EQ(QString("task-c"), at(1, LwTaskModel::LocalIdRole).toString());

    model->loadWorks();
    EXPECT_EQ(3, model->rowCount()) << "loading again lists nothing twice";
}

} // namespace

} // namespace lw_task_model_test
