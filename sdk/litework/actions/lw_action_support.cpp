/*
 * Turns attribute members of a server answer into attribute objects, and stamps or collects
 * attributes on their way to the cache. The list reader appends to what the caller already holds,
 * while the object reader returns a fresh attribute or null.
 */
#include "sdk/litework/actions/lw_action_support_p.h"

#include "sdk/core/json/json_read.h"
#include "sdk/litework/attribute_json.h"
#include "sdk/litework/module_settings.h"

namespace ov {
namespace litework {

IAttribute* attribute_at(const std::vector<AttributePtr>& list, int position)
{
    // The sign test comes first because a negative position cast to size_t becomes a huge value.
    // In a list of 3, positions 0 to 2 pass, while -1 and 3 give null.
    if (position < 0 || static_cast<size_t>(position) >= list.size()) {
        return nullptr;
    }
    return list[static_cast<size_t>(position)].get();
}

void read_attribute_member(const Json::Value& rawdata, const char* name, std::vector<AttributePtr>& list)
{
    const Json::Value* member = json_member(rawdata, name);
    if (member) {
        read_attribute_array(*member, list);
    }
}

AttributePtr read_attribute_object(const Json::Value& rawdata, const char* name)
{
    const Json::Value* member = json_member(rawdata, name);
    if (!member || !member->isObject()) {
        // Null means there is no object to read, whereas an empty object still yields an
        // attribute.
        return AttributePtr();
    }
    AttributePtr attribute(new CAttribute());
    read_attribute(*member, attribute.get());
    return attribute;
}

void stamp_created(const std::vector<AttributePtr>& list, int64_t cateid, int64_t masterid, int64_t ctime)
{
    for (const AttributePtr& attribute : list) {
        attribute->set_cateid(cateid);
        attribute->set_masterid(masterid);
        attribute->set_ctime(ctime);
    }
}

void append_present(std::vector<AttributePtr>& list, IAttribute* attribute)
{
    if (attribute) {
        list.emplace_back(attribute);
    }
}

int64_t signed_in_uid()
{
    return module_settings().current().passport_uid;
}

std::string signed_in_name()
{
    return module_settings().current().username;
}

} // namespace litework
} // namespace ov
