#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The JSON lists kept in message rows and organisation records: the mention
// list of a message and the custom fields of a member or card.
namespace JsonLists {

// Styled array of {"uid": "<decimal>", "name": ...}; "null\n" for no mentions.
std::string BuildAtList(const std::vector<uint32_t>& uids, const std::vector<std::string>& names);
// Appends every element with string "uid" and "name"; other text appends nothing.
void ParseAtList(const std::string& text, std::vector<uint32_t>& uids, std::vector<std::string>& names);

// (title, content) pairs in document order.
using CustomList = std::vector<std::pair<std::string, std::string>>;
// {"CustomList":[{"title":..,"content":..},..]} styled; exactly {"CustomList":[]} when empty.
std::string CustomListToJson(const CustomList& list);
// Items lacking either string are skipped; a text that is not such JSON gives none.
CustomList ParseCustomList(const std::string& text);

} // namespace JsonLists
