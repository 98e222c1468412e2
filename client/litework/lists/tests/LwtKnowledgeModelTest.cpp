// The knowledge list model: the task list's rows without the closed flag, so
// the pin value and send state one role lower.
#include "client/litework/lists/LwtKnowledgeModel.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/Skin.h"
#include "client/framework/StatusPixmaps.h"
#include "client/litework/lists/LwSendState.h"
#include "client/litework/lists/tests/LwOutbox.h"
#include "client/litework/lists/tests/LwWorkTestData.h"
#include "core/client/LwBusiness.h"
#include "testing/contacts/ContactsFixture.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace lwt_knowledge_model_test {

namespace {

using lwtest::titles;
using lwtest::unsent;
using lwtest::work;
using ovtest::ContactsFixture;
using Titles = QList<QString>;

ContactsFixture* const contacts = ContactsFixture::install();

class LwtKnowledgeModelTest : public ::testing::Test {
protected:
    // Done once for the whole suite, before the first model is built.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
    }
    LwtKnowledgeModelTest()
    {
        model = LwtKnowledgeModel::instance(true);
        // Checks the model's signals and indexes at every change and aborts the program at the
        // first breach, so each test here also tests the model's bookkeeping.
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    // The tester watches the model and therefore goes first. Deleting the model must also clear
    // the singleton, or the next test would get a dangling pointer instead of a new, empty list.
    ~LwtKnowledgeModelTest() override
    {
        tester.reset();
        delete model;
        EXPECT_EQ(nullptr, LwtKnowledgeModel::instance(false));
    }
    QVariant at(int row, int role) const { return model->index(row).data(role); }

    LwtKnowledgeModel* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Pins the role numbers themselves, not just the names, so that a role inserted before them is
// noticed.
TEST_F(LwtKnowledgeModelTest, pinAndSendStateStandAt268And269AndNothingIsClosed)
{
    LWCORE::LW_ARTICLE_DATA article = unsent("local-1", 100, LwSendState::SendFailed);
    article.type = 0;
    article.topvalue = 6;
    article.taskstatus = 1; // whatever the record says, an article is never closed
    model->addWork(article);

    EXPECT_EQ(LwtKnowledgeModel::ReadRole + 1, int(LwtKnowledgeModel::TopRole));
    EXPECT_EQ(268, int(LwtKnowledgeModel::TopRole));
    EXPECT_EQ(269, int(LwtKnowledgeModel::SendStateRole));
    EXPECT_EQ(6, at(0, 268).toInt());
    EXPECT_EQ(int(LwSendState::SendFailed), at(0, 269).toInt());
    // 270 lies past the last role: reading gives nothing and writing is refused, although the
    // record's taskstatus is 1.
    EXPECT_FALSE(at(0, 270).isValid());
    EXPECT_FALSE(model->setData(model->index(0), true, 270));

    // Writing the pin must not spill into the send state, its neighbour.
    EXPECT_TRUE(model->setData(model->index(0), 2, LwtKnowledgeModel::TopRole));
    EXPECT_EQ(2, at(0, 268).toInt());
    EXPECT_EQ(int(LwSendState::SendFailed), at(0, 269).toInt());
}

// Work 2 is the oldest but pinned with 0, so it leads; the others follow by time, 300 before 100.
TEST_F(LwtKnowledgeModelTest, articlesFollowTheTaskListOrderAndPictures)
{
    LWCORE::LW_ARTICLE_DATA withPicture = work(3, 300);
    withPicture.html = "<p>见图</p><img src=\"https://work.example/k.png\"/>";
    model->addWork(work(1, 100));
    model->addWork(work(2, 50, LwSendState::Sent, 0));
    model->addWork(withPicture);
    EXPECT_EQ((Titles{"work 2", "work 3", "work 1"}), titles(*model));
    // The picture is named in the html but has not been delivered, so row 1 shows status pixmap 60
    // in its place.
    EXPECT_EQ(getStatusPixmap(60).toImage(), qvariant_cast<QImage>(at(1, LwtKnowledgeModel::ImageRole)));
    EXPECT_EQ(0, model->unreadCount());
    // Work 1 gets pin value 1 and passes work 2, which has 0: the higher value stands first.
    model->setTop(1, 1);
    EXPECT_EQ((Titles{"work 1", "work 2", "work 3"}), titles(*model));
}

TEST_F(LwtKnowledgeModelTest, addingAnArticleAsksForItsAuthorsPhoto)
{
    AvatarMgr* avatars = AvatarMgr::instance(true);
    // A timer still running from earlier work would make the check below pass without the article
    // having asked for anything.
    avatars->stopTimer();
    LWCORE::LW_ARTICLE_DATA article = work(1, 100);
    article.creatorid = 42424; // nobody's photo is cached
    model->addWork(article);
    EXPECT_TRUE(avatars->hasLoadTimer());
    // The manager is shared and outlives this test, so its timer is not left running.
    avatars->stopTimer();
}

TEST_F(LwtKnowledgeModelTest, loadingListsTheArticlesOnly)
{
    LwBusiness* core = QtOrvanClient::instance()->LwMgr();
    ASSERT_TRUE(core && core->hasInited());
    // One task, type 1, and one article, type 0, wait in the outbox. The list must take up just
    // the article, which comes back as failed to send.
    lwtest::OutboxGuard outbox(*QtOrvanClient::instance(),
                               {{"task-a", 1, "周报模板整理"}, {"know-b", 0, "报销流程"}});
    model->loadWorks();
    EXPECT_EQ((Titles{"报销流程"}), titles(*model));
    EXPECT_EQ(int(LwSendState::SendFailed), at(0, LwtKnowledgeModel::SendStateRole).toInt());
}

} // namespace

} // namespace lwt_knowledge_model_test
