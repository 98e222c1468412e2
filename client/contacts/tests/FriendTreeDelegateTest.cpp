/*
 * Paints rows of the friend tree into a recording paint device and compares the pictures and texts
 * drawn with expected positions, colours and strings. The suite setup waits for the friend list
 * before it creates the one FriendModel that the tests share; rows are found in it by node flags
 * or by uid and handed to a fresh delegate. One test follows a photo out of the avatar cache and
 * back, and the last one also paints into a real image. As the nodes are shared, a test that edits
 * one has to put the old value back.
 */
#include "client/contacts/FriendTreeDelegate.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendModel.h"
#include "client/framework/Skin.h"
#include "core/client/UserMngr.h"
#include "testing/contacts/ContactsFixture.h"
#include "testing/gui/PaintRecorder.h"
#include "testing/gui/Waits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace friend_tree_delegate_test {

namespace {

using ovtest::ContactsFixture;

ContactsFixture* const contacts = ContactsFixture::install();

// A photo file where the core keeps the user's photo.
void writePhoto(uint32_t uid)
{
    const QString path =
        QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserPhotoPath(uid, false));
    // A fatal assertion leaves only this helper, not the calling test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(path.isEmpty());
    // QImage::save creates no directories, so the folder has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    QImage photo(16, 16, QImage::Format_ARGB32);
    // A new QImage of this kind has undefined pixels until it is filled.
    photo.fill(Qt::darkCyan);
    // The format is named so that it does not depend on the suffix of the path.
    ASSERT_TRUE(photo.save(path, "PNG"));
}

class FriendTreeDelegateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        UserMngr* users = QtOrvanClient::instance()->UsrMngr();
        users->UpdateFriendList();
        // The list is polled after the update call, and the model is made only once at least five
        // friends are there. If the wait fails, model stays null and the delete in the teardown
        // does nothing.
        ASSERT_TRUE(ovtest::waitUntil([users] { return users->GetFriendList().size() >= 5; }));
        model = FriendModel::instance(true);
    }
    static void TearDownTestSuite() { delete model; }

    // What the painter draws for the row in a row of that size.
    static std::unique_ptr<ovtest::PaintRecorder> paintRow(const QModelIndex& index,
                                                           QStyle::State state = QStyle::State_Enabled,
                                                           const QSize& size = QSize(260, 36))
    {
        auto recorder = std::make_unique<ovtest::PaintRecorder>(size);
        QStyleOptionViewItem option;
        // The row starts at the origin, so recorded coordinates are relative to the row.
        option.rect = QRect(QPoint(0, 0), size);
        option.state = state;
        FriendTreeDelegate delegate;
        {
            // The inner scope ends the painter before the recorder is handed out and read.
            QPainter painter(recorder.get());
            delegate.paint(&painter, option, index);
        }
        return recorder;
    }
    // Returns the first top-level row whose node has exactly these flags, or an invalid index.
    // Each row looked at must hold a node, as the pointer is used without a check.
    static QModelIndex top(int flags)
    {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().value<NodeData*>()->flags == flags)
                return model->index(r, 0);
        return QModelIndex();
    }
    // Searches the children of the friend group by uid. The downcast relies on that group holding
    // FriendNode rows only.
    static QModelIndex friendRow(uint32_t uid)
    {
        const QModelIndex friends = top(kFriendGroupFlags);
        for (int r = 0; r < model->rowCount(friends); ++r) {
            const QModelIndex index = model->index(r, 0, friends);
            if (static_cast<FriendNode*>(index.data().value<NodeData*>())->uid == uid)
                return index;
        }
        return QModelIndex();
    }
    static FriendModel* model;
};

FriendModel* FriendTreeDelegateTest::model = nullptr;

// The arrow comes from a strip of 12-pixel cells: hovering adds 12 to the source x and an open
// group adds 24, so open and hovered gives 36. In a row 30 high the arrow is centred at (30 - 12)
// / 2 = 9, and the name starts 8 pixels after it, at 6 + 12 + 8 = 26.
TEST_F(FriendTreeDelegateTest, groupArrowShowsOpenAndHoverCells)
{
    const QModelIndex friends = top(kFriendGroupFlags);
    for (const auto& [state, cell] : {std::pair<QStyle::State, qreal>{QStyle::State_None, 0},
                                      {QStyle::State_MouseOver, 12},
                                      {QStyle::State_Open, 24},
                                      {QStyle::State_Open | QStyle::State_MouseOver, 36}}) {
        const auto rec = paintRow(friends, QStyle::State_Enabled | state, QSize(260, 30));
        // Fatal, because front() on an empty list would be undefined.
        ASSERT_EQ(1u, rec->pictures().size()) << int(state);
        EXPECT_EQ(QRectF(cell, 0, 12, 12), rec->pictures().front().source) << int(state);
        EXPECT_EQ(QRectF(6, 9, 12, 12), rec->pictures().front().target);
        ASSERT_EQ(1u, rec->texts().size());
        EXPECT_EQ("我的好友", rec->texts().front().text);
        EXPECT_EQ(26, rec->texts().front().baseline.x());
        EXPECT_EQ(QColor(Qt::black), rec->texts().front().pen);
        EXPECT_EQ(10, rec->texts().front().pointSize);
    }
}

// The row is painted hovered, the state that changes a group's arrow, and still only one picture
// may appear. The badge is placed from the recorded name width, so the check holds for any font;
// its top is (30 - 16) / 2 = 7.
TEST_F(FriendTreeDelegateTest, newFriendsRowHasNoArrowButTheBadgeAfterItsName)
{
    const auto rec =
        paintRow(top(kNewFriendsFlags), QStyle::State_Enabled | QStyle::State_MouseOver, QSize(260, 30));
    ASSERT_EQ(1u, rec->texts().size());
    const auto& name = rec->texts().front();
    EXPECT_EQ("新的好友", name.text);
    EXPECT_EQ(20, name.baseline.x());
    ASSERT_EQ(1u, rec->pictures().size()); // the badge only
    const auto& badge = rec->pictures().front();
    EXPECT_EQ(20 + name.width + 8, badge.target.left());
    EXPECT_EQ(QSizeF(24, 16), badge.target.size());
    EXPECT_EQ(7, badge.target.top());
}

// The 26-pixel picture is centred in the 36-pixel row, (36 - 26) / 2 = 5, and the name follows at
// 10 + 26 + 8 = 44.
TEST_F(FriendTreeDelegateTest, devicesAndFriendsShowAPictureAndTheirName)
{
    const auto devices = paintRow(top(kDeviceRowFlags));
    ASSERT_EQ(1u, devices->pictures().size());
    EXPECT_EQ(QRectF(10, 5, 26, 26), devices->pictures().front().target);
    ASSERT_EQ(1u, devices->texts().size());
    EXPECT_EQ("我的手机", devices->texts().front().text);
    EXPECT_EQ(44, devices->texts().front().baseline.x());

    const auto liNa = paintRow(friendRow(ContactsFixture::kLiNa));
    ASSERT_EQ(1u, liNa->pictures().size());
    EXPECT_EQ(QRectF(10, 5, 26, 26), liNa->pictures().front().target);
    // No exact count here, since a signature may follow the name as a second text.
    ASSERT_FALSE(liNa->texts().empty());
    EXPECT_EQ("李娜", liNa->texts().front().text);
    EXPECT_EQ(44, liNa->texts().front().baseline.x());
}

// The photo cache is bounded: a friend's photo that other rows pushed out is
// read again when the friend's row is painted.
TEST_F(FriendTreeDelegateTest, aPhotoDroppedFromTheCacheComesBackWhenTheRowIsPainted)
{
    AvatarMgr* avatars = AvatarMgr::instance(true);
    const uint32_t uid = ContactsFixture::kLiNa;
    // The built-in picture stands for "no photo in the cache" in the comparisons below.
    const QImage person = avatars->builtinAvatar(AvatarMgr::Person, QSize());
    ASSERT_NO_FATAL_FAILURE(writePhoto(uid));
    emit QtOrvanClient::instance()->userPhotoUpdate(uid, 0);
    ASSERT_TRUE(ovtest::waitFor([&] { return avatars->userAvatar(uid, QSize()) != person; }, 5000));
    // Queues kCachedPhotos further photos, enough to push out the one read above.
    for (uint32_t other = 900000; other < 900000 + AvatarMgr::kCachedPhotos; ++other) {
        ASSERT_NO_FATAL_FAILURE(writePhoto(other));
        avatars->requestAvatar(other, true);
    }
    // The photos are read one per tick of a 1 ms timer: the loop waits for the
    // ticks themselves (qWaitFor would sleep 10 ms between them).
    QElapsedTimer waited;
    waited.start();
    while (avatars->queuedRequests() > 0 && waited.elapsed() < ovtest::scaled(30000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // The loop also ends on timeout; this tells the two endings apart.
    ASSERT_EQ(0, avatars->queuedRequests());
    // Proves that the photo has really left the cache. Without it the last check could pass on the
    // photo read at the start.
    ASSERT_EQ(person, avatars->userAvatar(uid, QSize()));

    // The recording is dropped; only the request that painting triggers matters.
    paintRow(friendRow(uid));
    EXPECT_TRUE(ovtest::waitFor([&] { return avatars->userAvatar(uid, QSize()) != person; }, 5000));
}

TEST_F(FriendTreeDelegateTest, signatureFollowsTheNameOnOneLineUncut)
{
    FriendNode* liNa = static_cast<FriendNode*>(friendRow(ContactsFixture::kLiNa).data().value<NodeData*>());
    // The node belongs to the shared model, so its signature is kept here and restored after the
    // cases.
    const QString kept = liNa->signature;
    struct Case {
        const char* name;
        QString signature;
        QString drawn; // empty: nothing after the name
    };
    // Sixty wide characters need far more than the 260 pixels of the row, so any shortening would
    // show in the recorded text.
    const QString longText = QString(60, QChar(0x957f));
    // Line breaks are removed with nothing put in their place, which joins the three parts into
    // one word run.
    for (const Case& c : {Case{"empty", "", ""}, Case{"line breaks", "今天\n在家\n办公", "今天在家办公"},
                          Case{"long", longText, longText}}) {
        liNa->signature = c.signature;
        const auto rec = paintRow(friendRow(ContactsFixture::kLiNa));
        if (c.drawn.isEmpty()) {
            EXPECT_EQ(1u, rec->texts().size()) << c.name;
            continue;
        }
        ASSERT_EQ(2u, rec->texts().size()) << c.name;
        const auto& name = rec->texts().at(0);
        const auto& signature = rec->texts().at(1);
        EXPECT_EQ(c.drawn, signature.text) << c.name; // no ellipsis
        EXPECT_EQ(QColor(0x80, 0x80, 0x80), signature.pen) << c.name;
        EXPECT_EQ(9, signature.pointSize) << c.name;
        // The signature starts 10 pixels after the end of the name: a name at 44 that is 30 wide
        // puts it at 84.
        EXPECT_EQ(name.baseline.x() + name.width + 10, signature.baseline.x()) << c.name;
    }
    liNa->signature = kept;
}

TEST_F(FriendTreeDelegateTest, rowWithoutNodeDrawsOnlyTheBackground)
{
    // The index is valid but its item has no data, so reading a NodeData pointer from it gives
    // null.
    QStandardItemModel empty(1, 1);
    const auto rec = paintRow(empty.index(0, 0), QStyle::State_Enabled | QStyle::State_Selected);
    EXPECT_TRUE(rec->texts().empty());
    EXPECT_TRUE(rec->pictures().empty());

    // Into a picture, as the view paints it: the name leaves ink on the row.
    QImage image(260, 36, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = QStyle::State_Enabled;
        FriendTreeDelegate().paint(&painter, option, friendRow(ContactsFixture::kLiNa));
    }
    // Both images have the same size and format, so only their pixels can make them differ.
    EXPECT_NE(image, [] {
        QImage blank(260, 36, QImage::Format_ARGB32);
        blank.fill(Qt::white);
        return blank;
    }());
}

} // namespace

} // namespace friend_tree_delegate_test
