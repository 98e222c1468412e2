/*
 * Builds and reads small status stanzas: read reports for peers and rooms, message callbacks and
 * service notices. The two room read records share parseReadList, which collects a message id per
 * conversation. The peer records read their action only if PayloadChild finds one, and otherwise
 * keep their fields. Notices are receive-only in this code, and their sub type follows from the
 * sending domain.
 */
#include "core/im/IMStateRecords.h"

#include "core/im/CppStanza.h"
#include "core/im/IMDomain.h"
#include "core/im/StanzaText.h"

namespace {

// Reads action/list/object entries into the map; false for an "ack".
bool parseReadList(IMData& record, CppStanza* stanza, bool messageOnly, std::string& room,
                   std::map<std::string, std::string>& readMap)
{
    // The qualified call runs the base parse itself; a plain virtual call would land in the
    // override that called this helper and recurse without end.
    if (!record.IMData::ParseStanza(stanza) || record.type == "ack")
        return false;
    // Parsed, but with no list to take: room and readMap stay as they are.
    if (record.errorCode != 0 || (messageOnly && !stanza->IsMessage()))
        return true;
    room = record.from;
    ForEachAtPath(*stanza, "action/list/object", [&readMap](const CppStanza& object) {
        // A conversation listed twice keeps its last message id, and entries already in the map
        // survive unless overwritten.
        readMap[object.GetChildText("conversation")] = object.GetChildText("msgid");
    });
    return true;
}

} // namespace

IMPeerReadData::IMPeerReadData() : IMData(IMDATA_MSG, 0)
{
    name = "message";
}

std::unique_ptr<CppStanza> IMPeerReadData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildAction(to, "activity", "read", "add", &action);
    // The id of the message that was read is the action's whole content.
    if (action)
        action->AddTextChild("messageid", messageId);
    return stanza;
}

bool IMPeerReadData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    if (auto action = PayloadChild(stanza, "action"))
        messageId = action->GetChildText("messageid");
    return true;
}

IMRoomReadGrpMsgData::IMRoomReadGrpMsgData() : IMData(IMDATA_GRP_READ_REPORT, 0)
{
    name = "message";
    type = "activity";
}

std::unique_ptr<CppStanza> IMRoomReadGrpMsgData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    // The room field is the destination, so setting "to" has no effect on this request; the type
    // comes from the constructor.
    auto stanza = BuildAction(room, type, "read", "add", &action);
    if (!stanza)
        return nullptr;
    stanza->SetAttribute("ask", "false");
    auto list = action ? action->AddChild("list") : nullptr;
    // An empty readMap still sends an empty list; only a list that could not be added ends here.
    if (!list)
        return stanza;
    for (const auto& entry : readMap) {
        if (auto object = list->AddChild("object")) {
            object->AddTextChild("conversation", entry.first);
            object->AddTextChild("msgid", entry.second);
        }
    }
    return stanza;
}

bool IMRoomReadGrpMsgData::ParseStanza(CppStanza* stanza)
{
    // Only messages carry a report for this record, so any other stanza is accepted without
    // reading a list.
    return parseReadList(*this, stanza, true, room, readMap);
}

IMGrpReadList::IMGrpReadList() : IMData(IMDATA_GRP_READ_LIST, 0)
{
    name = "iq";
}

std::unique_ptr<CppStanza> IMGrpReadList::BuildStanza()
{
    return BuildAction(room, "get", "read", "list");
}

bool IMGrpReadList::ParseStanza(CppStanza* stanza)
{
    // The list arrives as the answer to an iq request, so the message test is switched off.
    return parseReadList(*this, stanza, false, room, readMap);
}

// Shares its category with IMPeerReadData; the sub type -1 keeps the two apart.
IMPeerCallbackData::IMPeerCallbackData() : IMData(IMDATA_MSG, -1)
{
    name = "message";
}

std::unique_ptr<CppStanza> IMPeerCallbackData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildAction(to, "require", "callback", "add", &action);
    if (action) {
        // The room kind is sent under the key "type" inside the action, apart from the stanza's
        // own type.
        action->AddTextChild("type", roomKind);
        action->AddTextChild("messageid", messageId);
        action->AddTextChild("timestamp", UInt64ToString(timestamp));
        action->AddTextChild("sender", sender);
        action->AddTextChild("sendername", senderName);
    }
    return stanza;
}

bool IMPeerCallbackData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    if (auto action = PayloadChild(stanza, "action")) {
        roomKind = action->GetChildText("type");
        messageId = action->GetChildText("messageid");
        timestamp = StringToUInt64(action->GetChildText("timestamp"));
        sender = action->GetChildText("sender");
        senderName = action->GetChildText("sendername");
    }
    return true;
}

IMDataNotify::IMDataNotify() : IMData(IMDATA_NOTIFY, 0) {}

bool IMDataNotify::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    // An error leaves body, domain and sub type untouched.
    if (errorCode != 0)
        return true;
    body = stanza->GetChildText("body");
    if (auto application = stanza->GetChild("application")) {
        noticeType = application->GetChildText("type");
        domain = application->GetChildText("domain");
        version = application->GetChildText("version");
    }
    // Two domains map to sub types 0 and 1. For any other domain the sub type stays as it was,
    // which is 0 in a new record.
    if (domain == IMDomain::Cms())
        subType = 0;
    else if (domain == IMDomain::Litework())
        subType = 1;
    return true;
}

// The stanza is not looked at, so choosing when a notice record fits is up to the caller, who also
// owns the result and has to parse it.
IMData* CreateNotifyData(CppStanza*)
{
    return new IMDataNotify;
}
