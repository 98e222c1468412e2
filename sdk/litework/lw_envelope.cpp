/*
 * Makes request ids and wraps an action's fields in the envelope that is posted, adding the
 * current passport.
 */
#include "sdk/litework/lw_envelope.h"

#include "base/random/random_id.h"
#include "sdk/litework/module_settings.h"

namespace ov {
namespace litework {

std::string new_reqid()
{
    return kqwf::random_hex_id();
}

Json::Value make_envelope(const std::string& action, Json::Value rawdata)
{
    // One snapshot supplies uid, token and expiry, so the three come from the same read of the
    // settings.
    const SettingsValues settings = module_settings().current();
    Json::Value root(Json::objectValue);
    Json::Value& passport = root["passport"];
    passport["uid"] = Json::Int64(settings.passport_uid);
    passport["token"] = settings.passport_token;
    passport["expires"] = Json::Int64(settings.passport_expires);
    root["action"] = action;
    // Setting a member by name needs an object, so any other kind of value is replaced by an empty
    // one.
    if (!rawdata.isObject()) {
        rawdata = Json::Value(Json::objectValue);
    }
    rawdata["platform"] = "win";
    root["rawdata"] = std::move(rawdata);
    return root;
}

} // namespace litework
} // namespace ov
