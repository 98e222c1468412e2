// Room synchronisation: creation results, member lists and changes, alert switches.
#include "core/messaging/IMBusinessMngr.h"

#include "core/base/LogWriter.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMJid.h"
#include "core/im/IMRoomRecords.h"
#include "core/messaging/ConferenceAddress.h"
#include "core/messaging/RoomAlertEvent.h"
#include "core/messaging/RoomCreateEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"

#include <algorithm>

namespace {

// The room of a member reply or notice; notices from anywhere but a room are not taken.
bool MemberRoom(const IMDataRoom& data, std::string& room_id)
{
    // The sender's address wins, and roomId is the fallback when from is empty. room_id is set
    // even when the result is false.
    room_id = data.from.empty() ? data.roomId : data.from;
    // Only a notice, recognised by the name "message", must come from a conference address.
    // Replies to own requests pass without this test.
    if (data.name == "message" && !ConferenceAddress::IsRoom(room_id)) {
        LogWriter::WriteWarning("Room notice ignored, not from a room: " + room_id);
        return false;
    }
    return true;
}

} // namespace

// Finishes a room creation this client asked for; notices are left alone. The event carries the id
// of the request, so whoever asked can match success or failure to it.
void IMBusinessMngr::HandleRoomAdd(IMDataRoom* data)
{
    auto* add = dynamic_cast<IMRoomAddData*>(data);
    MsgDB* db = Db();
    if (!add || add->name == "message" || !db)
        return;
    auto* event = new RoomCreateEvent();
    event->request_id = add->id;
    // A refused creation is reported but leaves no room in the database.
    if (add->errorCode != 0) {
        event->SetError(static_cast<Orvan::ERROR_CODE>(add->errorCode));
        Raise(event);
        return;
    }
    Orvan::RoomInfo room;
    room.id = add->room.id;
    room.name = add->room.name;
    room.type = Orvan::ROOM_TYPE_GROUPCHAT;
    room.active = 1;
    db->SaveRoom(room);
    db->SetRoomAlert(room.id, 1);
    const uint32_t me = MyUid();
    std::vector<uint32_t> members = add->include;
    // A room made from an organisation group takes its members from the local user database
    // instead of the include list. If the group lacks the own uid it is added; without a model the
    // list is the own uid alone.
    if (add->groupId != 0) {
        OrvanDataModel* model = Model();
        members = model ? model->GetUserDB().GetAllMembersOfGroup(add->groupId) : std::vector<uint32_t>();
        if (std::find(members.begin(), members.end(), me) == members.end())
            members.push_back(me);
    }
    db->ResetRoomUsers(room.id, members);
    // Set after the member list is written, so that replacing the list cannot undo the admin mark.
    db->SetRoomUserAdmin(room.id, me, 1);
    event->room_id = room.id;
    // Raised last, so that listeners who look up the room find it with its members.
    Raise(event);
}

// Replaces the stored members of a room with the server's answer and makes the room active. Error
// replies return before anything in the stored list is touched by this method.
void IMBusinessMngr::HandleRoomMemberList(IMDataRoom* data)
{
    auto* list = dynamic_cast<IMRoomMemberListData*>(data);
    MsgDB* db = Db();
    if (!list || !db)
        return;
    const std::string room_id = list->from.empty() ? list->roomId : list->from;
    switch (ImErr2OrvanErr(list->errorCode)) {
    case Orvan::OK:
        break;
    // A timeout is worth another request only while the room is not active yet. An active room
    // keeps the members it has.
    case Orvan::IM_SERVER_TIMEOUT:
        if (!db->IsRoomActive(list->roomId))
            RequestRoomMembers(list->roomId);
        return;
    // The server no longer lets this account see the room, so the local membership is ended too.
    case Orvan::IM_FORBIDDEN:
        RemoveMyselfFromRoom(list->roomId);
        return;
    case Orvan::IM_SERVER_ERROR:
        LogWriter::WriteError("Update Room Detail failed, room id: " + list->roomId +
                              ", error: " + std::to_string(list->errorCode) + ", " + list->errorText);
        return;
    default:
        return;
    }
    // An empty answer is taken as an error even without an error code; storing it would wipe the
    // members known so far.
    if (list->members.empty()) {
        LogWriter::WriteError("GetRoomMembers error: size of members returned is 0.");
        return;
    }
    std::vector<std::pair<uint32_t, int>> members;
    std::vector<std::pair<uint32_t, std::string>> names;
    for (const IMData::member_t& member : list->members) {
        const uint32_t uid = JidToUid(member.jid);
        // The role becomes a flag: "admin" gives 1 and any other text gives 0.
        members.emplace_back(uid, member.role == "admin" ? 1 : 0);
        names.emplace_back(uid, member.name);
    }
    db->SetRoomMembers(room_id, members);
    if (OrvanDataModel* model = Model())
        model->GetUserDB().AddUsersIfAbsent(names);
    // Comes after the members are stored, so a room does not become active with an old list.
    // HandleRoomMemberAdd relies on this state to decide whether details are still needed.
    ActivateRoom(room_id);
    auto* event = new RoomMemberChangedEvent(Orvan::DATA_CHANGED);
    event->room_id = room_id;
    Raise(event);
}

// Serves both the reply to an own request and the notice of someone else's. Failures raise the
// same kind of event with an error set, so a waiting listener hears of both outcomes.
void IMBusinessMngr::HandleRoomMemberAdd(IMDataRoom* data)
{
    auto* add = dynamic_cast<IMRoomMemberAddData*>(data);
    MsgDB* db = Db();
    std::string room_id;
    if (!add || !db || !MemberRoom(*add, room_id))
        return;
    if (add->errorCode != 0) {
        const Orvan::ERROR_CODE error = ImErr2OrvanErr(add->errorCode);
        if (error == Orvan::IM_FORBIDDEN)
            RemoveMyselfFromRoom(room_id);
        auto* event = new RoomMemberChangedEvent(Orvan::DATA_ADDED);
        event->room_id = room_id;
        event->SetError(error);
        Raise(event);
        LogWriter::WriteError("Add room member failed, room id: " + room_id +
                              ", error: " + std::to_string(add->errorCode) + ", " + add->errorText);
        return;
    }
    // Members of a room that is not stored here are dropped, with no event.
    if (!db->IsRoomExist(room_id))
        return;
    auto* event = new RoomMemberChangedEvent(Orvan::DATA_ADDED);
    std::vector<std::pair<uint32_t, std::string>> names;
    for (const IMData::member_t& member : add->members) {
        const uint32_t uid = JidToUid(member.jid);
        db->AddRoomUser(room_id, uid);
        names.emplace_back(uid, member.name);
        event->uids.push_back(uid);
    }
    if (OrvanDataModel* model = Model())
        model->GetUserDB().AddUsersIfAbsent(names);
    event->room_id = room_id;
    event->operator_uid = JidToUid(add->sender);
    Raise(event);
    // An inactive room has no complete member list yet, so the added users alone are not enough
    // and its details are requested.
    if (!db->IsRoomActive(room_id))
        RequestRoomDetail(room_id);
}

// Handles replies and notices alike. On success the event names both the removed user and the one
// who did it, so a listener can tell leaving from being removed.
void IMBusinessMngr::HandleRoomMemberRemove(IMDataRoom* data)
{
    auto* remove = dynamic_cast<IMRoomMemberRemoveData*>(data);
    MsgDB* db = Db();
    std::string room_id;
    if (!remove || !db || !MemberRoom(*remove, room_id))
        return;
    const uint32_t operator_uid = JidToUid(remove->sender);
    if (remove->errorCode != 0) {
        const Orvan::ERROR_CODE error = ImErr2OrvanErr(remove->errorCode);
        // Being forbidden means the account itself is out of the room, so this goes through
        // RemoveMyselfFromRoom and no failure event is raised here.
        if (error == Orvan::IM_FORBIDDEN) {
            RemoveMyselfFromRoom(room_id);
        } else {
            auto* event = new RoomMemberChangedEvent(Orvan::DATA_REMOVED);
            event->room_id = room_id;
            event->operator_uid = operator_uid;
            event->SetError(error);
            Raise(event);
        }
        LogWriter::WriteError("Remove room member failed, room id: " + room_id +
                              ", error: " + std::to_string(remove->errorCode) + ", " + remove->errorText);
        return;
    }
    if (!db->IsRoomExist(room_id))
        return;
    const uint32_t uid = JidToUid(remove->receiver);
    db->RemoveRoomUser(room_id, uid);
    db->SetRoomAlert(room_id, 1);
    // If the removed user is this account, the room stays stored but is marked inactive.
    if (uid == MyUid())
        db->SetRoomActive(room_id, 0);
    auto* event = new RoomMemberChangedEvent(Orvan::DATA_REMOVED);
    event->room_id = room_id;
    event->uids.push_back(uid);
    event->operator_uid = operator_uid;
    Raise(event);
}

// Stores the switches the server holds and announces them room by room. An error reply leaves the
// stored switches as they are.
void IMBusinessMngr::HandleRoomAlertDetail(IMDataRoom* data)
{
    auto* detail = dynamic_cast<IMRoomAlertDetailData*>(data);
    MsgDB* db = Db();
    if (!detail || detail->errorCode != 0 || !db)
        return;
    for (const auto& alert : detail->alerts) {
        db->SetRoomAlert(alert.first, alert.second ? 1 : 0);
        auto* event = new RoomAlertEvent();
        event->room_id = alert.first;
        event->alert = alert.second ? 1 : 0;
        auto vibrate = detail->vibrations.find(alert.first);
        // Vibration counts as on unless the server says otherwise: a room with alert false and no
        // vibration entry gives alert 0 and vibrate 1.
        event->vibrate = vibrate == detail->vibrations.end() ? 1 : (vibrate->second ? 1 : 0);
        Raise(event);
    }
}
