/*
 * Turns user and roster records into profile service requests and reads answers and pushes back
 * into the same fields. Each BuildStanza goes through BuildProfileRequest, which makes the stanza
 * and lets a lambda fill its "action" element. Answers stop at a non-zero errorCode and still
 * return true, so callers must look at errorCode before using the data. Pushes go through
 * ParsePush; for them CreateUserDataFromMessage first picks an empty record by class, method and
 * type, and ParseStanza must then be called on it.
 */
#include "core/im/IMUserRecords.h"

#include "core/im/CppStanza.h"
#include "core/im/IMDomain.h"
#include "core/im/IMJid.h"
#include "core/im/RecordText_p.h"
#include "core/im/StanzaText.h"

namespace {

// Gives one "object" with a "jid" for each id, in the order of uids: two ids make two objects
// under one "list". An empty vector still writes the empty "list" element.
void addJidList(CppStanza& action, const std::vector<uint32_t>& uids)
{
    auto list = action.AddChild("list");
    if (!list)
        return;
    for (uint32_t uid : uids) {
        if (auto object = list->AddChild("object"))
            object->AddTextChild("jid", UidToJid(uid));
    }
}

// Appends to items without clearing, so a caller that refills a list has to empty it first. A
// child missing from an object leaves an empty string in that field.
void readBatItems(const CppStanza& root, const char* path, std::vector<IMBatUserItem>& items)
{
    ForEachAtPath(root, path, [&items](const CppStanza& object) {
        // The braces fill IMBatUserItem by position, so this order must match the order of its
        // members.
        items.push_back(IMBatUserItem{object.GetChildText("jid"), object.GetChildText("name"),
                                      object.GetChildText("avatar"), object.GetChildText("signature")});
    });
}

// The receiver's JID and the name of a roster change, then one more text child.
void addRosterChange(CppStanza& action, uint32_t receiver, const std::string& name, const char* last,
                     const std::string& lastText)
{
    action.AddTextChild("receiver", UidToJid(receiver));
    action.AddTextChild("name", name);
    action.AddTextChild(last, lastText);
}

// The user ids of a pushed roster change.
void readRosterPeers(const CppStanza& action, uint32_t& sender, uint32_t& receiver)
{
    sender = JidToUid(action.GetChildText("sender"));
    receiver = JidToUid(action.GetChildText("receiver"));
}

} // namespace

IMDataUser::IMDataUser(int32_t subType) : IMData(IMDATA_USER, subType)
{
    name = "iq";
}

IMDataUser::~IMDataUser() = default;

// fill runs before this method returns, so the callers' lambdas may capture this and locals by
// reference. When no action comes back from BuildAction, fill is skipped and the stanza is
// returned as it is.
std::unique_ptr<CppStanza> IMDataUser::BuildProfileRequest(const char* stanzaType, const char* cls,
                                                           const char* method,
                                                           const std::function<void(CppStanza& action)>& fill)
{
    std::unique_ptr<CppStanza> action;
    auto stanza = BuildAction(IMDomain::Profile(), stanzaType, cls, method, &action);
    if (action)
        fill(*action);
    return stanza;
}

// The result is false only when the base parse fails. If there is no "action" to read, the
// callback is not called, the record's fields keep their values and the result is still true.
bool IMDataUser::ParsePush(CppStanza* stanza, const std::function<void(const CppStanza& action)>& read)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    if (auto action = PayloadChild(stanza, "action"))
        read(*action);
    return true;
}

IMGetUserStatusData::IMGetUserStatusData() : IMDataUser(0) {}

std::unique_ptr<CppStanza> IMGetUserStatusData::BuildStanza()
{
    return BuildProfileRequest("get", "status", "detail",
                               [this](CppStanza& action) { action.AddTextChild("jid", UidToJid(uid)); });
}

// parseAnswerList handles the failure and error cases: the lambda runs only for an answer whose
// errorCode is 0, once for each object of the list.
bool IMGetUserStatusData::ParseStanza(CppStanza* stanza)
{
    return parseAnswerList(*this, stanza, [this](const CppStanza& object) {
        // Filled by position as well: terminal, presence, last, login. A missing "last" becomes 0
        // and a missing "login" becomes false.
        items.push_back(IMUserStatusItem{object.GetChildText("terminal"), object.GetChildText("presence"),
                                         StringToUInt64(object.GetChildText("last")),
                                         TextIsTrue(object.GetChildText("login"))});
    });
}

IMGetUserInfoData::IMGetUserInfoData() : IMDataUser(1) {}

std::unique_ptr<CppStanza> IMGetUserInfoData::BuildStanza()
{
    return BuildProfileRequest("get", "user", "detail",
                               [this](CppStanza& action) { action.AddTextChild("jid", UidToJid(uid)); });
}

bool IMGetUserInfoData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    // This test must come before the "action" lookup: an error answer without an action is a valid
    // result and returns true, with profile left unfilled.
    if (errorCode != 0)
        return true;
    auto action = stanza->GetChildByPath("action");
    if (!action)
        return false;
    profile.birthday = action->GetChildText("birthday");
    profile.email = action->GetChildText("email");
    profile.fav = action->GetChildText("fav");
    profile.remark = action->GetChildText("remark");
    // Text without a leading number gives 0, so a missing "sex" element and a sent 0 look the same
    // here.
    profile.sex = Str2Int(action->GetChildText("sex"));
    profile.telephone = action->GetChildText("telephone");
    profile.mobile = action->GetChildText("mobile");
    profile.jid = action->GetChildText("jid");
    profile.uid = JidToUid(action->GetChildText("uid"));
    profile.name = action->GetChildText("name");
    profile.signature = action->GetChildText("signature");
    profile.avatar = action->GetChildText("avatar");
    return true;
}

IMSetUserInfoData::IMSetUserInfoData() : IMDataUser(2) {}

std::unique_ptr<CppStanza> IMSetUserInfoData::BuildStanza()
{
    return BuildProfileRequest("set", "user", "update", [this](CppStanza& action) {
        action.AddTextChild("jid", UidToJid(uid));
        // The map hands out its entries in key order, whatever the order of insertion: avatar,
        // then name, then signature.
        for (const auto& value : values)
            action.AddTextChild(value.first, value.second);
    });
}

bool IMSetUserInfoData::ParseStanza(CppStanza* stanza)
{
    return ParsePush(stanza, [this](const CppStanza& action) {
        values["jid"] = action.GetChildText("jid");
        values["uid"] = action.GetChildText("uid");
        // Unlike jid and uid, these keys are stored only when the element is there. An empty
        // "signature" element stores an empty string, meaning the text is now empty, while a push
        // without that element adds no key at all.
        for (const char* key : {"name", "signature", "avatar"}) {
            if (action.GetChild(key))
                values[key] = action.GetChildText(key);
        }
    });
}

IMGetUserInfoBatData::IMGetUserInfoBatData() : IMDataUser(3) {}

std::unique_ptr<CppStanza> IMGetUserInfoBatData::BuildStanza()
{
    return BuildProfileRequest("get", "user", "list",
                               [this](CppStanza& action) { addJidList(action, uids); });
}

bool IMGetUserInfoBatData::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza))
        return false;
    if (errorCode == 0)
        readBatItems(*stanza, "action/list/object", items);
    return true;
}

IMRosterListData::IMRosterListData() : IMDataUser(4) {}

std::unique_ptr<CppStanza> IMRosterListData::BuildStanza()
{
    return BuildProfileRequest("get", "roster", "list", [this](CppStanza& action) {
        action.AddTextChild("version", Int2Str(version));
    });
}

bool IMRosterListData::ParseStanza(CppStanza* stanza)
{
    // Cleared before the base parse, so that a failed or refused answer leaves no entries of an
    // earlier one behind.
    items.clear();
    if (!IMData::ParseStanza(stanza))
        return false;
    if (errorCode != 0)
        return true;
    // An answer without a version element keeps the number that was sent. A new number replaces
    // it, and the next BuildStanza of this record sends that one.
    if (auto node = stanza->GetChildByPath("action/version"))
        version = Str2Int(node->GetText());
    readBatItems(*stanza, "action/list/object", items);
    return true;
}

IMRosterAddData::IMRosterAddData() : IMDataUser(5) {}

std::unique_ptr<CppStanza> IMRosterAddData::BuildStanza()
{
    // IMRosterAddAnswerData sends the same class and method; the two requests differ in their last
    // child, "reason" here and "answer" there.
    return BuildProfileRequest("set", "roster", "add", [this](CppStanza& action) {
        addRosterChange(action, receiver, userName, "reason", reason);
    });
}

bool IMRosterAddData::ParseStanza(CppStanza* stanza)
{
    return ParsePush(stanza, [this](const CppStanza& action) {
        sender = JidToUid(action.GetChildText("sender"));
        userName = action.GetChildText("name");
        reason = action.GetChildText("reason");
    });
}

IMRosterAddAnswerData::IMRosterAddAnswerData() : IMDataUser(6) {}

std::unique_ptr<CppStanza> IMRosterAddAnswerData::BuildStanza()
{
    return BuildProfileRequest("set", "roster", "add", [this](CppStanza& action) {
        addRosterChange(action, receiver, userName, "answer", BoolToText(answer));
    });
}

bool IMRosterAddAnswerData::ParseStanza(CppStanza* stanza)
{
    return ParsePush(stanza, [this](const CppStanza& action) {
        readRosterPeers(action, sender, receiver);
        userName = action.GetChildText("name");
        // Only the exact text "true", as BoolToText writes it, counts as consent; a missing or
        // different text reads as a refusal.
        answer = TextIsTrue(action.GetChildText("answer"));
        sync = TextIsTrue(action.GetChildText("sync"));
    });
}

IMRosterRemoveData::IMRosterRemoveData() : IMDataUser(7) {}

std::unique_ptr<CppStanza> IMRosterRemoveData::BuildStanza()
{
    return BuildProfileRequest("set", "roster", "remove", [this](CppStanza& action) {
        addRosterChange(action, receiver, userName, "reason", reason);
    });
}

bool IMRosterRemoveData::ParseStanza(CppStanza* stanza)
{
    // The same fields serve both directions: BuildStanza writes receiver, userName and reason, and
    // a push overwrites them, together with sender and sync.
    return ParsePush(stanza, [this](const CppStanza& action) {
        readRosterPeers(action, sender, receiver);
        userName = action.GetChildText("name");
        reason = action.GetChildText("reason");
        sync = TextIsTrue(action.GetChildText("sync"));
    });
}

IMRosterPendingRemoveData::IMRosterPendingRemoveData() : IMDataUser(8) {}

std::unique_ptr<CppStanza> IMRosterPendingRemoveData::BuildStanza()
{
    return BuildProfileRequest("set", "pending.roster", "remove",
                               [this](CppStanza& action) { addJidList(action, uids); });
}

bool IMRosterPendingRemoveData::ParseStanza(CppStanza* stanza)
{
    return ParsePush(stanza, [this](const CppStanza& action) {
        // The path starts below "action", since ParsePush passes that element; readBatItems is
        // given the whole stanza and therefore needs "action/" in front.
        ForEachAtPath(action, "list/object", [this](const CppStanza& object) {
            uids.push_back(JidToUid(object.GetChildText("jid")));
        });
        sync = TextIsTrue(action.GetChildText("sync"));
    });
}

// The returned record is newly allocated and belongs to the caller. It holds nothing of the stanza
// yet apart from its kind. Null means that the action is missing, unnamed or not one of these
// pushes.
IMData* CreateUserDataFromMessage(CppStanza* stanza)
{
    std::string c;
    std::string m;
    // Also covers a null stanza, so it has to stay ahead of the attribute read below.
    if (!readActionName(stanza, c, m))
        return nullptr;
    std::string type = stanza->AttributeText("type");
    if (c == "user" && m == "update")
        return new IMSetUserInfoData;
    // Both sides of an add share class and method, so the stanza type decides: "request" is
    // someone asking, "notice" is the answer to such a request. With another type, such as "set",
    // there is no record.
    if (c == "roster" && m == "add") {
        if (type == "request")
            return new IMRosterAddData;
        if (type == "notice")
            return new IMRosterAddAnswerData;
        return nullptr;
    }
    // From here on the type plays no part; class and method are enough.
    if (c == "roster" && m == "remove")
        return new IMRosterRemoveData;
    if (c == "pending.roster" && m == "remove")
        return new IMRosterPendingRemoveData;
    return nullptr;
}
