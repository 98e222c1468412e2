// The daily-log model: one author's logs at a time, cleared between authors;
// rows as the knowledge list's, without creator photos.
#include "client/litework/lists/LwDaliyModel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "testing/contacts/ContactsFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lw_daliy_model_test {

namespace {

using lwtest::titles;
using lwtest::work;
using ovtest::ContactsFixture;
using Titles = QList<QString>;

// Drives the daily-log model directly, without a view or delegate, and reads the outcome back
// through its roles, row count and signals. A model tester is attached to the fresh model of each
// test, so a change that breaks the rules for indexes or signals stops the run at once. Skin and
// user are set up once, before the first model is made.
ContactsFixture* const contacts = ContactsFixture::install();

class LwDaliyModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    LwDaliyModelTest()
    {
        model = LwDaliyModel::instance(true);
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    ~LwDaliyModelTest() override
    {
        // The tester watches the model and goes first. After the delete, instance(false) must give
        // null, or the next test would be handed a dangling pointer.
        tester.reset();
        delete model;
        EXPECT_EQ(nullptr, LwDaliyModel::instance(false));
    }
    // The title of a daily log holds its kind, which is why kind ends up there.
    static LWCORE::LW_ARTICLE_DATA log(int64_t id, int64_t ctime, bool read, const char* kind = "工作周报")
    {
        LWCORE::LW_ARTICLE_DATA w = work(id, ctime);
        w.type = 2;
        w.isread = read;
        w.title = kind;
        w.creatorid = ContactsFixture::kLiNa;
        return w;
    }

    LwDaliyModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(LwDaliyModelTest, startsEmptyWithoutAnAuthor)
{
    EXPECT_EQ(0, model->rowCount());
    // The uid 0 stands for no author chosen yet.
    EXPECT_EQ(0u, model->authorUid);
}

TEST_F(LwDaliyModelTest, isReadAnswersByWorkIdAndTrueForLogsNotListed)
{
    model->addWork(log(1, 100, false));
    model->addWork(log(2, 200, true));
    EXPECT_FALSE(model->isRead(1));
    EXPECT_TRUE(model->isRead(2));
    EXPECT_TRUE(model->isRead(404));
    model->setRead(1, true);
    EXPECT_TRUE(model->isRead(1));
}

TEST_F(LwDaliyModelTest, clearEmptiesTheListResetsItsViewsAndKeepsTheAuthor)
{
    model->authorUid = ContactsFixture::kLiNa;
    model->addWork(log(1, 100, true));
    model->addWork(log(2, 200, true, "工作计划"));
    // The later creation time comes first: the log of 200 stands above the one of 100.
    EXPECT_EQ((Titles{"工作计划", "工作周报"}), titles(*model));
    EXPECT_EQ(QString("李娜"), model->index(0).data(LwDaliyModel::CreatorNameRole).toString());

    // The spy starts after the rows are added, so the count of 1 belongs to clear() alone.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    model->clear();
    EXPECT_EQ(0, model->rowCount());
    EXPECT_EQ(1, resets.count());
    EXPECT_EQ(uint(ContactsFixture::kLiNa), model->authorUid);
    // The id 1 was listed before clear(). If the model still remembered it, this row could be
    // taken for a duplicate and the count would stay 0.
    model->addWork(log(1, 100, true));
    EXPECT_EQ(1, model->rowCount()) << "a cleared log can be listed again";
}

TEST_F(LwDaliyModelTest, rolesAreTheKnowledgeListsAndNoPhotoIsAskedFor)
{
    AvatarMgr* avatars = AvatarMgr::instance(true);
    // Stopped first, so that a load timer found after addWork() could only have been started by
    // adding the row.
    avatars->stopTimer();
    LWCORE::LW_ARTICLE_DATA w = log(1, 100, true);
    w.creatorid = 42425; // nobody's photo is cached
    w.topvalue = 2;
    w.sendstate = LwSendState::Sending;
    w.taskstatus = 1;
    model->addWork(w);
    EXPECT_FALSE(avatars->hasLoadTimer());
    EXPECT_EQ(2, model->index(0).data(LwDaliyModel::TopRole).toInt());
    EXPECT_EQ(int(LwSendState::Sending), model->index(0).data(LwDaliyModel::SendStateRole).toInt());
    EXPECT_FALSE(model->index(0).data(270).isValid());
}

} // namespace

} // namespace lw_daliy_model_test
