// Room synchronisation: rooms of incoming and outgoing messages, and the replies
// and notices of the conference service.
#include "core/messaging/IMBusinessMngr.h"

#include "common/util/OHelperTime.h"
#include "core/base/LogWriter.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/msgdb/MsgDB.h"
#include "core/im/IMDataMsg.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/im/IMP2PRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/messaging/ConferenceAddress.h"
#include "core/messaging/IMSendWait_p.h"
#include "core/messaging/RoomActiveEvent.h"
#include "core/messaging/RoomAlertEvent.h"
#include "core/messaging/RoomCreateEvent.h"
#include "core/messaging/RoomMemberChangedEvent.h"
#include "core/messaging/RoomNameChangedEvent.h"

#include <algorithm>

namespace {

// This bounds the retries in HandleRoomDetail. RequestRoomDetail raises the count before it sends,
// so a first request makes it 1. A time-out at 1 or 2 sends again, and a time-out at 3 is above
// the limit, which sets the count back to 0 and stops. One round is thus at most three requests.
const int kMaxDetailTries = 2;

} // namespace

// True comes back only when this call switched the room on. With no database, or with a room that
// is active already, nothing is written and no event is raised, so repeated calls stay quiet.
bool IMBusinessMngr::ActivateRoom(const std::string& room_id)
{
    MsgDB* db = Db();
    if (!db || db->IsRoomActive(room_id))
        return false;
    db->SetRoomActive(room_id, 1);
    auto* event = new RoomActiveEvent();
    event->room_id = room_id;
    event->active = 1;
    Raise(event);
    return true;
}

void IMBusinessMngr::UpateRoomDataAtSend(const std::string& room_id, Orvan::ROOM_TYPE type)
{
    MsgDB* db = DbForSend();
    if (!db)
        return;
    // One lookup tells three cases apart: a negative value leads on to saving a new room, 0
    // switches the stored room on, and a positive value needs no work.
    const int active = db->StoredRoomActive(room_id);
    if (active >= 0) {
        if (active == 0)
            ActivateRoom(room_id);
        return;
    }
    Orvan::RoomInfo room;
    room.id = room_id;
    room.type = type;
    room.active = 1;
    // Only a bulletin room gets its name here, from the group whose id is in the node of the room
    // id. Without a model the name stays empty.
    if (type == Orvan::ROOM_TYPE_BULLETIN) {
        OrvanDataModel* model = Model();
        room.name = model ? model->GetUserDB().GetGroupName(JidNodeToUid(room_id)) : std::string();
    }
    db->SaveRoom(room);
}

// The room id is returned on every path, even without a database, so the caller can go on with it.
// Rooms that are missing get created, and inactive ones are woken in a way that depends on the
// message type.
std::string IMBusinessMngr::UpdateRoomData(IMDataMsg* data)
{
    // The sender's name is recorded before the database check and is left out for messages flagged
    // as echo.
    if (!data->echo)
        RecordUserName(JidToUid(SenderOf(data)), data->senderName);
    const std::string room_id = RoomIdOfMsg(data);
    MsgDB* db = Db();
    if (!db)
        return room_id;
    if (!db->IsRoomExist(room_id)) {
        Orvan::RoomInfo room;
        room.id = room_id;
        room.active = 1;
        if (data->type == "groupchat") {
            room.type = Orvan::ROOM_TYPE_GROUPCHAT;
            // Unlike the other kinds, a group chat first seen through a message is stored
            // inactive. HandleRoomDetail copies the stored flag back when it saves the room, so
            // the detail reply alone does not make it active.
            room.active = 0;
            db->SaveRoom(room);
            RequestRoomDetail(room_id);
        } else if (data->type == "chat") {
            room.type = Str2RoomType("chat", room_id);
            db->SaveRoom(room);
        } else if (data->type == "bulletin") {
            room.type = Orvan::ROOM_TYPE_BULLETIN;
            room.name = data->groupName;
            db->SaveRoom(room);
        } else if (data->type == "masschat") {
            room.type = Orvan::ROOM_TYPE_MASSCHAT;
            db->SaveRoom(room);
            // The members of a mass chat come with the message itself, so no request to the
            // service follows.
            db->ResetRoomUsers(room_id, data->massUids);
        }
        return room_id;
    }
    if (db->IsRoomActive(room_id))
        return room_id;
    if (data->type == "groupchat") {
        // The own uid is put back when it is missing, which undoes what RemoveMyselfFromRoom did
        // to the member list.
        if (!db->IsUserInRoom(room_id, MyUid()))
            db->AddRoomUser(room_id, MyUid());
        // A count other than 0 means a round of detail requests is still open. The check keeps a
        // burst of messages from starting a request for each one.
        if (DetailTries(room_id) == 0)
            RequestRoomDetail(room_id);
    } else {
        ActivateRoom(room_id);
    }
    return room_id;
}

std::string IMBusinessMngr::UpdateP2PRoomData(IMP2PFTAskData* data)
{
    const std::string room_id = SingleChatRoomOf(data->from);
    MsgDB* db = Db();
    if (!db)
        return room_id;
    if (!db->IsRoomExist(room_id)) {
        Orvan::RoomInfo room;
        room.id = room_id;
        room.type = Orvan::ROOM_TYPE_CHAT;
        room.active = 1;
        db->SaveRoom(room);
    } else {
        // A room that was already stored goes through ActivateRoom and so raises an event if it
        // was inactive. A new one is saved active without an event.
        ActivateRoom(room_id);
    }
    return room_id;
}

void IMBusinessMngr::RequestRoomDetail(const std::string& room_id)
{
    // Counted per request, so that the retries of time-outs stop.
    SetDetailTries(room_id, DetailTries(room_id) + 1);
    auto* data = new IMRoomDetailData();
    data->roomId = room_id;
    SendIM(data, kWaitMs);
}

void IMBusinessMngr::RequestRoomMembers(const std::string& room_id)
{
    auto* data = new IMRoomMemberListData();
    data->roomId = room_id;
    SendIM(data, kWaitMs);
}

// True means that the sub type has a handler, not that the handler changed anything. Sub type 4
// and unknown values give false. The handlers that use the record cast it again to the type they
// need.
bool IMBusinessMngr::HandleRoomData(IMDataRoom* data)
{
    if (!data) {
        LogWriter::WriteError("HandleRoomData, data is null.(dynamic_cast failed)");
        return false;
    }
    switch (data->subType) {
    case 0:
        HandleRoomList(data);
        return true;
    case 1:
        HandleRoomDetail(data);
        return true;
    case 2:
        HandleRoomUpdate(data);
        return true;
    case 3:
        HandleRoomAdd(data);
        return true;
    case 5:
        HandleRoomMemberList(data);
        return true;
    case 6:
        HandleRoomMemberUpdate(data);
        return true;
    case 7:
        HandleRoomMemberAdd(data);
        return true;
    case 8:
        HandleRoomMemberRemove(data);
        return true;
    case 9:
        HandleRoomAlertDetail(data);
        return true;
    default:
        return false;
    }
}

void IMBusinessMngr::HandleRoomList(IMDataRoom*) {}

void IMBusinessMngr::HandleRoomAlertUpdate(IMDataRoom*) {}

void IMBusinessMngr::HandleRoomMemberUpdate(IMDataRoom* data)
{
    if (auto* update = dynamic_cast<IMRoomUpdateData*>(data))
        RecordUserName(JidToUid(update->sender), update->senderName);
}

// The room itself stays stored; only the membership and the active flag go. Both are written
// before the event is raised, so a listener that reads the database finds the new state.
void IMBusinessMngr::RemoveMyselfFromRoom(const std::string& room_id)
{
    MsgDB* db = Db();
    if (!db)
        return;
    db->RemoveRoomUser(room_id, MyUid());
    db->SetRoomActive(room_id, 0);
    auto* event = new RoomMemberChangedEvent(Orvan::DATA_REMOVED);
    event->room_id = room_id;
    event->uids.push_back(MyUid());
    Raise(event);
}

void IMBusinessMngr::HandleRoomDetail(IMDataRoom* data)
{
    auto* detail = dynamic_cast<IMRoomDetailData*>(data);
    MsgDB* db = Db();
    if (!detail || !db)
        return;
    const std::string& room_id = detail->roomId;
    const Orvan::ERROR_CODE error = ImErr2OrvanErr(detail->errorCode);
    if (error == Orvan::IM_SERVER_TIMEOUT) {
        if (DetailTries(room_id) > kMaxDetailTries)
            SetDetailTries(room_id, 0);
        else
            RequestRoomDetail(room_id);
        return;
    }
    // An answer other than a time-out ends the round, so that a later message may start a fresh
    // one.
    SetDetailTries(room_id, 0);
    if (error == Orvan::OK && !detail->room.id.empty()) {
        Orvan::RoomInfo room;
        room.id = detail->room.id;
        room.name = detail->room.name;
        room.type = Orvan::ROOM_TYPE_GROUPCHAT;
        // The reply does not say whether the room is active here, so the stored flag is read first
        // and saved again with the new data.
        room.active = db->IsRoomActive(room.id);
        room.subject = detail->room.subject;
        room.description = detail->room.description;
        room.mode = detail->room.mode;
        room.level = detail->room.level;
        room.create_time = OHelper::GetServerTime();
        db->SaveRoom(room);
        RequestRoomMembers(room.id);
    } else if (error == Orvan::OK) {
        // Success with an empty room id in the reply is taken as "no such room". The id of the
        // request is used from here on, since the reply has none.
        db->SetRoomActive(room_id, 0);
        auto* event = new RoomActiveEvent();
        event->room_id = room_id;
        event->active = 0;
        Raise(event);
    } else if (error == Orvan::IM_FORBIDDEN) {
        RemoveMyselfFromRoom(room_id);
    } else if (error == Orvan::IM_SERVER_ERROR) {
        LogWriter::WriteError("Update Room Detail failed, room id: " + room_id +
                              ", error: " + std::to_string(detail->errorCode) + ", " + detail->errorText);
    }
}

void IMBusinessMngr::HandleRoomUpdate(IMDataRoom* data)
{
    auto* update = dynamic_cast<IMRoomUpdateData*>(data);
    MsgDB* db = Db();
    if (!update || update->errorCode != 0 || !db)
        return;
    const std::string room_id = update->from.empty() ? update->roomId : update->from;
    // Only records named "message" must come from a room address; records with other names skip
    // this check.
    if (update->name == "message" && !ConferenceAddress::IsRoom(room_id)) {
        LogWriter::WriteWarning("Room update ignored, not from a room: " + room_id);
        return;
    }
    const uint32_t operator_uid = JidToUid(update->sender);
    RecordUserName(operator_uid, update->senderName);
    // When SetRoomName returns false no event is raised, but the operator's name has been recorded
    // by then.
    if (!db->SetRoomName(room_id, update->room.name))
        return;
    auto* event = new RoomNameChangedEvent();
    event->room_id = room_id;
    event->name = update->room.name;
    event->operator_uid = operator_uid;
    Raise(event);
}
