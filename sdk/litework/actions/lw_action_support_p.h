#pragma once

// What the action and pull classes share: attribute lists of responses, the stamping
// of attributes with the ids the server gave, and the signed-in user.

#include "sdk/litework/attribute.h"

#include <json/value.h>

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

// The attribute at position, or null when position is out of range.
IAttribute* attribute_at(const std::vector<AttributePtr>& list, int position);

// Appends the attributes of the array member name of rawdata; a missing
// member or one that is no non-empty array adds nothing.
void read_attribute_member(const Json::Value& rawdata, const char* name, std::vector<AttributePtr>& list);

// The attribute of the member name when it is an object, else null.
AttributePtr read_attribute_object(const Json::Value& rawdata, const char* name);

// Gives every attribute of the list these ids and creation time.
void stamp_created(const std::vector<AttributePtr>& list, int64_t cateid, int64_t masterid, int64_t ctime);

// Appends the attribute when there is one.
void append_present(std::vector<AttributePtr>& list, IAttribute* attribute);

// The signed-in user as the module was told: uid of the passport, user name.
int64_t signed_in_uid();
std::string signed_in_name();

} // namespace litework
} // namespace ov
