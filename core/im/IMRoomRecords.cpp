/*
 * Builds and reads the stanzas for chat rooms, their members and their alert settings. Requests
 * about an existing room go through BuildRoomRequest to the room itself, while listing and
 * creating rooms address the conference service and alert settings the profile service. Answers to
 * queries are read by the parseAnswer helpers; changes announced by a room go through ParsePush,
 * which takes the room id from the sender. CreateRoomDataFromMessage maps a pushed action to an
 * empty record, whose ParseStanza must run next.
 */
#include "core/im/IMRoomRecords.h"

#include "core/base/LogWriter.h"
#include "core/im/CppStanza.h"
#include "core/im/IMDomain.h"
#include "core/im/RecordText_p.h"
#include "core/im/StanzaText.h"

#include <json/json.h>

namespace {

// Member JIDs shorter than this are logged as invalid by the member list parse.
const size_t kMinMemberJid = 18;

// Turns a bare id into a room JID: "42" becomes "42@" plus the conference domain. An empty id
// stays empty, since a lone "@domain" would look like a room.
std::string roomIdOf(const std::string& id)
{
    return id.empty() ? id : id + "@" + IMDomain::Conference();
}

// The texts of a room; the id by the room id rule.
void readRoom(const CppStanza& node, IMData::room_t& room, bool withCreateTime)
{
    room.id = roomIdOf(node.GetChildText("id"));
    room.name = node.GetChildText("name");
    room.subject = node.GetChildText("subject");
    room.description = node.GetChildText("description");
    room.mode = node.GetChildText("mode");
    room.level = node.GetChildText("level");
    // Without the flag createTime is left alone; the answer to a room creation is read that way.
    if (withCreateTime)
        room.createTime = node.GetChildText("createTime");
}

Json::Value idArray(const std::vector<uint32_t>& ids)
{
    // Starting from an array value makes the result a JSON array even for no ids, where a default
    // value would print as null.
    Json::Value list(Json::arrayValue);
    for (uint32_t id : ids)
        list.append(Json::Value(id));
    return list;
}

// Describes the members of a new room by organisation, group and lists of ids. Zero ids and empty
// lists are left out: orgId 7 with include 3 and 4 gives an object with "orgID" 7 and "include"
// [3, 4], and no "groupID" or "exclude".
std::string userStructureJson(const IMRoomAddData& data)
{
    // The first key assigned turns the null value into an object; if nothing is set, the text is
    // "null".
    Json::Value root(Json::nullValue);
    if (data.orgId != 0)
        root["orgID"] = Json::Value(data.orgId);
    if (data.groupId != 0)
        root["groupID"] = Json::Value(data.groupId);
    if (!data.include.empty())
        root["include"] = idArray(data.include);
    if (!data.exclude.empty())
        root["exclude"] = idArray(data.exclude);
    return root.toStyledString();
}

} // namespace

IMDataRoom::IMDataRoom(int32_t subType) : IMData(IMDATA_ROOM, subType)
{
    name = "iq";
}

IMDataRoom::~IMDataRoom() = default;

std::unique_ptr<CppStanza> IMDataRoom::BuildRoomRequest(const char* stanzaType, const char* cls,
                                                        const char* method, std::unique_ptr<CppStanza>* action)
{
    // Overwrites the record's "to", so roomId has to be set before building and a "to" set by the
    // caller is lost.
    to = roomId;
    return BuildAction(to, stanzaType, cls, method, action);
}

bool IMDataRoom::ParsePush(CppStanza* stanza, const std::function<void(const CppStanza& action)>& read)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    // The answer to one's own request takes the same path but is no message. Stopping here keeps
    // it from overwriting the fields that the request was built from.
    if (!IsMessagePayload(stanza))
        return true;
    roomId = from;
    auto action = stanza->GetChild("action");
    // An empty std::function throws when called, and IMRoomRemoveData passes none.
    if (action && read)
        read(*action);
    return true;
}

IMRoomListData::IMRoomListData() : IMDataRoom(0) {}

std::unique_ptr<CppStanza> IMRoomListData::BuildStanza()
{
    return BuildAction(IMDomain::Conference(), "get", "room", "list");
}

bool IMRoomListData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerList(*this, stanza, [this](const CppStanza& object) {
        room_t room;
        readRoom(object, room, true);
        // Rooms are appended, so use a fresh record for each answer.
        rooms.push_back(room);
    });
}

IMRoomDetailData::IMRoomDetailData() : IMDataRoom(1) {}

std::unique_ptr<CppStanza> IMRoomDetailData::BuildStanza()
{
    return BuildRoomRequest("get", "room", "detail");
}

bool IMRoomDetailData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerAction(*this, stanza,
                             [this](const CppStanza& action) { readRoom(action, room, true); });
}

IMRoomUpdateData::IMRoomUpdateData() : IMDataRoom(2) {}

std::unique_ptr<CppStanza> IMRoomUpdateData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildRoomRequest("set", "room", "update", &action);
    if (action) {
        // Of the room's texts only the name is sent, so an update request can rename a room but
        // not change its subject or description.
        action->AddTextChild("name", room.name);
        action->AddTextChild("sendername", senderName);
    }
    return stanza;
}

bool IMRoomUpdateData::ParseStanza(CppStanza* stanza)
{
    return ParsePush(stanza, [this](const CppStanza& action) {
        readRoom(action, room, true);
        // Has to follow readRoom, which sets the id from the action's "id" child; the sender's JID
        // replaces it, so room.id and roomId agree.
        room.id = from;
        senderName = action.GetChildText("sendername");
        sender = action.GetChildText("sender");
    });
}

IMRoomAddData::IMRoomAddData() : IMDataRoom(3) {}

std::unique_ptr<CppStanza> IMRoomAddData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    // The new room has no JID yet, so the request goes to the conference service and not through
    // BuildRoomRequest.
    auto stanza = BuildAction(IMDomain::Conference(), "set", "room", "add", &action);
    if (!action)
        return stanza;
    if (auto structure = action->AddChild("user_structure")) {
        structure->SetAttribute("type", "json");
        // The member selection travels as JSON text inside the element, marked by its type
        // attribute.
        structure->AddText(userStructureJson(*this));
    }
    action->AddTextChild("name", room.name);
    action->AddTextChild("subject", room.subject);
    action->AddTextChild("description", room.description);
    action->AddTextChild("mode", room.mode);
    action->AddTextChild("level", room.level);
    return stanza;
}

bool IMRoomAddData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    if (errorCode != 0)
        return true;
    // The answer comes from the new room, so its sender supplies the room's JID; after an error,
    // roomId is not touched.
    roomId = from;
    if (auto action = stanza->GetChildByPath("action"))
        readRoom(*action, room, false);
    return true;
}

IMRoomRemoveData::IMRoomRemoveData() : IMDataRoom(4) {}

std::unique_ptr<CppStanza> IMRoomRemoveData::BuildStanza()
{
    return BuildRoomRequest("set", "room", "remove");
}

bool IMRoomRemoveData::ParseStanza(CppStanza* stanza)
{
    // The sender's JID is all that a removal has to tell, so no action reader is passed.
    return ParsePush(stanza);
}

IMRoomMemberListData::IMRoomMemberListData() : IMDataRoom(5) {}

std::unique_ptr<CppStanza> IMRoomMemberListData::BuildStanza()
{
    return BuildRoomRequest("get", "member", "list");
}

bool IMRoomMemberListData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerList(*this, stanza, [this](const CppStanza& object) {
        member_t member;
        member.jid = object.GetChildText("jid");
        // A short JID is only logged; the member is still added to the list below.
        if (member.jid.size() < kMinMemberJid)
            LogWriter::WriteError("Invalid Jid, object stanza: \n" + object.ToText());
        member.name = object.GetChildText("name");
        member.role = object.GetChildText("role");
        members.push_back(member);
    });
}

IMRoomMemberAddData::IMRoomMemberAddData() : IMDataRoom(7) {}

void IMRoomMemberAddData::AddMember(const std::string& jid, const std::string& memberName)
{
    members.push_back(member_t{jid, memberName, "member"});
}

std::unique_ptr<CppStanza> IMRoomMemberAddData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildRoomRequest("set", "member", "add", &action);
    auto list = action ? action->AddChild("list") : nullptr;
    // Without a list there is nowhere to put members, so the stanza is returned as built so far.
    if (!list)
        return stanza;
    for (const member_t& member : members) {
        if (auto object = list->AddChild("object")) {
            object->AddTextChild("receiver", member.jid);
            object->AddTextChild("receivername", member.name);
            object->AddTextChild("role", member.role);
        }
    }
    return stanza;
}

bool IMRoomMemberAddData::ParseStanza(CppStanza* stanza)
{
    return ParsePush(stanza, [this](const CppStanza& action) {
        sender = action.GetChildText("sender");
        ForEachAtPath(action, "list/object", [this](const CppStanza& object) {
            // A push appends to the same vector that AddMember fills for a request, and here the
            // role is the one sent, not a fixed "member".
            members.push_back(member_t{object.GetChildText("receiver"), object.GetChildText("receivername"),
                                       object.GetChildText("role")});
        });
    });
}

IMRoomMemberRemoveData::IMRoomMemberRemoveData() : IMDataRoom(8) {}

std::unique_ptr<CppStanza> IMRoomMemberRemoveData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildRoomRequest("set", "member", "remove", &action);
    if (action)
        action->AddTextChild("receiver", receiver);
    return stanza;
}

bool IMRoomMemberRemoveData::ParseStanza(CppStanza* stanza)
{
    return ParsePush(stanza, [this](const CppStanza& action) {
        sender = action.GetChildText("sender");
        receiver = action.GetChildText("receiver");
        // The count comes with the push only; BuildStanza does not send it.
        count = Str2Int(action.GetChildText("count"));
    });
}

IMRoomAlertDetailData::IMRoomAlertDetailData() : IMDataRoom(9) {}

std::unique_ptr<CppStanza> IMRoomAlertDetailData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    // Alert settings belong to the user's profile, so the request needs no roomId.
    auto stanza = BuildAction(IMDomain::Profile(), "get", "alert", "detail", &action);
    if (action)
        action->AddTextChild("terminal", "4");
    return stanza;
}

bool IMRoomAlertDetailData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerList(*this, stanza, [this](const CppStanza& object) {
        std::string jid = object.GetChildText("jid");
        alerts[jid] = TextIsTrue(object.GetChildText("alert"));
        // An entry is made only if the element is present, so a JID missing from vibrations means
        // "not given" rather than "off". For alerts, a JID listed twice keeps its last value.
        if (object.GetChild("vibrate"))
            vibrations[jid] = TextIsTrue(object.GetChildText("vibrate"));
    });
}

IMRoomAlertUpdateData::IMRoomAlertUpdateData() : IMDataRoom(10) {}

std::unique_ptr<CppStanza> IMRoomAlertUpdateData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildAction(IMDomain::Profile(), "set", "alert", "update", &action);
    if (action) {
        action->AddTextChild("jid", jid);
        action->AddTextChild("terminal", "4");
        action->AddTextChild("alert", BoolToText(alert));
        // The vibrate setting is sent only with the JID that stands for all rooms; for a single
        // room the field is ignored.
        if (jid == IMDomain::AllRooms())
            action->AddTextChild("vibrate", BoolToText(vibrate));
    }
    return stanza;
}

// The class and method must both match: "member" with "add" gives an IMRoomMemberAddData, while
// "member" with "list" gives null, as lists are answers and not pushes. The caller owns the
// record.
IMData* CreateRoomDataFromMessage(CppStanza* stanza)
{
    std::string cls;
    std::string method;
    if (!readActionName(stanza, cls, method))
        return nullptr;
    if (cls == "room" && method == "update")
        return new IMRoomUpdateData;
    if (cls == "room" && method == "remove")
        return new IMRoomRemoveData;
    if (cls == "member" && method == "add")
        return new IMRoomMemberAddData;
    if (cls == "member" && method == "remove")
        return new IMRoomMemberRemoveData;
    return nullptr;
}
