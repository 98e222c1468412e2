// Rooms through the messaging manager: creation, names, members, switches and
// the requests that bring rooms, alerts and offline lists from the server.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperFile.h"
#include "common/util/OHelperId.h"
#include "core/base/CurlHttpClient.h"
#include "core/base/ThreadPoolV2.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMOfflineRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/StanzaText.h"
#include "core/messaging/IMSendWait_p.h"
#include "core/messaging/IMsgMngrPeers.h"
#include "core/messaging/MsgReadStateTask.h"

namespace {

// Both ways of creating a room pass this wait to SendIM, while the other requests in these methods
// use kWaitMs.
const int kRoomAddWaitMs = 10000;

// Holds what both kinds of creation share. The caller adds either the members or the group, and
// owns the request until it hands it to SendIM.
IMRoomAddData* NewRoomAdd(const std::string& name)
{
    auto* data = new IMRoomAddData();
    data->room.name = name;
    data->room.mode = "notice";
    data->room.level = "1";
    // The id is fixed before the hand-over: the answer may free the request first.
    data->id = OHelper::NewGuidString();
    return data;
}

} // namespace

// The result is the id of the request, not of a room, and is empty when SendIM refuses. The id is
// copied out beforehand because the request must not be read after the hand-over.
std::string IMBusinessMngr::CreateRoom(const std::string& name, const UidList& uids)
{
    IMRoomAddData* data = NewRoomAdd(name);
    data->include = uids;
    const std::string id = data->id;
    return SendIM(data, kRoomAddWaitMs) ? id : std::string();
}

std::string IMBusinessMngr::CreateRoomByGroup(const std::string& name, uint32_t group_id)
{
    OrvanDataModel* model = Model();
    const uint32_t org = model ? model->GetUserDB().GetOrgIdOfGroup(group_id) : 0;
    // An organisation id of 0 stands for a missing model as well as for a group without an
    // organisation. Nothing is sent in either case.
    if (org == 0)
        return std::string();
    IMRoomAddData* data = NewRoomAdd(name);
    data->orgId = org;
    data->groupId = group_id;
    const std::string id = data->id;
    return SendIM(data, kRoomAddWaitMs) ? id : std::string();
}

// This only asks the server. The stored name stays as it is until an update record reaches
// HandleRoomUpdate. Unknown rooms and unchanged names cause no request.
void IMBusinessMngr::SetRoomName(const std::string& room_id, const std::string& name)
{
    Orvan::RoomInfo info;
    MsgDB* db = Db();
    if (!db || !db->GetRoomInfo(room_id, info) || info.name == name)
        return;
    auto* data = new IMRoomUpdateData();
    data->roomId = room_id;
    data->room.name = name;
    data->senderName = MyName();
    SendIM(data, kWaitMs);
}

// Writes the flag without raising an event, unlike ActivateRoom.
void IMBusinessMngr::SetRoomActive(const std::string& room_id, int32_t active)
{
    if (MsgDB* db = Db())
        db->SetRoomActive(room_id, active);
}

void IMBusinessMngr::SetRoomTopmost(const std::string& room_id, bool pin)
{
    if (MsgDB* db = Db())
        db->SetRoomTopmost(room_id, pin);
}

// The local switch is set first and does not wait for the answer. The request goes out even when
// there is no database.
void IMBusinessMngr::SetRoomAlert(const std::string& room_id, bool on)
{
    if (MsgDB* db = Db())
        db->SetRoomAlert(room_id, on ? 1 : 0);
    auto* data = new IMRoomAlertUpdateData();
    data->jid = room_id;
    data->alert = on;
    SendIM(data, kWaitMs);
}

bool IMBusinessMngr::GetRoomAlert(const std::string& room_id)
{
    MsgDB* db = Db();
    // An unknown room counts as having alerts on, so a missing record does not silence it.
    if (!db || !db->IsRoomExist(room_id))
        return true;
    return db->GetRoomAlert(room_id) != 0;
}

// One request under the common address covers all rooms; the stored switch of each room is not
// touched here.
void IMBusinessMngr::SetAllRoomAlert(bool alert, bool vibrate)
{
    auto* data = new IMRoomAlertUpdateData();
    data->jid = GetAllRoomJid();
    data->alert = alert;
    data->vibrate = vibrate;
    SendIM(data, kWaitMs);
}

void IMBusinessMngr::AddRoomMember(const std::string& room_id, uint32_t uid)
{
    // The uid is checked here because AddRoomMembers only looks for an empty list, not for a 0
    // inside it.
    if (room_id.empty() || uid == 0)
        return;
    AddRoomMembers(room_id, UidList{uid});
}

void IMBusinessMngr::AddRoomMembers(const std::string& room_id, const UidList& uids)
{
    if (room_id.empty() || uids.empty())
        return;
    auto* data = new IMRoomMemberAddData();
    data->roomId = room_id;
    for (uint32_t uid : uids)
        data->AddMember(UidToJid(uid), UserName(uid));
    SendIM(data, kWaitMs);
}

void IMBusinessMngr::RemoveRoomMember(const std::string& room_id, uint32_t uid)
{
    auto* data = new IMRoomMemberRemoveData();
    data->roomId = room_id;
    data->receiver = UidToJid(uid);
    SendIM(data, kWaitMs);
}

void IMBusinessMngr::UpdateRoomList()
{
    SendIM(new IMRoomListData(), kWaitMs);
}

void IMBusinessMngr::UpdateRoom(const std::string& room_id)
{
    Orvan::RoomInfo info;
    MsgDB* db = Db();
    // The order of the tests matters: the type may be read only after GetRoomInfo has filled the
    // record. Rooms that are not group chats have no detail to ask for.
    if (db && db->GetRoomInfo(room_id, info) && info.type == Orvan::ROOM_TYPE_GROUPCHAT)
        RequestRoomDetail(room_id);
}

void IMBusinessMngr::UpdateRoomAlerts()
{
    SendIM(new IMRoomAlertDetailData(), kWaitMs);
}

void IMBusinessMngr::RequestOfflineList()
{
    SendIM(new IMOfflineListData(), kWaitMs);
}

void IMBusinessMngr::SetRoomLastRecvedMsgRead(const std::string& room_id, Orvan::ROOM_TYPE type, bool report)
{
    // The task holds a plain pointer to this manager, so the manager has to live until the task
    // has run.
    ThreadPoolV2::Instance().AddTask(new MsgReadStateTask(this, room_id, type, report));
}

std::string IMBusinessMngr::GetRoomDefaultName(const std::string& room_id, Orvan::ROOM_TYPE type)
{
    switch (type) {
    case Orvan::ROOM_TYPE_CHAT:
        // In a single chat the room id is read as the number of the other user.
        return UserName(Str2UInt(room_id));
    case Orvan::ROOM_TYPE_GROUPCHAT: {
        NameList members;
        GetRoomMemberList(room_id, members);
        std::string name;
        // At most three names are joined, each with a comma behind it. Members Ann, Bob, Cid and
        // Dee give "Ann,Bob,Cid," here, then "Ann,Bob,Cid" and finally "Ann,Bob,Cid...". Exactly
        // three members get no dots.
        for (size_t i = 0; i < members.size() && i < 3; ++i)
            name += members[i].second + ",";
        // Calling pop_back on an empty string is undefined, and a room without known members gets
        // here with one.
        if (!name.empty())
            name.pop_back();
        if (members.size() > 3)
            name += "...";
        return name;
    }
    case Orvan::ROOM_TYPE_BULLETIN: {
        OrvanDataModel* model = Model();
        return model ? model->GetUserDB().GetGroupName(JidNodeToUid(room_id)) : std::string();
    }
    default:
        return std::string();
    }
}

// Names come from the peers when they are set and from the user database otherwise. Without a
// message database the list is left as the caller passed it.
void IMBusinessMngr::GetRoomMemberList(const std::string& room_id, NameList& members)
{
    MsgDB* db = Db();
    if (!db)
        return;
    const std::vector<uint32_t> uids = db->GetRoomUsers(room_id);
    if (m_peers) {
        m_peers->GetUserNameList(uids, members);
        return;
    }
    if (OrvanDataModel* model = Model())
        model->GetUserDB().GetUserNameList(uids, members);
}

bool IMBusinessMngr::IsMyselfInRoom(const std::string& room_id)
{
    MsgDB* db = Db();
    return db && db->IsUserInRoom(room_id, MyUid());
}

bool IMBusinessMngr::IsSendBulletinEnable(uint32_t group_id)
{
    OrvanDataModel* model = Model();
    if (!model)
        return false;
    UserDB& users = model->GetUserDB();
    const uint32_t org = users.GetOrgIdOfGroup(group_id);
    const uint32_t root = users.GetRootGroupOfOrg(org);
    const uint32_t me = MyUid();
    // The two sources take different keys: the peers want the root group, the user database wants
    // the organisation.
    const bool admin = m_peers ? m_peers->IsOrgAdmin(me, root) : users.IsOrgAdmin(me, org);
    if (admin)
        return true;
    // A member who is no administrator may send to the groups below the root, but not to the root
    // group, which stands for the whole organisation.
    return group_id != root && users.IsUserInOrg(me, org);
}

std::string IMBusinessMngr::GetNameOfUser(uint32_t uid)
{
    OrvanDataModel* model = Model();
    return model ? model->GetUserDB().GetUserName(uid) : std::string();
}

void IMBusinessMngr::TryDownImage(const Orvan::BulletinMsgDetail& detail)
{
    for (const auto& entry : detail.img_urls) {
        const std::string path = ImagePath(entry.first, OHelper::GetFileExt(entry.second));
        // Pictures already on disk are skipped, so a repeated call fetches only what is missing.
        if (path.empty() || OHelper::IsFileExist(path))
            continue;
        DownloadOnce(entry.second, path);
    }
}

void IMBusinessMngr::TryDownImage(const Orvan::BulletinMsgDetail& detail, const std::string& local_path)
{
    for (size_t i = 0; i < detail.img_urls.size(); ++i) {
        // Addresses and local paths belong together by index, and the path list may be the shorter
        // one.
        if (i >= detail.img_paths.size() || detail.img_paths[i].second != local_path)
            continue;
        const std::string& url = detail.img_urls[i].second;
        if (url.empty())
            continue;
        const std::string path = ImagePath(detail.img_urls[i].first, OHelper::GetFileExt(url));
        const size_t dot = url.rfind('.');
        // The larger picture has "_big" before its extension: for "img/7.png" the dot is at 5,
        // which gives "img/7" + "_big" + ".png". There is no test for an existing file here, so
        // the download runs even when the picture is on disk.
        if (dot != std::string::npos && !path.empty())
            DownloadOnce(url.substr(0, dot) + "_big" + url.substr(dot), path);
        // The first match with an address ends the search, whether or not a download was possible.
        return;
    }
}

void IMBusinessMngr::DownloadOnce(const std::string& url, const std::string& path)
{
    CurlHttpClient http;
    http.url = url;
    http.DownloadFile(path);
}
