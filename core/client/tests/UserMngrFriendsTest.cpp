/*
 * Hands IM roster messages straight to the user manager and checks what they change: stored
 * friends and invites, avatar files and the events raised at the client. The same data classes
 * arrive in two roles, as the reply to a request of the user's own (asReply) and as a notice
 * (asNotice), and the manager treats the roles differently. Friend events can be read as soon as
 * the handler returns, while avatars are downloaded from a fake web server and need a wait for the
 * photo event.
 */
#include "core/client/FriendChangedEvent.h"
#include "core/client/FriendInviteDelEvent.h"
#include "core/client/FriendInviteEvent.h"
#include "core/client/UserPhotoUpdateEvent.h"
#include "core/client/tests/UserMngrTestSupport.h"
#include "core/im/IMUserRecords.h"

#include <cstdint>

namespace user_mngr_friends_test {
namespace {

using namespace clienttest;

namespace {

class UserMngrFriendsTest : public UserMngrFixture {
protected:
    void SetUp() override
    {
        UserMngrFixture::SetUp();
        // Each avatar request is answered with the body "PNG". Tests write "OLD" into files
        // beforehand, so the content tells a downloaded file from one that was kept.
        ovtest::HttpReply png;
        png.body = "PNG";
        web.setDefaultReply(png);
        setLoggedIn();
    }
    IMBatUserItem item(uint32_t uid, const std::string& name, const std::string& signature,
                       const std::string& url)
    {
        IMBatUserItem i;
        // Roster messages name users by jid while the stored records use uids, so the manager has
        // to convert back.
        i.jid = UidToJid(uid);
        i.name = name;
        i.signature = signature;
        i.avatar = url;
        return i;
    }
    void rosterReply(const std::vector<IMBatUserItem>& items)
    {
        IMRosterListData data;
        asReply(data);
        data.items = items;
        users->HandleIMData(&data);
    }
    std::vector<FriendChangedEvent*> friendEvents()
    {
        return client->events<FriendChangedEvent>(OrvanEvent::FRIEND_CHANGED);
    }
};

// Both entries match their stored records, but only friend 7 has an avatar file. That leaves one
// request, for 8, and the file of 7 stays as it was.
TEST_F(UserMngrFriendsTest, rosterEqualToStoredListRaisesNothingAndFetchesOnlyMissingAvatars)
{
    storeFriend(7, "Ann", "hi", avatarUrl(7));
    storeFriend(8, "Bob", "yo", avatarUrl(8));
    ovtest::writeFile(photoPath(7), "OLD");
    rosterReply({item(7, "Ann", "hi", avatarUrl(7)), item(8, "Bob", "yo", avatarUrl(8))});
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    EXPECT_TRUE(friendEvents().empty());
    ASSERT_EQ(web.requests().size(), 1u);
    EXPECT_EQ(web.requests()[0].target, "/avatar/8.png");
    EXPECT_EQ(client->events<UserPhotoUpdateEvent>(OrvanEvent::USER_PHOTO_UPDATE)[0]->uid, 8u);
    EXPECT_EQ(ovtest::readFile(photoPath(7)), "OLD");
    EXPECT_EQ(ovtest::readFile(photoPath(8)), "PNG");
}

// The reply is the complete list: whoever is stored but not in it has been removed. The reply says
// nothing about 7, so the name Ann in the removal event can only come from the stored record,
// which must be read before it is deleted.
TEST_F(UserMngrFriendsTest, rosterThatDropsOneAndAddsOneRaisesAddedThenRemovedWithTheOldRecord)
{
    storeFriend(7, "Ann", "hi", avatarUrl(7));
    ovtest::writeFile(photoPath(7), "OLD");
    rosterReply({item(9, "Cid", "new", avatarUrl(9))});
    const auto events = friendEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]->change, Orvan::DATA_ADDED);
    EXPECT_EQ(events[0]->info.uid, 9u);
    EXPECT_EQ(events[0]->info.name, "Cid");
    EXPECT_EQ(events[1]->change, Orvan::DATA_REMOVED);
    EXPECT_EQ(events[1]->info.uid, 7u);
    EXPECT_EQ(events[1]->info.name, "Ann");
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    const auto stored = users->GetFriendList();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].uid, 9u);
}

TEST_F(UserMngrFriendsTest, nameAndSignatureChangedTogetherRaiseOneChangeEvent)
{
    storeFriend(7, "Ann", "hi", avatarUrl(7));
    ovtest::writeFile(photoPath(7), "OLD");
    rosterReply({item(7, "Anna", "hello", avatarUrl(7))});
    const auto events = friendEvents();
    // Two changed fields of one friend are reported together, in a single event that already has
    // both new values.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->change, Orvan::DATA_CHANGED);
    EXPECT_EQ(events[0]->info.name, "Anna");
    EXPECT_EQ(events[0]->info.signature, "hello");
    EXPECT_EQ(users->GetUserNameFromDB(7), "Anna");
}

TEST_F(UserMngrFriendsTest, changedAvatarUrlReplacesTheFileWithoutAFriendEvent)
{
    // The stored address belongs to another picture (70) than the one in the reply (7). That
    // difference alone starts the download, although a file is already there.
    storeFriend(7, "Ann", "hi", avatarUrl(70));
    ovtest::writeFile(photoPath(7), "OLD");
    rosterReply({item(7, "Ann", "hi", avatarUrl(7))});
    ASSERT_TRUE(client->waitFor(OrvanEvent::USER_PHOTO_UPDATE));
    EXPECT_TRUE(friendEvents().empty());
    EXPECT_EQ(ovtest::readFile(photoPath(7)), "PNG");
}

TEST_F(UserMngrFriendsTest, failedOrTimedOutRosterReplyChangesNothing)
{
    storeFriend(7, "Ann", "hi", avatarUrl(7));
    IMRosterListData data;
    // The item list is empty in a failed reply. If the code were not looked at first, the empty
    // list would read as a roster without friends and Ann would be deleted.
    asReply(data, -1);
    users->HandleIMData(&data);
    EXPECT_EQ(users->GetFriendList().size(), 1u);
    EXPECT_TRUE(friendEvents().empty());
}

// Invites are kept one per user, so the second request overwrites the text of the first. The event
// is still raised both times, and the name is stored although the sender is no friend yet.
TEST_F(UserMngrFriendsTest, repeatedFriendRequestReplacesTheInviteAndRaisesAgain)
{
    for (const char* reason : {"first", "second"}) {
        IMRosterAddData data;
        asNotice(data);
        data.sender = 7;
        data.userName = "Ann";
        data.reason = reason;
        users->HandleIMData(&data);
    }
    const auto invites = users->GetFriendInviteList();
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0].verify_info, "second");
    const auto events = client->events<FriendInviteEvent>(OrvanEvent::FRIEND_INVITE);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]->invite.uid, 7u);
    EXPECT_EQ(events[1]->invite.name, "Ann");
    EXPECT_EQ(events[1]->invite.verify_info, "second");
    EXPECT_EQ(users->GetUserNameFromDB(7), "Ann");
}

// Roster notices count only when they do not come from another user's jid. Both forms are tried,
// the bare jid and one with a resource such as "/pc", and the sender field inside the message
// makes no difference.
TEST_F(UserMngrFriendsTest, rosterNoticeFromAnotherUserIsIgnored)
{
    IMRosterAddData data;
    asNotice(data, UidToJid(7));
    data.sender = 7;
    data.userName = "Ann";
    users->HandleIMData(&data);
    IMRosterPendingRemoveData removal;
    asNotice(removal, UidToJid(7) + "/pc");
    removal.uids = {1, 2};
    users->HandleIMData(&removal);
    EXPECT_TRUE(users->GetFriendInviteList().empty());
    EXPECT_TRUE(client->types().empty());
}

TEST_F(UserMngrFriendsTest, addFriendReplyRaisesResultWithMappedCodeAndUid)
{
    IMRosterAddData data;
    asReply(data, 408);
    data.receiver = 9;
    users->HandleIMData(&data);
    const auto events = client->events(OrvanEvent::ADD_FRIEND_RESULT);
    ASSERT_EQ(events.size(), 1u);
    // Reply code 408 is reported as a timeout of the IM server.
    EXPECT_EQ(events[0]->ErrorCode(), Orvan::IM_SERVER_TIMEOUT);
    // The data pointer holds the uid itself, not the address of one, so it must be converted and
    // not dereferenced.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(events[0]->Data()), 9u);
}

// The user's own request has been accepted. An invite stored from the same person is settled by
// that too and disappears.
TEST_F(UserMngrFriendsTest, acceptedAnswerFromTheOtherUserAddsHimAsAcceptedFriend)
{
    Orvan::FriendInvite invite{7, "Ann", "hi"};
    db->AddFriendInvite(invite);
    IMRosterAddAnswerData data;
    asNotice(data);
    data.sender = 7;
    data.receiver = kMyUid;
    data.userName = "Ann";
    data.answer = true;
    users->HandleIMData(&data);
    const auto events = friendEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->change, Orvan::DATA_ADDED_BY_ACCEPT);
    EXPECT_EQ(events[0]->info.uid, 7u);
    EXPECT_TRUE(users->GetFriendInviteList().empty());
}

TEST_F(UserMngrFriendsTest, refusalFromTheOtherUserChangesNothing)
{
    IMRosterAddAnswerData data;
    asNotice(data);
    data.sender = 7;
    data.answer = false;
    users->HandleIMData(&data);
    EXPECT_TRUE(client->types().empty());
    EXPECT_TRUE(users->GetFriendList().empty());
}

TEST_F(UserMngrFriendsTest, acceptingSomeoneWithoutStoredNameRaisesNoAcceptedEvent)
{
    db->AddFriendInvite(Orvan::FriendInvite{7, "Ann", "hi"});
    db->DeleteFriendInvite(7);
    IMRosterAddAnswerData data;
    asReply(data);
    // User 8 has no invite and no stored name, and the reply carries no name either. Without a
    // name no friend is added and no event raised, even though the reply reports success.
    data.receiver = 8;
    data.answer = true;
    users->HandleIMData(&data);
    EXPECT_TRUE(friendEvents().empty());
    EXPECT_TRUE(users->GetFriendList().empty());
}

TEST_F(UserMngrFriendsTest, acceptingSomeoneWithStoredNameAddsHim)
{
    // This name is what the new friend record and the event use, since the reply brings only the
    // uid.
    users->UpdateUserName(8, "Dan");
    db->AddFriendInvite(Orvan::FriendInvite{8, "Dan", "hi"});
    IMRosterAddAnswerData data;
    asReply(data);
    data.receiver = 8;
    data.answer = true;
    users->HandleIMData(&data);
    const auto events = friendEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->change, Orvan::DATA_ADDED_BY_ACCEPT);
    EXPECT_EQ(events[0]->info.name, "Dan");
    EXPECT_TRUE(users->GetFriendInviteList().empty());
}

TEST_F(UserMngrFriendsTest, refusalSyncedFromAnotherClientRaisesInviteRemoval)
{
    db->AddFriendInvite(Orvan::FriendInvite{8, "Dan", "hi"});
    IMRosterAddAnswerData data;
    asNotice(data);
    // A synced notice repeats an answer the user gave on another client, so the person concerned
    // is the receiver and not the sender. The invite was settled there and has to go here as well,
    // unlike a refusal by the other user, which raises nothing.
    data.sync = true;
    data.receiver = 8;
    data.answer = false;
    users->HandleIMData(&data);
    const auto events = client->events<FriendInviteDelEvent>(OrvanEvent::FRIEND_INVITE_DEL);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->uids, std::vector<uint32_t>{8});
    EXPECT_TRUE(users->GetFriendInviteList().empty());
}

TEST_F(UserMngrFriendsTest, beingRemovedByTheOtherUserRaisesRemovedButNoResult)
{
    storeFriend(7, "Ann", "hi", "");
    IMRosterRemoveData data;
    asNotice(data);
    data.sender = 7;
    data.receiver = kMyUid;
    users->HandleIMData(&data);
    const auto events = friendEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->change, Orvan::DATA_REMOVED);
    EXPECT_EQ(events[0]->info.uid, 7u);
    // This removal event has only the uid filled in, although the name was stored; a removal found
    // by comparing rosters brings the whole old record.
    EXPECT_EQ(events[0]->info.name, "");
    // A result event answers a request made by this user, and there was none.
    EXPECT_EQ(client->count(OrvanEvent::REMOVE_FRIEND_RESULT), 0u);
    EXPECT_TRUE(users->GetFriendList().empty());
}

// One reply to a removal request: the code it carries, the error the result event must show, and
// whether the friend is gone afterwards.
struct RemoveReplyCase {
    const char* name;
    int code;
    Orvan::ERROR_CODE error;
    bool removed;
};

class UserMngrFriendsRemoveReplyTest : public UserMngrFriendsTest,
                                       public ::testing::WithParamInterface<RemoveReplyCase> {};

// The result event comes in each case and carries the uid. The friend and the change event depend
// on the code: after a timeout or a refusal the friend stays stored.
TEST_P(UserMngrFriendsRemoveReplyTest, replyToOwnRemovalRaisesResultAndRemovesOnlyOnSuccess)
{
    storeFriend(7, "Ann", "hi", "");
    IMRosterRemoveData data;
    asReply(data, GetParam().code);
    data.receiver = 7;
    users->HandleIMData(&data);
    const auto results = client->events(OrvanEvent::REMOVE_FRIEND_RESULT);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->ErrorCode(), GetParam().error);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(results[0]->Data()), 7u);
    EXPECT_EQ(friendEvents().size(), GetParam().removed ? 1u : 0u);
    EXPECT_EQ(users->GetFriendList().empty(), GetParam().removed);
}

// The last argument turns the name of a case into the suffix of its test name, so the names must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Codes, UserMngrFriendsRemoveReplyTest,
                         ::testing::Values(RemoveReplyCase{"accepted", 0, Orvan::OK, true},
                                           RemoveReplyCase{"timedOut", -1, Orvan::IM_SERVER_TIMEOUT, false},
                                           RemoveReplyCase{"forbidden", 403, Orvan::IM_FORBIDDEN, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only 8 has a stored invite, yet the single event lists 8, 9 and 10 as the notice gave them.
// Receivers must therefore cope with uids they do not know.
TEST_F(UserMngrFriendsTest, pendingRemovalNoticeRaisesTheWholeListEvenWithoutStoredInvites)
{
    db->AddFriendInvite(Orvan::FriendInvite{8, "Dan", "hi"});
    IMRosterPendingRemoveData data;
    asNotice(data);
    data.uids = {8, 9, 10};
    users->HandleIMData(&data);
    const auto events = client->events<FriendInviteDelEvent>(OrvanEvent::FRIEND_INVITE_DEL);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->uids, (std::vector<uint32_t>{8, 9, 10}));
    EXPECT_TRUE(users->GetFriendInviteList().empty());
}

TEST_F(UserMngrFriendsTest, refusingAnInviteDeletesItAtOnce)
{
    db->AddFriendInvite(Orvan::FriendInvite{8, "Dan", "hi"});
    // No reply is delivered in this test, so the invite has to be deleted by the call itself and
    // not when the server answers.
    users->RefuseAddFriend(8);
    Orvan::FriendInvite invite;
    EXPECT_FALSE(users->GetFriendInvite(8, invite));
}

TEST_F(UserMngrFriendsTest, starFlagIsStoredLocally)
{
    storeFriend(7, "Ann", "hi", "");
    users->SetStarFriend(7, true);
    const auto list = users->GetFriendList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].star);
    // The star can be read back from the friend list, but setting it raises no event.
    EXPECT_TRUE(client->types().empty());
}

} // namespace

} // namespace
} // namespace user_mngr_friends_test
