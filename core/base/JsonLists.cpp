/*
 * Converts mention lists and custom fields between JSON text and vectors. The builders fill a
 * Json::Value and write it styled; the parsers check each type before reading, so malformed text
 * yields no entries instead of an exception from the JSON library.
 */
#include "core/base/JsonLists.h"

#include "core/base/JsonText.h"
#include "core/base/TextNumber.h"

#include <json/json.h>

namespace JsonLists {
namespace {

bool stringMember(const Json::Value& object, const char* key, std::string& out)
{
    // isObject comes first because isMember may not be asked of an array or a number. A numeric
    // uid such as 42 is refused, not converted; "42" passes.
    if (!object.isObject() || !object.isMember(key) || !object[key].isString())
        return false;
    out = object[key].asString();
    return true;
}

} // namespace

std::string BuildAtList(const std::vector<uint32_t>& uids, const std::vector<std::string>& names)
{
    // What the styled writer makes of an empty list, without a writer per message.
    if (uids.empty())
        return "null\n";
    Json::Value root;
    for (size_t i = 0; i < uids.size(); ++i) {
        Json::Value item(Json::objectValue);
        item["uid"] = std::to_string(uids[i]);
        // A missing name becomes an empty string; names beyond the last uid are ignored.
        item["name"] = i < names.size() ? names[i] : std::string();
        root.append(item);
    }
    return root.toStyledString();
}

void ParseAtList(const std::string& text, std::vector<uint32_t>& uids, std::vector<std::string>& names)
{
    // Only an array adds entries; "null" (no mentions) and other texts are cut short.
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || text[start] != '[')
        return;
    Json::Value root;
    if (!JsonText::Parse(text, root) || !root.isArray())
        return;
    for (const Json::Value& item : root) {
        std::string uid;
        std::string name;
        // Both strings are read before either is stored, so the two vectors grow in step and equal
        // indexes belong together.
        if (stringMember(item, "uid", uid) && stringMember(item, "name", name)) {
            uids.push_back(TextNumber::ToUInt32(uid));
            names.push_back(name);
        }
    }
}

std::string CustomListToJson(const CustomList& list)
{
    // Without an append the member would stay null and be written as null, not as [].
    if (list.empty())
        return "{\"CustomList\":[]}";
    Json::Value root(Json::objectValue);
    Json::Value& items = root["CustomList"];
    for (const auto& [title, content] : list) {
        Json::Value item(Json::objectValue);
        item["title"] = title;
        item["content"] = content;
        items.append(item);
    }
    return root.toStyledString();
}

CustomList ParseCustomList(const std::string& text)
{
    CustomList list;
    Json::Value root;
    // isObject guards the lookup, which throws on other types such as arrays. For a missing member
    // the lookup adds a null, which isArray then refuses.
    if (text.empty() || !JsonText::Parse(text, root) || !root.isObject() || !root["CustomList"].isArray())
        return list;
    for (const Json::Value& item : root["CustomList"]) {
        std::string title;
        std::string content;
        if (stringMember(item, "title", title) && stringMember(item, "content", content))
            list.emplace_back(title, content);
    }
    return list;
}

} // namespace JsonLists
