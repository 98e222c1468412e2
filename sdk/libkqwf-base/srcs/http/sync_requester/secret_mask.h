#pragma once

#include <json/value.h>

#include <string>

namespace kqwf {
namespace http {

// A copy of a JSON value with the values of secret members (tokens,
// passports, passwords and their digests, verification codes) replaced by
// "***", at any depth. For log lines only.
Json::Value mask_secrets(const Json::Value& value);

// Whether a member name names a secret (any letter case).
bool is_secret_name(const std::string& name);

} // namespace http
} // namespace kqwf
