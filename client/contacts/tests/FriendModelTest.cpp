/*
 * Tests the friend tree and the invitation list by emitting the client's signals, letting the
 * event loop deliver them and reading the rows back as short strings. The FriendModelTest cases
 * share one model, so a case that renames, stars or adds friends puts them back before it ends.
 * Invitations are not put back: the early cases expect the two that wait at the start, and the
 * invitation case clears them. The cases therefore depend on running in the order written. The
 * last test uses an invitation list of its own.
 */
#include "client/contacts/FriendModel.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendInviteModel.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/framework/Skin.h"
#include "core/client/UserMngr.h"
#include "testing/contacts/ContactsFixture.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace friend_model_test {

namespace {

using ovtest::ContactsFixture;

// Initialized before main, so the fixture is in place before the first test starts.
ContactsFixture* const contacts = ContactsFixture::install();

// Leaves the star at 0 unless told otherwise, which lets a test send a changed record that says
// nothing of a star the friend already has.
Orvan::FriendInfo friendInfo(uint32_t uid, const std::string& name, const std::string& signature = "",
                             int star = 0)
{
    Orvan::FriendInfo info;
    info.uid = uid;
    info.name = name;
    info.signature = signature;
    info.star = star;
    return info;
}

Orvan::FriendInvite friendInvite(uint32_t uid, const std::string& name)
{
    Orvan::FriendInvite invite;
    invite.uid = uid;
    invite.name = name;
    invite.verify_info = "你好";
    return invite;
}

// One model for the program, as in a sign-in.
class FriendModelTest : public ::testing::Test {
protected:
    // Prepares the skin, the user and the friend list before the model is made. The update is
    // answered later, so the setup waits for at least five friends; if they do not come, the
    // assertion leaves model null.
    static void SetUpTestSuite()
    {
        Skin::instance(true)->init();
        User::instance(true)->init();
        UserMngr* users = QtOrvanClient::instance()->UsrMngr();
        users->UpdateFriendList();
        ASSERT_TRUE(ovtest::waitUntil([users] { return users->GetFriendList().size() >= 5; }));
        model = FriendModel::instance(true);
    }
    // Each test's checker is a fixture member and is gone by now, so none still watches the model.
    static void TearDownTestSuite() { delete model; }
    // A fresh checker for each test; it aborts at the change that breaks a model rule, not at some
    // later read.
    void SetUp() override
    {
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    static NodeData* node(const QModelIndex& index) { return index.data().value<NodeData*>(); }
    // The top-level rows as "<flags>:<name>".
    static std::string topRows()
    {
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            // The flags tell which node type a row holds, so they must be looked at before the
            // cast.
            const NodeData* n = node(model->index(r, 0));
            const QString name = n->flags == kDeviceRowFlags ? static_cast<const DeviceRowNode*>(n)->name
                                                             : static_cast<const FriendHeaderNode*>(n)->name;
            rows << QString("%1:%2").arg(n->flags).arg(name);
        }
        return rows.join("|").toStdString();
    }
    static QModelIndex header(const QString& name)
    {
        for (int r = 0; r < model->rowCount(); ++r) {
            const NodeData* n = node(model->index(r, 0));
            // Bit 1 marks a header. 65 (64 + 1) and 1 have it; the device row's 82 (64 + 16 + 2)
            // does not, so that row is never cast to a header.
            if ((n->flags & 1) && static_cast<const FriendHeaderNode*>(n)->name == name)
                return model->index(r, 0);
        }
        return QModelIndex();
    }
    // The friends under a header ("" when it is not shown), "*" marking starred ones.
    static std::string friendsUnder(const QString& name)
    {
        const QModelIndex group = header(name);
        QStringList names;
        for (int r = 0; r < model->rowCount(group); ++r) {
            const auto* f = static_cast<const FriendNode*>(node(model->index(r, 0, group)));
            // The plus binds tighter than the stream operator, so the star and the name go in as
            // one entry.
            names << (f->starred ? "*" : "") + f->name;
        }
        return names.join(",").toStdString();
    }
    // Runs the pending events, so that slots connected as queued have done their work before the
    // test looks at the rows.
    static void deliver() { QCoreApplication::processEvents(); }
    static void emitChanged(Orvan::DATA_CHANGE_TYPE type, const Orvan::FriendInfo& info,
                            bool onlySignature = false)
    {
        emit QtOrvanClient::instance()->friendChanged(type, info, onlySignature);
        deliver();
    }
    static void emitRename(uint32_t uid, const std::string& name)
    {
        emit QtOrvanClient::instance()->userNameChanged(uid, name);
        deliver();
    }

    static FriendModel* model;
    // Every change the model makes is checked as it happens.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

FriendModel* FriendModelTest::model = nullptr;

// Checks the starting state: the device row, the invitation header, then all friends by pinyin. 李娜
// comes before 刘洋 because "lina" and "liuyang" first differ at the third letter, and n sorts
// before u.
TEST_F(FriendModelTest, devicesOnTopWaitingInvitationsThenAllFriendsInPinyinOrder)
{
    EXPECT_EQ("82:我的手机|65:新的好友|1:我的好友", topRows());
    EXPECT_EQ("陈静,李娜,刘洋,王磊,赵敏", friendsUnder("我的好友"));
    // The shared instance is the one made in the suite's setup.
    EXPECT_EQ(model, FriendModel::instance(false));
    ASSERT_EQ(2u, model->invites().size());
    EXPECT_EQ(0, model->rowCount(header("新的好友"))); // invitations are data, not rows
    const FriendNode* liNa = model->findFriend(ContactsFixture::kLiNa);
    ASSERT_TRUE(liNa);
    EXPECT_EQ("李娜", liNa->name);
    EXPECT_EQ("lina", liNa->pinyin);
    // 杨帆 and the user himself are known to the fixture but are not friends, so neither may be
    // found.
    EXPECT_EQ(nullptr, model->findFriend(ContactsFixture::kYangFan));
    EXPECT_EQ(nullptr, model->findFriend(ContactsFixture::kMe));
}

// The base class alone is an empty tree. In the full model a row gives its node, and group headers
// also give a height; other roles stay empty so that the painter decides.
TEST_F(FriendModelTest, baseModelGivesNodesAndGroupHeightsOnly)
{
    AbstractTreeModel bare;
    EXPECT_EQ(0, bare.rowCount());
    EXPECT_FALSE(bare.index(0, 0).isValid());
    EXPECT_FALSE(bare.parent(QModelIndex()).isValid());

    const QModelIndex friends = header("我的好友");
    // Row 1 is 李娜, the second in pinyin order after 陈静.
    const QModelIndex liNa = model->index(1, 0, friends);
    EXPECT_EQ(ContactsFixture::kLiNa, static_cast<FriendNode*>(node(liNa))->uid);
    EXPECT_EQ(friends, liNa.parent());
    EXPECT_FALSE(friends.parent().isValid());
    EXPECT_EQ(0, model->rowCount(liNa));
    // The tree has a single column, so column 1 has no index; nor has a row past the end.
    EXPECT_FALSE(model->index(0, 1).isValid());
    EXPECT_FALSE(model->index(99, 0, friends).isValid());
    struct Case {
        const char* row;
        QModelIndex index;
        QVariant size;
    };
    // Headers ask for a height of 30. The device and friend rows return no size at all, which an
    // invalid QVariant stands for.
    for (const Case& c : {Case{"devices", model->index(0, 0), QVariant()},
                          Case{"new friends", header("新的好友"), QSize(0, 30)},
                          Case{"all friends", friends, QSize(0, 30)}, Case{"friend", liNa, QVariant()}}) {
        EXPECT_EQ(c.size, c.index.data(Qt::SizeHintRole)) << c.row;
        // 257 is Qt::UserRole + 1, the first role beyond Qt's own numbering.
        for (int role : {int(Qt::DecorationRole), int(Qt::ToolTipRole), int(Qt::EditRole), int(Qt::FontRole),
                         int(Qt::UserRole), 257})
            EXPECT_FALSE(c.index.data(role).isValid()) << c.row << " role " << role;
    }
}

// The starred header exists just while someone is starred. It comes in at row 1, right below the
// devices, with the first star and goes with the last.
TEST_F(FriendModelTest, firstStarShowsStarredFriendsAtRowOneAndTheLastUnstarRemovesThem)
{
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    // False means that the uid is no friend. Asking for the state a friend already has succeeds
    // without touching a row.
    EXPECT_FALSE(model->setStarred(ContactsFixture::kYangFan, true)); // no friend
    EXPECT_TRUE(model->setStarred(ContactsFixture::kWangLei, false)); // not starred: nothing to do
    EXPECT_EQ(0, inserted.size());

    EXPECT_TRUE(model->setStarred(ContactsFixture::kWangLei, true));
    EXPECT_EQ("82:我的手机|1:星标好友|65:新的好友|1:我的好友", topRows());
    // The first star inserts twice: the header at top level, then the friend under it. The first
    // signal's parent is therefore invalid and the second's is the header.
    ASSERT_EQ(2, inserted.size());
    EXPECT_FALSE(inserted.at(0).at(0).toModelIndex().isValid());
    EXPECT_EQ(1, inserted.at(0).at(1).toInt());
    EXPECT_EQ(header("星标好友"), inserted.at(1).at(0).toModelIndex());
    EXPECT_TRUE(model->setStarred(ContactsFixture::kChenJing, true));
    EXPECT_TRUE(model->setStarred(ContactsFixture::kChenJing, true)); // already starred: no row
    // Two insertions for 王磊 and one for 陈静 make three; repeating the star adds none.
    EXPECT_EQ(3, inserted.size());
    EXPECT_EQ("*陈静,*王磊", friendsUnder("星标好友"));
    // A starred friend is listed in both groups and carries the star in both.
    EXPECT_EQ("*陈静,李娜,刘洋,*王磊,赵敏", friendsUnder("我的好友"));

    EXPECT_TRUE(model->setStarred(ContactsFixture::kWangLei, false));
    EXPECT_EQ("*陈静", friendsUnder("星标好友"));
    EXPECT_TRUE(model->setStarred(ContactsFixture::kChenJing, false));
    EXPECT_EQ("82:我的手机|65:新的好友|1:我的好友", topRows());
    // 王磊's row, 陈静's row and then the empty header make three. The last one has no parent and was
    // at row 1.
    ASSERT_EQ(3, removed.size());
    EXPECT_FALSE(removed.at(2).at(0).toModelIndex().isValid());
    EXPECT_EQ(1, removed.at(2).at(1).toInt());
}

// A new name has to move the friend to its new place in both groups while the star stays. The
// names and stars are put back at the end, because later tests use the same model.
TEST_F(FriendModelTest, renamesMoveTheFriendInBothGroupsAndKeepTheStar)
{
    ASSERT_TRUE(model->setStarred(ContactsFixture::kLiNa, true));
    ASSERT_TRUE(model->setStarred(ContactsFixture::kWangLei, true));
    emitRename(ContactsFixture::kLiNa, "周娜");
    // "zhouna" sorts after "zhaomin", so 周娜 goes to the end.
    EXPECT_EQ("陈静,刘洋,*王磊,赵敏,*周娜", friendsUnder("我的好友"));
    EXPECT_EQ("*王磊,*周娜", friendsUnder("星标好友"));

    emitRename(ContactsFixture::kLiNa, "");        // ignored
    emitRename(ContactsFixture::kYangFan, "阿帆"); // no friend: ignored
    EXPECT_EQ("陈静,刘洋,*王磊,赵敏,*周娜", friendsUnder("我的好友"));

    // The server's record carries no star; the friend stays starred.
    emitChanged(Orvan::DATA_CHANGED, friendInfo(ContactsFixture::kLiNa, "安娜", "在忙"));
    // "anna" sorts before "chenjing", so the friend jumps to the front of both groups.
    EXPECT_EQ("*安娜,陈静,刘洋,*王磊,赵敏", friendsUnder("我的好友"));
    EXPECT_EQ("*安娜,*王磊", friendsUnder("星标好友"));
    EXPECT_EQ("在忙", model->findFriend(ContactsFixture::kLiNa)->signature);

    // A signature change alone keeps the order, even with another name.
    QSignalSpy moved(model, &QAbstractItemModel::rowsInserted);
    emitChanged(Orvan::DATA_CHANGED, friendInfo(ContactsFixture::kLiNa, "李娜", "开会中"), true);
    // No row was inserted, so the friend was not put anywhere new.
    EXPECT_EQ(0, moved.size());
    EXPECT_EQ("*安娜,*王磊", friendsUnder("星标好友"));
    const QModelIndex starred = header("星标好友");
    // Row 0 is still this friend: the name 李娜 in the signature-only record was not taken, so it
    // keeps its place as 安娜. The starred group's node shows the new signature as well.
    EXPECT_EQ("开会中", static_cast<FriendNode*>(node(model->index(0, 0, starred)))->signature);
    emitChanged(Orvan::DATA_CHANGED, friendInfo(777, "路人"), true); // unknown: nothing
    emitChanged(Orvan::DATA_CHANGED, friendInfo(777, "路人"));
    // A change for an unknown uid must not create a friend.
    EXPECT_EQ(nullptr, model->findFriend(777));

    // Puts back the name and stars that the next tests expect.
    emitRename(ContactsFixture::kLiNa, "李娜");
    model->setStarred(ContactsFixture::kLiNa, false);
    model->setStarred(ContactsFixture::kWangLei, false);
    EXPECT_EQ("陈静,李娜,刘洋,王磊,赵敏", friendsUnder("我的好友"));
}

// Friends with the same name stand in the order they came, after the one already there. Both are
// removed at the end, which also takes the starred header away.
TEST_F(FriendModelTest, addedFriendsFindTheirPlaceEqualKeysInArrivalOrder)
{
    emitChanged(Orvan::DATA_ADDED, friendInfo(9001, "李娜"));
    emitChanged(Orvan::DATA_ADDED, friendInfo(9002, "李娜", "", 1));
    // A second add for the same uid is ignored, its new name included.
    emitChanged(Orvan::DATA_ADDED, friendInfo(9001, "重复")); // already a friend
    // 7 is no kind of change that the model acts on, so uid 9003 must not appear.
    emitChanged(Orvan::DATA_CHANGE_TYPE(7), friendInfo(9003, "未知"));
    const QModelIndex friends = header("我的好友");
    QList<uint32_t> uids;
    for (int r = 0; r < model->rowCount(friends); ++r)
        uids << static_cast<FriendNode*>(node(model->index(r, 0, friends)))->uid;
    // 9001 and 9002 share the key of 李娜 and follow her in that order, ahead of 刘洋.
    EXPECT_EQ((QList<uint32_t>{ContactsFixture::kChenJing, ContactsFixture::kLiNa, 9001, 9002,
                               ContactsFixture::kLiuYang, ContactsFixture::kWangLei}),
              uids.mid(0, 6));
    // Five friends at the start plus two added; the ignored records leave no trace.
    EXPECT_EQ(7, uids.size());
    // 9002 came with star 1, so adding it brought up the starred group.
    EXPECT_EQ("*李娜", friendsUnder("星标好友"));

    // The uid is enough to remove a friend; the record's name is empty. This also empties the
    // starred group.
    emitChanged(Orvan::DATA_REMOVED, friendInfo(9002, ""));
    emitChanged(Orvan::DATA_REMOVED, friendInfo(9001, ""));
    emitChanged(Orvan::DATA_REMOVED, friendInfo(9001, "")); // gone already
    EXPECT_EQ("82:我的手机|65:新的好友|1:我的好友", topRows());
    EXPECT_EQ("陈静,李娜,刘洋,王磊,赵敏", friendsUnder("我的好友"));
}

// Follows invitations from arrival to answer: they are reminded of while no validation list
// exists, go to that list while it does, and leave when accepted, deleted or cleared.
TEST_F(FriendModelTest, invitationsGoToTheValidationListOrTheRemindersAndLeaveWithTheFriend)
{
    MsgRemindModel* reminds = MsgRemindModel::instance(true);
    // The reminder list is shared by the whole program, so the test empties it to count from zero.
    reminds->clearAll(false);
    emit QtOrvanClient::instance()->friendInvite(friendInvite(9100, "孙悦"));
    emit QtOrvanClient::instance()->friendInvite(friendInvite(9100, "孙悦")); // the same user again
    deliver();
    // Two waiting at the start and one new; the repeat from 9100 adds none, nor does it raise the
    // reminder's count below.
    ASSERT_EQ(3u, model->invites().size());
    // The newest invitation is at the front.
    EXPECT_EQ(9100u, model->invites().front().uid);
    ASSERT_EQ(1, reminds->rowCount());
    EXPECT_EQ(1, reminds->index(0).data().value<RemindMsg*>()->count);

    {
        // With the validation window's list, invitations go there instead.
        FriendInviteModel validation;
        // The list makes itself the current one when constructed, and current() is null again
        // after its scope ends.
        EXPECT_EQ(FriendInviteModel::current(), &validation);
        // One fewer than the friend model holds: 9100 came by signal before this list was made and
        // is not among its rows.
        ASSERT_EQ(2, validation.rowCount());
        emit QtOrvanClient::instance()->friendInvite(friendInvite(9101, "钱多"));
        deliver();
        EXPECT_EQ(3, validation.rowCount());
        EXPECT_EQ(9101u, validation.index(0).data(FriendInviteModel::UidRole).toUInt());
        // The reminder still stands for 9100 alone, since 9101 went to the open list.
        EXPECT_EQ(1, reminds->index(0).data().value<RemindMsg*>()->count);
    }
    EXPECT_EQ(nullptr, FriendInviteModel::current());

    // Accepting makes a friend and takes the invitation and its reminder away.
    emitChanged(Orvan::DATA_ADDED_BY_ACCEPT, friendInfo(9100, "孙悦"));
    // 9101 had made four, and accepting 9100 leaves three.
    EXPECT_EQ(3u, model->invites().size());
    EXPECT_EQ(0, reminds->rowCount());
    // Accepting already took the invitation away, so there is nothing left to remove.
    EXPECT_FALSE(model->removeFriendInvite(9100));
    emit QtOrvanClient::instance()->friendInviteDel({9101, ContactsFixture::kHuangYong});
    deliver();
    // One signal can withdraw several invitations: three less 9101 and 黄勇 leaves one, which is
    // enough to keep the header.
    ASSERT_EQ(1u, model->invites().size());
    EXPECT_EQ("82:我的手机|65:新的好友|1:我的好友", topRows());

    // The last one leaves with its row; clearing twice signals once.
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    model->clearInvites();
    model->clearInvites();
    // The header row goes on the first call; the second finds nothing to clear and stays quiet.
    EXPECT_EQ(1, removed.size());
    EXPECT_EQ("82:我的手机|1:我的好友", topRows());
    emit QtOrvanClient::instance()->friendInvite(friendInvite(9102, "周到"));
    deliver();
    // A new invitation brings the header back to its place between the devices and the friends.
    EXPECT_EQ("82:我的手机|65:新的好友|1:我的好友", topRows());
    EXPECT_TRUE(model->removeFriendInvite(9102));
    EXPECT_EQ("82:我的手机|1:我的好友", topRows());
    // Removes the friend that accepting made, so the model is back to its five.
    emitChanged(Orvan::DATA_REMOVED, friendInfo(9100, ""));
}

// The server pushes the requests still waiting at every sign-in, a
// reconnection's too.
TEST_F(FriendModelTest, aWaitingRequestPushedAgainIsAnnouncedOnceUntilAnswered)
{
    // Empties the shared reminder list, so that the counts below come from this test's request.
    MsgRemindModel* reminds = MsgRemindModel::instance(true);
    reminds->clearAll(false);
    emit QtOrvanClient::instance()->friendInvite(friendInvite(9200, "吴迪"));
    deliver();
    ASSERT_EQ(1, reminds->rowCount());
    reminds->clearAll(false); // the popup closed

    emit QtOrvanClient::instance()->friendInvite(friendInvite(9200, "吴迪"));
    deliver();
    // The request still waits in the model, so the repeat raises no second reminder although the
    // first one is gone.
    EXPECT_EQ(0, reminds->rowCount()) << "announced again";
    EXPECT_EQ(9200u, model->invites().front().uid);

    // Answered, then asked again: a new request.
    EXPECT_TRUE(model->removeFriendInvite(9200));
    emit QtOrvanClient::instance()->friendInvite(friendInvite(9200, "吴迪"));
    deliver();
    // Removing the request ended it, so the same uid is announced anew, with a count of 1.
    ASSERT_EQ(1, reminds->rowCount());
    EXPECT_EQ(1, reminds->index(0).data().value<RemindMsg*>()->count);
    EXPECT_TRUE(model->removeFriendInvite(9200));
    // Removing an invitation takes its reminder along.
    EXPECT_EQ(0, reminds->rowCount());
}

// Uses a list of its own, which starts with two waiting invitations. An open invitation that comes
// again moves to the top; a handled one stays as a record, and a new request from that user gets a
// new row.
TEST(FriendInviteModelTest, repeatedInvitationRisesHandledRowStaysAndClearingAnEmptyListIsQuiet)
{
    FriendInviteModel invites;
    QAbstractItemModelTester tester(&invites, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(2, invites.rowCount());
    const QModelIndex first = invites.index(0);
    EXPECT_EQ(QSize(400, 135), first.data(Qt::SizeHintRole).toSize());
    EXPECT_FALSE(first.data(FriendInviteModel::HandledRole).toBool());
    EXPECT_FALSE(first.data(Qt::DisplayRole).isValid());
    // Index 2 lies past the two rows, so it gives no data.
    EXPECT_FALSE(invites.index(2).data(FriendInviteModel::UidRole).isValid());
    const uint32_t older = invites.index(1).data(FriendInviteModel::UidRole).toUInt();
    const QString olderName = invites.index(1).data(FriendInviteModel::NameRole).toString();
    // The order of the two starting invitations is left open, so the test takes whichever is
    // second and goes on with its uid.
    EXPECT_TRUE(olderName == "杨帆" || olderName == "黄勇") << olderName.toStdString();

    // This signal carries the uid, the name and the index of a row that needs a widget.
    QSignalSpy wanted(&invites, &FriendInviteModel::rowWidgetWanted);
    QSignalSpy inserted(&invites, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&invites, &QAbstractItemModel::rowsMoved);
    FriendInviteNode again;
    again.uid = older;
    again.name = olderName;
    invites.addInvite(again); // a second invitation: the row rises instead
    EXPECT_EQ(2, invites.rowCount());
    // One move and no insertion: the row keeps its identity and needs no new widget, as the count
    // for wanted confirms below.
    EXPECT_EQ(1, moved.size());
    EXPECT_EQ(0, inserted.size());
    EXPECT_EQ(older, invites.index(0).data(FriendInviteModel::UidRole).toUInt());
    invites.addInvite(again); // on top already
    // The row is already on top, so no second move is made.
    EXPECT_EQ(1, moved.size());
    EXPECT_EQ(0, wanted.size());

    // Returns the row it marked, here 0. Once marked, the uid is no longer found as unhandled and
    // both lookups give -1.
    EXPECT_EQ(0, invites.markHandled(older));
    EXPECT_TRUE(invites.index(0).data(FriendInviteModel::HandledRole).toBool());
    EXPECT_EQ(-1, invites.markHandled(older));
    EXPECT_EQ(-1, invites.findUnhandled(older));
    invites.removeInvite(older); // handled rows are not found by uid
    EXPECT_EQ(2, invites.rowCount());
    invites.addInvite(again); // after an answer, a new row on top
    // Two rows plus the new one. The handled row for the same uid is not reused but pushed down to
    // row 1.
    ASSERT_EQ(3, invites.rowCount());
    ASSERT_EQ(1, wanted.size());
    EXPECT_EQ(older, wanted.at(0).at(0).toUInt());
    EXPECT_EQ(olderName, wanted.at(0).at(1).toString());
    // The index belongs to the new row on top, so the widget is placed there.
    EXPECT_EQ(0, wanted.at(0).at(2).toModelIndex().row());
    EXPECT_FALSE(invites.index(0).data(FriendInviteModel::HandledRole).toBool());
    EXPECT_TRUE(invites.index(1).data(FriendInviteModel::HandledRole).toBool());
    // Two rows now carry this uid. The unhandled one goes and the handled one moves back up to row
    // 0.
    invites.removeInvite(older);
    EXPECT_EQ(2, invites.rowCount());
    EXPECT_TRUE(invites.index(0).data(FriendInviteModel::HandledRole).toBool());

    QSignalSpy removed(&invites, &QAbstractItemModel::rowsRemoved);
    invites.clearAll();
    invites.clearAll();
    EXPECT_EQ(0, invites.rowCount());
    // All rows leave in one signal, and clearing the empty list sends none.
    EXPECT_EQ(1, removed.size());
}

} // namespace

} // namespace friend_model_test
