/*
 * Builds the JSON messages that register a chat client and keep its connection busy: an empty
 * object gets the shared envelope first, then any fields of its own.
 */
#include "sdk/litework/chat/chat_messages.h"

#include "sdk/litework/module_settings.h"

namespace ov {
namespace litework {

void make_chat_envelope(Json::Value& value, const char* action)
{
    if (!value.isObject()) {
        value = Json::Value(Json::objectValue);
    }
    // The whole envelope is filled from this one read of the settings, so uid, token and username
    // belong together.
    const SettingsValues settings = module_settings().current();
    Json::Value& passport = value["passport"];
    passport["uid"] = Json::Int64(settings.passport_uid);
    passport["token"] = settings.passport_token;
    passport["expires"] = Json::Int64(settings.passport_expires);
    value["action"] = action ? action : "";
    Json::Value& rawdata = value["rawdata"];
    rawdata["username"] = settings.username;
    rawdata["platform"] = 0;
}

Json::Value make_chat_register(int64_t workid)
{
    Json::Value message(Json::objectValue);
    make_chat_envelope(message, "chat.register");
    // Goes into the "rawdata" object that the envelope has just filled.
    message["rawdata"]["workid"] = Json::Int64(workid);
    return message;
}

Json::Value make_chat_ping()
{
    Json::Value message(Json::objectValue);
    make_chat_envelope(message, "chat.ping");
    return message;
}

} // namespace litework
} // namespace ov
