#pragma once

#include <json/json.h>

#include <string>

namespace devserver {

// The management server's code for a request whose parameters it refuses.
constexpr int kParameterError = -4;

// JSON text without line breaks, as the management server writes it.
std::string Compact(const Json::Value& value);
// False when the text is not JSON.
bool ParseJson(const std::string& text, Json::Value& root);

} // namespace devserver
