#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The JSON texts the message database keeps in its columns: the mention list
// of a message and the custom fields of an organisation card. Same formats as
// the stanza model and the management-server records write.
namespace MsgJson {

// Styled array of {"uid": "<decimal>", "name": ...}; "null\n" for no mentions.
std::string BuildAtList(const std::vector<uint32_t>& uids, const std::vector<std::string>& names);
// Appends every element with string "uid" and "name"; other text appends nothing.
void ParseAtList(const std::string& text, std::vector<uint32_t>& uids, std::vector<std::string>& names);

using CustomList = std::vector<std::pair<std::string, std::string>>;
// {"CustomList":[{"title":..,"content":..},..]}; exactly {"CustomList":[]} when empty.
std::string CustomListToJson(const CustomList& list);
CustomList ParseCustomList(const std::string& text);

// Leading decimal number as a formatted stream reads it; 0 when there is none.
uint32_t Str2UInt(const std::string& text);
int64_t Str2Int64(const std::string& text);

} // namespace MsgJson
