// Friends and the roster of the user manager.
#include "core/client/UserMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/FriendChangedEvent.h"
#include "core/client/FriendInviteDelEvent.h"
#include "core/client/FriendInviteEvent.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/UserDB.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/im/IMUserRecords.h"

#include "common/util/OHelperFile.h"

#include <cstdint>
#include <map>

namespace {

// A reply to the own request, or a notice pushed by the service itself.
enum class Origin { Reply, Notice, Other };

// An "iq" record counts as a reply to an own request. A "message" counts as a notice only if its
// sender is the service, so another user can't change the friend list by sending a roster message.
Origin OriginOf(const IMData* data)
{
    if (data->name == "iq")
        return Origin::Reply;
    if (data->name != "message")
        return Origin::Other;
    if (IMDomain::IsServiceSender(data->from))
        return Origin::Notice;
    LogWriter::WriteWarning("Roster notice ignored, not from the service: " + data->from);
    return Origin::Other;
}

// Removal events carry just the id, the other fields keeping their defaults.
Orvan::FriendInfo OnlyUid(uint32_t uid)
{
    Orvan::FriendInfo info;
    info.uid = uid;
    return info;
}

} // namespace

std::vector<Orvan::FriendInfo> UserMngr::GetFriendList()
{
    LogWriter::WriteInfor("IN UserMngr::GetFriendList");
    UserDB* db = Db();
    return db ? db->GetFriendList() : std::vector<Orvan::FriendInfo>();
}

std::vector<Orvan::FriendInfo> UserMngr::SearchForFriends(const std::string& key)
{
    UserDB* db = Db();
    return db ? db->SearchForFriends(key) : std::vector<Orvan::FriendInfo>();
}

void UserMngr::SetStarFriend(uint32_t uid, bool star)
{
    if (UserDB* db = Db())
        db->SetStarFriend(uid, star);
}

std::vector<Orvan::FriendInvite> UserMngr::GetFriendInviteList()
{
    UserDB* db = Db();
    return db ? db->GetFriendInviteList() : std::vector<Orvan::FriendInvite>();
}

bool UserMngr::GetFriendInvite(uint32_t uid, Orvan::FriendInvite& invite)
{
    UserDB* db = Db();
    return db && db->GetFriendInvite(uid, invite);
}

// Only asks for the list; the answer arrives later in HandleRosterList, which compares it with the
// stored friends.
void UserMngr::UpdateFriendList()
{
    auto* request = new IMRosterListData();
    request->version = 0;
    SendIM(request);
}

// Nothing is stored here. The reply raises ADD_FRIEND_RESULT, and the friend is added only once an
// accepting answer arrives.
void UserMngr::AddFriend(uint32_t uid, const std::string& message)
{
    auto* request = new IMRosterAddData();
    request->receiver = uid;
    request->userName = DataModel()->GetMyName();
    request->reason = message;
    SendIM(request);
}

void UserMngr::RemoveFriend(uint32_t uid)
{
    auto* request = new IMRosterRemoveData();
    request->receiver = uid;
    request->userName = DataModel()->GetMyName();
    SendIM(request);
}

// The invitation stays in the database until HandleRosterAddAnswer sees the answer succeed, so a
// failed request leaves it open.
void UserMngr::AgreeAddFriend(uint32_t uid)
{
    auto* request = new IMRosterAddAnswerData();
    request->receiver = uid;
    request->userName = DataModel()->GetMyName();
    request->answer = true;
    SendIM(request);
}

void UserMngr::RefuseAddFriend(uint32_t uid)
{
    auto* request = new IMRosterAddAnswerData();
    request->receiver = uid;
    request->userName = DataModel()->GetMyName();
    request->answer = false;
    SendIM(request);
    // Unlike an agreement, a refusal removes the invitation at once, without waiting for the
    // reply.
    if (UserDB* db = Db())
        db->DeleteFriendInvite(uid);
}

void UserMngr::ClearFriendInviteList()
{
    UserDB* db = Db();
    auto* request = new IMRosterPendingRemoveData();
    if (db) {
        // The ids are collected before the table is cleared, as the request has to name each
        // invitation. Without a database it goes out with an empty list.
        for (const Orvan::FriendInvite& invite : db->GetFriendInviteList())
            request->uids.push_back(invite.uid);
    }
    SendIM(request);
    if (db)
        db->ClearFriendInvites();
}

void UserMngr::NotifyFriendChanged(int32_t change, const Orvan::FriendInfo& info)
{
    auto* event = new FriendChangedEvent();
    event->change = change;
    event->info = info;
    NotifyEvent(event);
}

void UserMngr::HandleRosterList(IMRosterListData* data)
{
    // A failed reply must stop here: taken as an empty list, it would report every friend as
    // removed.
    if (!data || data->errorCode != 0)
        return;
    std::vector<Orvan::FriendInfo> friends;
    for (const IMBatUserItem& item : data->items) {
        Orvan::FriendInfo info;
        info.uid = JidToUid(item.jid);
        info.name = item.name;
        info.signature = item.signature;
        info.photourl = item.avatar;
        friends.push_back(info);
    }
    UpdateFriendList(friends);
}

void UserMngr::UpdateFriendList(const std::vector<Orvan::FriendInfo>& friends)
{
    UserDB* db = Db();
    if (!db)
        return;
    // Read before the save below, or old and new would be the same and no change would be found.
    // With friends 1 and 2 stored and 2 and 3 received, 3 is reported as added, 2 is compared and
    // 1 is reported as removed.
    const std::vector<Orvan::FriendInfo> old = db->GetFriendList();
    db->SaveFriendList(friends);
    db->UpdateFriendsInfo(friends);
    // The maps point into the two vectors, which must not change while the maps are in use.
    std::map<uint32_t, const Orvan::FriendInfo*> oldByUid;
    std::map<uint32_t, const Orvan::FriendInfo*> newByUid;
    for (const Orvan::FriendInfo& f : old)
        oldByUid[f.uid] = &f;
    for (const Orvan::FriendInfo& f : friends)
        newByUid[f.uid] = &f;
    for (const Orvan::FriendInfo& f : friends) {
        const auto it = oldByUid.find(f.uid);
        if (it == oldByUid.end()) {
            DownloadUserPhoto(f.uid, f.photourl);
            NotifyFriendChanged(Orvan::DATA_ADDED, f);
            continue;
        }
        const Orvan::FriendInfo& before = *it->second;
        const std::string path = DataModel()->GetUserPhotoPath(f.uid);
        // The picture is fetched again when its address changed or the file is missing. The old
        // file goes first, so an outdated picture is not shown meanwhile.
        if (f.photourl != before.photourl || !OHelper::IsFileExist(path)) {
            OHelper::RemoveFile(path);
            DownloadUserPhoto(f.uid, f.photourl);
        }
        // A new photo address alone raises no change event here; only the name and signature
        // count.
        if (f.name != before.name || f.signature != before.signature)
            NotifyFriendChanged(Orvan::DATA_CHANGED, f);
    }
    for (const Orvan::FriendInfo& f : old) {
        if (newByUid.count(f.uid) == 0)
            NotifyFriendChanged(Orvan::DATA_REMOVED, f);
    }
}

void UserMngr::RaiseFriendResult(int type, int im_code, uint32_t uid)
{
    auto* event = new OrvanEvent(type);
    event->SetError(ImErr2OrvanErr(im_code));
    // The id itself travels in the pointer value. A receiver casts it back through uintptr_t and
    // must not dereference it.
    event->SetData(reinterpret_cast<void*>(static_cast<uintptr_t>(uid)));
    NotifyEvent(event);
}

void UserMngr::HandleRosterAdd(IMRosterAddData* data)
{
    if (!data)
        return;
    const Origin origin = OriginOf(data);
    // A reply concerns the own request, so the other user is the receiver; in a notice it is the
    // sender. Failures are reported too, through the error code.
    if (origin == Origin::Reply) {
        RaiseFriendResult(OrvanEvent::ADD_FRIEND_RESULT, data->errorCode, data->receiver);
        return;
    }
    if (origin != Origin::Notice)
        return;
    UpdateUserName(data->sender, data->userName);
    Orvan::FriendInvite invite;
    invite.uid = data->sender;
    invite.name = data->userName;
    invite.verify_info = data->reason;
    // Stored before the event is raised, so a receiver that reads the invitation list finds the
    // new entry. The event goes out even without a database.
    if (UserDB* db = Db())
        db->AddFriendInvite(invite);
    auto* event = new FriendInviteEvent();
    event->invite = invite;
    NotifyEvent(event);
}

void UserMngr::AddFriendFromAnswer(uint32_t uid)
{
    UserDB* db = Db();
    Orvan::FriendInfo info;
    // Someone who is already a friend is left alone, so a repeated answer raises no second event.
    if (!db || db->GetFriend(uid, info))
        return;
    db->AddFriend(uid);
    // Read back to fill the event with the stored details; if no record is found, nothing is
    // announced.
    if (db->GetFriend(uid, info))
        NotifyFriendChanged(Orvan::DATA_ADDED_BY_ACCEPT, info);
}

void UserMngr::HandleRosterAddAnswer(IMRosterAddAnswerData* data)
{
    if (!data)
        return;
    const Origin origin = OriginOf(data);
    UserDB* db = Db();
    if (origin == Origin::Other || !db)
        return;
    if (origin == Origin::Notice && !data->sync) {
        // The other user answered the own request; a refusal changes nothing.
        if (!data->answer)
            return;
        UpdateUserName(data->sender, data->userName);
        db->DeleteFriendInvite(data->sender);
        AddFriendFromAnswer(data->sender);
        return;
    }
    // What remains is the reply to an own answer or a synced notice of one. In both the other user
    // is the receiver, and an error leaves the invitation in place.
    if (data->errorCode != 0)
        return;
    db->DeleteFriendInvite(data->receiver);
    if (data->answer) {
        // Without a stored name the friend could not be shown properly, so the whole list is
        // requested instead. The comparison there then reports DATA_ADDED rather than
        // DATA_ADDED_BY_ACCEPT.
        if (GetUserNameFromDB(data->receiver).empty())
            UpdateFriendList();
        else
            AddFriendFromAnswer(data->receiver);
    } else if (origin == Origin::Notice) {
        // Only a synced refusal gets here. After an own refusal the reply needs no event, as
        // RefuseAddFriend has already deleted the invitation.
        auto* event = new FriendInviteDelEvent();
        event->uids.push_back(data->receiver);
        NotifyEvent(event);
    }
}

void UserMngr::HandleRosterRemove(IMRosterRemoveData* data)
{
    if (!data)
        return;
    const Origin origin = OriginOf(data);
    UserDB* db = Db();
    if (origin == Origin::Other || !db)
        return;
    // Here the other user ended the friendship, so the sender is removed and no result event
    // follows. Own removals and synced ones name the friend as receiver.
    if (origin == Origin::Notice && !data->sync) {
        db->RemoveFriend(data->sender);
        NotifyFriendChanged(Orvan::DATA_REMOVED, OnlyUid(data->sender));
        return;
    }
    if (data->errorCode == 0) {
        db->RemoveFriend(data->receiver);
        NotifyFriendChanged(Orvan::DATA_REMOVED, OnlyUid(data->receiver));
        LogWriter::WriteInfor("Answer Add friend success.");
    } else {
        LogWriter::WriteInfor("Answer friend failed.");
    }
    // Raised on success and failure alike; on success the DATA_REMOVED event comes first.
    RaiseFriendResult(OrvanEvent::REMOVE_FRIEND_RESULT, data->errorCode, data->receiver);
}

void UserMngr::HandleRosterPendingRemove(IMRosterPendingRemoveData* data)
{
    // The reply to an own request is ignored, because ClearFriendInviteList has already emptied
    // the table.
    if (!data || OriginOf(data) != Origin::Notice)
        return;
    if (UserDB* db = Db()) {
        for (const uint32_t uid : data->uids)
            db->DeleteFriendInvite(uid);
    }
    auto* event = new FriendInviteDelEvent();
    // Carries every id of the notice, including those that had no stored invitation.
    event->uids = data->uids;
    NotifyEvent(event);
}
