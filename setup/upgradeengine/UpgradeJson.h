#pragma once

#include <string>

namespace Json {
class Value;
}

// A member of an object; a null value for anything else.
const Json::Value& JsonMember(const Json::Value& object, const char* name);
// The file as a JSON object; false when it cannot be read, parsed or is no object.
bool ReadJsonObject(const std::string& path, Json::Value& root);
