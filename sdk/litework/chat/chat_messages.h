#pragma once

#include <json/value.h>

#include <cstdint>

namespace ov {
namespace litework {

// Adds "action", "passport" (uid, token, expires) and "rawdata" (username,
// platform 0) from the module settings; a value that is no object becomes an
// empty object first. Other members stay.
void make_chat_envelope(Json::Value& value, const char* action);

// The client's messages.
Json::Value make_chat_register(int64_t workid);
Json::Value make_chat_ping();

} // namespace litework
} // namespace ov
