/*
 * Handles what chat, groupchat, bulletin and masschat messages share on the wire, and picks the
 * content record for a mime. Content records build by taking the common stanza from BuildStanza or
 * BuildWithFile and adding their own parts; when parsing, the common part goes first and the
 * content is read after it. The message type decides which extra children are written and read.
 * The JSON helpers carry users as two parallel lists, one of ids and one of names.
 */
#include "core/im/IMDataMsg.h"

#include "core/base/JsonText.h"
#include "core/cms/CoreGlobals.h"
#include "core/im/CppStanza.h"
#include "core/im/IMDomain.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/StanzaText.h"

#include <json/json.h>

#include <memory>

namespace {

// The list starts as null and append turns it into an array on the first item, so empty uids give
// null. The ids set the length: uids {7, 8} with names {"A"} give "7" with "A" and "8" with an
// empty name.
Json::Value userList(const std::vector<uint32_t>& uids, const std::vector<std::string>& names)
{
    Json::Value list(Json::nullValue);
    for (size_t i = 0; i < uids.size(); ++i) {
        Json::Value item(Json::objectValue);
        item["uid"] = IntToString(uids[i]);
        item["name"] = i < names.size() ? names[i] : std::string();
        list.append(item);
    }
    return list;
}

void addMetadata(CppStanza& stanza)
{
    auto meta = stanza.AddChild("metadata");
    if (!meta)
        return;
    meta->SetAttribute("deviceid", GetDeviceId());
    meta->SetAttribute("os", GetOSIdentifier());
    meta->SetAttribute("hardware", "PC");
    meta->SetAttribute("appversion", GetAppVersionString());
}

} // namespace

IMDataMsg::IMDataMsg(int32_t subType) : IMData(IMDATA_MSG, subType)
{
    name = "message";
}

std::unique_ptr<CppStanza> IMDataMsg::BuildStanza()
{
    auto stanza = BuildHeader(to, type);
    if (!stanza)
        return nullptr;
    stanza->SetAttribute("ask", "true");
    if (!mime.empty())
        stanza->SetAttribute("mime", mime);
    if (type == "chat") {
        if (to == IMDomain::CustomerService())
            addMetadata(*stanza);
    } else if (type == "groupchat") {
        if (!atUids.empty())
            stanza->AddTextChild("atail", BuildAtListJson(atUids, atNames));
    } else if (type == "bulletin") {
        stanza->AddTextChild("groupid", IntToString(groupId));
        stanza->AddTextChild("groupname", groupName);
    } else if (type == "masschat") {
        stanza->AddTextChild("include", BuildIncludeJson(massUids, massNames));
    }
    stanza->AddTextChild("sendername", senderName);
    return stanza;
}

bool IMDataMsg::ParseStanza(CppStanza* stanza)
{
    if (!IMData::ParseStanza(stanza) || type == "ack")
        return false;
    echo = TextIsTrue(stanza->GetAttribute("echo"));
    // Without the attribute, the mime set by the record's constructor stays.
    if (const char* value = stanza->GetAttribute("mime"))
        mime = value;
    if (type == "chat") {
        // In a chat the stanza's own address is the author, while group and bulletin messages name
        // the author in a child element.
        sender = from;
    } else if (type == "groupchat") {
        sender = stanza->GetChildText("sender");
        ParseAtListJson(stanza->GetChildText("atail"), atUids, atNames);
    } else if (type == "bulletin") {
        sender = stanza->GetChildText("sender");
        groupId = Str2UInt(stanza->GetChildText("groupid"));
        groupName = stanza->GetChildText("groupname");
    } else if (type == "masschat") {
        ParseIncludeJson(stanza->GetChildText("include"), massUids, massNames);
    }
    senderName = stanza->GetChildText("sendername");
    if (stanza->GetChild("timestamp"))
        timestamp = StringToUInt64(stanza->GetChildText("timestamp"));
    return true;
}

std::unique_ptr<CppStanza> IMDataMsg::BuildWithFile(const char* fileKind, std::unique_ptr<CppStanza>& file)
{
    // The qualified name matters: a virtual call would land in the derived BuildStanza, which
    // calls this method again, and the recursion would not end.
    auto stanza = IMDataMsg::BuildStanza();
    if (stanza)
        file = stanza->AddChild("file");
    if (file)
        file->SetAttribute("mime-type", fileKind);
    return stanza;
}

bool IMDataMsg::ParseWithFile(CppStanza* stanza, std::unique_ptr<CppStanza>& file)
{
    if (!IMDataMsg::ParseStanza(stanza))
        return false;
    // True with no file is a normal result, so callers test file before reading from it.
    file = PayloadChild(stanza, "file");
    return true;
}

std::string FileMimeType(const CppStanza* stanza)
{
    auto file = stanza ? stanza->GetChild("file") : nullptr;
    return file ? file->AttributeText("mime-type") : std::string();
}

IMData* CreateMsgDataByMime(CppStanza* stanza)
{
    if (!stanza || !stanza->GetType())
        return nullptr;
    const char* value = stanza->GetAttribute("mime");
    // A message without a mime counts as plain text, whereas an unknown mime ends in null.
    if (!value)
        return new IMTextMsgData;
    std::string mime = value;
    if (mime == "text/plain")
        return new IMTextMsgData;
    if (mime == "emotion/*")
        return new IMEmotionMsgData;
    if (mime == "text/vcard") {
        // Both card kinds share one mime; the kind on the file element tells them apart.
        std::string kind = FileMimeType(stanza);
        if (kind == "vcard/common")
            return new IMUserCardData;
        if (kind == "vcard/org")
            return new IMOrgCardData;
        return nullptr;
    }
    if (mime == "common/file")
        return new IMFileData;
    if (mime == "image/*")
        return new IMImageData;
    if (mime == "audio/*")
        return new IMAudioData;
    if (mime == "text/html")
        return new IMHtmlMsgData;
    if (mime == "common/reminder")
        return new IMReminderMsgData;
    return nullptr;
}

std::string BuildAtListJson(const std::vector<uint32_t>& uids, const std::vector<std::string>& names)
{
    return userList(uids, names).toStyledString();
}

// Items are appended without clearing, so the lists should come in empty. A malformed item is
// skipped whole, which keeps ids and names aligned.
void ParseAtListJson(const std::string& json, std::vector<uint32_t>& uids, std::vector<std::string>& names)
{
    Json::Value root;
    if (!JsonText::Parse(json, root) || !root.isArray())
        return;
    for (const Json::Value& item : root) {
        if (!item.isObject() || !item["uid"].isString() || !item["name"].isString())
            continue;
        uids.push_back(Str2UInt(item["uid"].asString()));
        names.push_back(item["name"].asString());
    }
}

std::string BuildIncludeJson(const std::vector<uint32_t>& uids, const std::vector<std::string>& names)
{
    Json::Value root(Json::objectValue);
    root["includembr"] = userList(uids, names);
    return root.toStyledString();
}

void ParseIncludeJson(const std::string& json, std::vector<uint32_t>& uids, std::vector<std::string>& names)
{
    Json::Value root;
    // The object test has to come before the lookup, because JsonCpp allows a lookup by key only
    // on an object or null value.
    if (!JsonText::Parse(json, root) || !root.isObject() || !root["includembr"].isArray())
        return;
    for (const Json::Value& item : root["includembr"]) {
        if (!item.isObject() || !item["name"].isString())
            continue;
        // The id is pushed first, but an item with neither form is skipped before its name is
        // added, so both lists grow together. 7 and "7" both give 7; a negative number is skipped.
        const Json::Value& uid = item["uid"];
        if (uid.isUInt())
            uids.push_back(uid.asUInt());
        else if (uid.isString())
            uids.push_back(Str2UInt(uid.asString()));
        else
            continue;
        names.push_back(item["name"].asString());
    }
}
