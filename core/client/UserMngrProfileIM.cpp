// Profile and presence replies and notices of the IM server's profile service.
#include "core/client/UserMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/FriendSignatureChangedEvent.h"
#include "core/client/UserInfoUpdateEvent.h"
#include "core/client/UserNameChangedEvent.h"
#include "core/client/UserStatusEvent.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/UserDB.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/im/IMUserRecords.h"

#include "common/util/OHelperFile.h"

#include <map>
#include <utility>

namespace {

// A notice pushed by the server; its sender must be one of the service's own addresses.
bool IsServiceNotice(const IMData* data)
{
    // An iq answer is turned away silently here; the warning below is kept for messages from a
    // foreign sender.
    if (data->name != "message")
        return false;
    if (IMDomain::IsServiceSender(data->from))
        return true;
    LogWriter::WriteWarning("Notice ignored, not from the service: " + data->from);
    return false;
}

// Returns a pointer into the map, valid only while that entry lives. Null means the key is absent,
// which callers treat differently from a key that is present with an empty value.
const std::string* Find(const std::map<std::string, std::string>& values, const char* key)
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

} // namespace

// Copies a full profile reply into a user record, stores it and announces it. A null or failed
// reply changes nothing and raises no event.
void UserMngr::HandleGetUserInfo(IMGetUserInfoData* data)
{
    if (!data || data->errorCode != 0)
        return;
    const IMData::user_t& p = data->profile;
    Orvan::UserInfo info;
    info.uid = p.uid;
    info.mobile = p.mobile;
    info.name = p.name;
    info.sex = p.sex;
    info.birthday = p.birthday;
    info.email = p.email;
    info.telephone = p.telephone;
    info.hobby = p.fav;
    info.remark = p.remark;
    info.signature = p.signature;
    info.photourl = p.avatar;
    // Without a database the profile is not stored, but the event and the download still go ahead.
    if (UserDB* db = Db())
        db->SaveUserInfo(info);
    // The info event goes out before the download starts, so it always precedes the photo event.
    auto* event = new UserInfoUpdateEvent();
    event->info = info;
    NotifyEvent(event);
    // Reads the local record, not the event, which was handed over in the line before.
    DownloadUserPhoto(info.uid, info.photourl);
}

// Merges a batch reply into the stored users, saves them in one call and then starts the photo
// downloads. Unlike the single reply, it does nothing at all without a database, because the merge
// starts from the stored rows.
void UserMngr::HandleGetUserInfoBat(IMGetUserInfoBatData* data)
{
    UserDB* db = Db();
    if (!data || data->errorCode != 0 || !db)
        return;
    std::vector<uint32_t> uids;
    for (const IMBatUserItem& item : data->items)
        uids.push_back(JidToUid(item.jid));
    std::map<unsigned, Orvan::UserInfo> users;
    db->GetUserInfos(uids, users);
    std::vector<std::pair<uint32_t, std::string>> downloads;
    for (const IMBatUserItem& item : data->items) {
        const uint32_t uid = JidToUid(item.jid);
        auto it = users.find(uid);
        // A user without a stored row comes back empty, if at all.
        if (it == users.end() || it->second.uid != uid) {
            Orvan::UserInfo info;
            info.uid = uid;
            info.mobile = "***********";
            // An empty record may already sit under this uid; insert_or_assign replaces it, where
            // a plain insert would keep it. If the reply repeats the user with the same avatar,
            // the second item finds this record and queues no further download.
            it = users.insert_or_assign(uid, info).first;
            downloads.emplace_back(uid, item.avatar);
        } else if (it->second.photourl != item.avatar) {
            downloads.emplace_back(uid, item.avatar);
        }
        // Only these three fields of a loaded record are overwritten. The photo address must
        // change after the comparison above, which needs the old one.
        it->second.name = item.name;
        it->second.photourl = item.avatar;
        it->second.signature = item.signature;
    }
    db->SaveUserInfos(users);
    for (const auto& [uid, url] : downloads) {
        if (!OHelper::IsFileExist(DataModel()->GetUserPhotoPath(uid)))
            DownloadUserPhoto(uid, url);
    }
}

// Serves two kinds of stanza: an iq answers a change that this client asked for, and a message
// announces a change of some user's profile.
void UserMngr::HandleSetUserInfo(IMSetUserInfoData* data)
{
    if (!data)
        return;
    if (data->name == "iq") {
        // A refused or timed-out change is reported too, so the windows that
        // showed the typed value go back to the stored one.
        const Orvan::ERROR_CODE result = ImErr2OrvanErr(data->errorCode);
        // The two checks are independent: an answer that names both signature and avatar raises
        // two result events, and one that names neither is only logged.
        if (Find(data->values, "signature"))
            NotifyResult(OrvanEvent::SET_SIGNATURE_RESULT, result);
        if (Find(data->values, "avatar"))
            NotifyResult(OrvanEvent::SET_PHOTO_RESULT, result);
        if (result == Orvan::OK)
            LogWriter::WriteInfor("SetUserInfo success.");
        else
            LogWriter::WriteError("SetUserInfo failed: " + data->errorText);
    } else if (data->errorCode == 0 && IsServiceNotice(data)) {
        // Reached only by an error-free message from a service address, so another sender cannot
        // alter a friend's stored data.
        HandleProfileNotice(data);
    }
}

// Applies a pushed change to a stored friend. Each field is compared with the stored value first,
// so a repeated notice raises no second event, and a uid that is not a friend is ignored.
void UserMngr::HandleProfileNotice(IMSetUserInfoData* data)
{
    const std::string* jid = Find(data->values, "jid");
    UserDB* db = Db();
    if (!jid || !db)
        return;
    const uint32_t uid = JidToUid(*jid);
    Orvan::FriendInfo info;
    if (!db->GetFriend(uid, info))
        return;
    // A missing key leaves the field as it is, while an empty value that differs from the stored
    // one counts as a change.
    const std::string* name = Find(data->values, "name");
    if (name && *name != info.name) {
        info.name = *name;
        auto* event = new UserNameChangedEvent();
        event->uid = uid;
        event->name = *name;
        NotifyEvent(event);
    }
    const std::string* signature = Find(data->values, "signature");
    if (signature && *signature != info.signature) {
        info.signature = *signature;
        auto* event = new FriendSignatureChangedEvent();
        event->uid = uid;
        event->signature = *signature;
        NotifyEvent(event);
    }
    const std::string* avatar = Find(data->values, "avatar");
    // A new avatar raises no event here; it only starts the download.
    if (avatar && *avatar != info.photourl) {
        info.photourl = *avatar;
        DownloadUserPhoto(uid, *avatar);
    }
    // One write covers all fields changed above. It comes after the events, which therefore carry
    // the new text themselves.
    db->UpdateFriendInfo(info);
}

// Folds the list of terminals into two flags. With "pc" available and "ios" in another state, pc
// becomes true and phone stays false; several available phones still give one true.
void UserMngr::HandleGetUserStatus(IMGetUserStatusData* data)
{
    if (!data || data->errorCode != 0)
        return;
    auto* event = new UserStatusEvent();
    event->uid = data->uid;
    for (const IMUserStatusItem& item : data->items) {
        if (item.presence != "available")
            continue;
        if (item.terminal == "pc")
            event->pc = true;
        else if (item.terminal == "ios" || item.terminal == "wp" || item.terminal == "and")
            event->phone = true;
    }
    // Sent even if no terminal is available: both flags are then false, which tells receivers that
    // the user is offline.
    NotifyEvent(event);
}
