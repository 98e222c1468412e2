#pragma once

#include <json/json.h>

#include <string>

namespace devserver {

// JSON text without line breaks, as the management server writes it.
std::string Compact(const Json::Value& value);
// False when the text is not JSON.
bool ParseJson(const std::string& text, Json::Value& root);

} // namespace devserver
