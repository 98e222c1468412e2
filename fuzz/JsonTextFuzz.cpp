// OrvanCore's JSON reader under arbitrary bytes, as the IM records and the
// stores read the JSON of received messages: never a throw or a crash, and a
// list built from what was read reads back with as many items (texts that are
// no valid UTF-8 are written escaped, so not always the same).

#include "core/base/JsonLists.h"
#include "core/base/JsonText.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value root;
    JsonText::Parse(text, root);
    std::vector<uint32_t> uids;
    std::vector<std::string> names;
    JsonLists::ParseAtList(text, uids, names);
    if (uids.size() != names.size())
        __builtin_trap();
    std::vector<uint32_t> uidsAgain;
    std::vector<std::string> namesAgain;
    JsonLists::ParseAtList(JsonLists::BuildAtList(uids, names), uidsAgain, namesAgain);
    if (uidsAgain != uids || namesAgain.size() != names.size())
        __builtin_trap();
    const JsonLists::CustomList custom = JsonLists::ParseCustomList(text);
    if (JsonLists::ParseCustomList(JsonLists::CustomListToJson(custom)).size() != custom.size())
        __builtin_trap();
    return 0;
}
