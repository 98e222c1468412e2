#pragma once

#include "sdk/litework/attribute.h"

#include <json/value.h>

#include <vector>

namespace ov {
namespace litework {

// {"attrid","cateid","ctime","masterid","mtime","slaveid","strval","value"};
// {} for a missing attribute.
Json::Value attribute_to_json(const IAttribute* attribute);

// Fills the attribute from an object; each member is optional (0 or ""). A
// value that is no object reads as one without members. Null target: nothing.
void read_attribute(const Json::Value& object, IAttribute* attribute);

// Appends one new attribute per element when value is a non-empty array;
// anything else leaves the list as it is.
void read_attribute_array(const Json::Value& value, std::vector<AttributePtr>& list);

} // namespace litework
} // namespace ov
