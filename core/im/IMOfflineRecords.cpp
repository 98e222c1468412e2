/*
 * Builds and reads the stanzas that list, fetch, synchronise and confirm messages held in the
 * offline store. A record's BuildStanza turns its fields into an action addressed to
 * IMDomain::Store(); where ParseStanza is overridden, it copies a received action back into
 * fields. The list and detail answers share the same two helpers, so both yield an offline_t of
 * one shape. For an incoming message, CreateOfflineUpdateFromMessage picks the record by action
 * name, and ParseStanza must then be run on it to fill it.
 */
#include "core/im/IMOfflineRecords.h"

#include "core/im/CppStanza.h"
#include "core/im/IMDomain.h"
#include "core/im/RecordText_p.h"
#include "core/im/StanzaText.h"

namespace {

// Counts and texts of an entry, read from the children of node.
void readEntryHeader(const CppStanza& node, IMData::offline_t& entry)
{
    entry.type = node.GetChildText("type");
    entry.conversation = node.GetChildText("conversation");
    entry.count = Str2Int(node.GetChildText("count"));
    entry.unread = Str2Int(node.GetChildText("unread"));
}

// Appends without clearing, so a second parse into the same entry adds to the messages already
// there.
void copyMessages(const CppStanza& node, IMData::offline_t& entry)
{
    // The callback sees each message as a const reference into the parsed tree, so the entry
    // stores a copy of its own.
    ForEachAtPath(node, "list/message",
                  [&entry](const CppStanza& message) { entry.messages.push_back(message.Copy()); });
}

} // namespace

// The sub type tells the records of this category apart: list 0, detail 1, update 2, confirm 3.
IMDataOffline::IMDataOffline(int32_t subType) : IMData(IMDATA_OFFLINE, subType) {}

IMDataOffline::~IMDataOffline() = default;

IMOfflineListData::IMOfflineListData() : IMDataOffline(0) {}

std::unique_ptr<CppStanza> IMOfflineListData::BuildStanza()
{
    return BuildAction(IMDomain::Store(), "get", "offline", "list");
}

bool IMOfflineListData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerAction(*this, stanza, [this](const CppStanza& action) {
        messageCount = Str2Int(action.GetChildText("messagecount"));
        userCount = Str2Int(action.GetChildText("usercount"));
        // The path in copyMessages starts at the object, not at the action, so messages stay with
        // their conversation: two objects holding 3 and 1 messages give two entries with 3 and 1.
        ForEachAtPath(action, "list/object", [this](const CppStanza& object) {
            offline_t entry;
            readEntryHeader(object, entry);
            copyMessages(object, entry);
            conversations.push_back(std::move(entry));
        });
    });
}

IMOfflineDetailData::IMOfflineDetailData() : IMDataOffline(1) {}

std::unique_ptr<CppStanza> IMOfflineDetailData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildAction(IMDomain::Store(), "get", "offline", "detail", &action);
    // The action is filled only if BuildAction made one; otherwise the stanza goes back as it is,
    // which may be null.
    if (action) {
        action->AddTextChild("type", requestType);
        action->AddTextChild("conversation", requestConversation);
    }
    return stanza;
}

bool IMOfflineDetailData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerAction(*this, stanza, [this](const CppStanza& action) {
        readEntryHeader(action, answer);
        copyMessages(action, answer);
        // Keeps the id of the last message in the batch. An empty batch, or a last message without
        // an id, leaves lastMessageId unchanged; the null test matters because a std::string must
        // not be assigned from a null pointer.
        if (!answer.messages.empty()) {
            if (const char* last = answer.messages.back()->GetId())
                lastMessageId = last;
        }
    });
}

IMOfflineUpdateData::IMOfflineUpdateData() : IMDataOffline(2)
{
    name = "message";
}

std::unique_ptr<CppStanza> IMOfflineUpdateData::BuildStanza()
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildAction(IMDomain::Store(), "sync", "offline", "update", &action);
    if (action) {
        action->AddTextChild("type", conversationType);
        action->AddTextChild("conversation", conversation);
        action->AddTextChild("messageid", messageId);
        action->AddTextChild("timestamp", UInt64ToString(timestamp));
        // The key is spelled "sublable" here and in ParseStanza; both sides have to keep the same
        // spelling.
        action->AddTextChild("sublable", Int2Str(subLabel));
        action->AddTextChild("replyid", Int64ToString(replyId));
        action->AddTextChild("workid", Int64ToString(workId));
    }
    return stanza;
}

bool IMOfflineUpdateData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    auto action = PayloadChild(stanza, "action");
    // A stanza without a usable action still counts as parsed, and the fields keep their values.
    if (!action)
        return true;
    conversationType = action->GetChildText("type");
    conversation = action->GetChildText("conversation");
    messageId = action->GetChildText("messageid");
    timestamp = StringToUInt64(action->GetChildText("timestamp"));
    subLabel = Str2Int(action->GetChildText("sublable"));
    replyId = StringToInt64(action->GetChildText("replyid"));
    workId = StringToInt64(action->GetChildText("workid"));
    return true;
}

IMOfflineConfirmData::IMOfflineConfirmData() : IMDataOffline(3)
{
    name = "iq";
    type = "offack";
}

std::unique_ptr<CppStanza> IMOfflineConfirmData::BuildStanza()
{
    auto stanza = BuildMessageHeader(IMDomain::Store(), type);
    // AddAction needs a stanza to work on, so a failed header ends here.
    if (!stanza)
        return nullptr;
    auto action = AddAction(*stanza, "count", "update");
    auto list = action ? action->AddChild("list") : nullptr;
    auto object = list ? list->AddChild("object") : nullptr;
    if (!object)
        return stanza;
    object->AddTextChild("type", conversationType);
    // For the type "others" the type alone is sent; any other type also names its conversation,
    // the time range and the count.
    if (conversationType != "others") {
        object->AddTextChild("conversation", conversation);
        object->AddTextChild("starttime", UInt64ToString(startTime));
        object->AddTextChild("endtime", UInt64ToString(endTime));
        object->AddTextChild("echocount", Int2Str(echoCount));
    }
    return stanza;
}

// The caller owns the returned record, which holds only defaults until it is parsed.
IMData* CreateOfflineUpdateFromMessage(CppStanza* stanza)
{
    std::string cls;
    std::string method;
    if (readActionName(stanza, cls, method) && cls == "offline" && method == "update")
        return new IMOfflineUpdateData;
    return nullptr;
}
