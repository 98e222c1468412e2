// Photo loading of the avatar manager from the photo files of a signed-in
// account (the core hands out their paths only while logged in).
#include "client/app/AvatarMgr.h"

#include "client/app/QtOrvanClient.h"
#include "core/client/UserMngr.h"
#include "testing/TempDir.h"
#include "testing/gui/SignedInClient.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

ovtest::SignedInClient* const session = ovtest::SignedInClient::install();

QString photoPath(uint32_t uid)
{
    return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(uid, false));
}

// A 64 x 64 photo file where the core keeps the user's photo.
void writePhoto(uint32_t uid)
{
    const QString path = photoPath(uid);
    ASSERT_FALSE(path.isEmpty());
    QDir().mkpath(QFileInfo(path).path());
    QImage photo(64, 64, QImage::Format_ARGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(path, "PNG"));
}

std::vector<unsigned> announced(const QSignalSpy& spy)
{
    std::vector<unsigned> uids;
    for (const QList<QVariant>& call : spy)
        uids.push_back(call.at(0).toUInt());
    return uids;
}

class AvatarMgrTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(session->signIn("13600001001", 50001, "孙悦")); }
    static void TearDownTestSuite() { session->signOut(); }

    AvatarMgr& avatars = *AvatarMgr::instance(true);
};

TEST_F(AvatarMgrTest, deferredRequestsAreServedByTheTimerAndCachedPhotosAreNotAskedAgain)
{
    writePhoto(101);
    writePhoto(102);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    EXPECT_TRUE(avatars.requestAvatar(101, true));
    EXPECT_TRUE(avatars.requestAvatar(102, true));
    EXPECT_TRUE(avatars.hasLoadTimer());
    EXPECT_TRUE(updates.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.size() >= 2; }, 5000));
    EXPECT_EQ((std::vector<unsigned>{101, 102}), announced(updates));
    EXPECT_FALSE(avatars.requestAvatar(101, true));
    EXPECT_FALSE(avatars.requestAvatar(102, false));
}

TEST_F(AvatarMgrTest, afterStopTimerTheNextDeferredRequestServesTheWaitingOnesToo)
{
    writePhoto(201);
    writePhoto(202);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    EXPECT_TRUE(avatars.requestAvatar(201, true));
    avatars.stopTimer();
    EXPECT_FALSE(avatars.hasLoadTimer());
    EXPECT_TRUE(avatars.requestAvatar(202, true));
    EXPECT_TRUE(avatars.hasLoadTimer());
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates.size() >= 2; }, 5000));
    EXPECT_EQ((std::vector<unsigned>{201, 202}), announced(updates));
}

TEST_F(AvatarMgrTest, anImmediateRequestReadsAtOnceAndStartsNoTimer)
{
    avatars.stopTimer();
    writePhoto(301);
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    EXPECT_TRUE(avatars.requestAvatar(301, false));
    EXPECT_EQ(std::vector<unsigned>{301}, announced(updates));
    EXPECT_TRUE(avatars.requestAvatar(302, false));
    EXPECT_TRUE(avatars.requestAvatar(302, false));
    EXPECT_EQ(1, updates.size());
    EXPECT_FALSE(avatars.hasLoadTimer());
}

TEST_F(AvatarMgrTest, aPhotoFileThatIsNoPictureIsDeletedSoThatItIsFetchedAgain)
{
    const QString path = photoPath(401);
    QDir().mkpath(QFileInfo(path).path());
    ovtest::writeFile(path.toStdString(), "not a picture");
    QSignalSpy updates(&avatars, &AvatarMgr::avatarUpdate);
    EXPECT_TRUE(avatars.requestAvatar(401, false));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(updates.isEmpty());
}

} // namespace
