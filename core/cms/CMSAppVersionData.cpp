/*
 * Builds the app version request and reads the reply's "upgrade" object into version numbers, an
 * update address and a feature text.
 */
#include "core/cms/CMSAppVersionData.h"

#include "core/cms/CMSJson_p.h"

#include <cstdio>

std::string CMSAppVersionData::ToJson()
{
    return NewRequest(true, nullptr).toStyledString();
}

bool CMSAppVersionData::Parse(const char* reply)
{
    Json::Value raw;
    const ReplyStep step = BeginParse(reply, raw);
    // Any step but kReadKeys ends the parse, and of those only kRefused returns true.
    if (step != kReadKeys)
        return step == kRefused;
    const Json::Value& upgrade = raw["upgrade"];
    if (!upgrade.isObject())
        return false;
    CMSJson::GetInt(upgrade, "critical", critical);
    CMSJson::GetInt(upgrade, "major", major);
    CMSJson::GetInt(upgrade, "minor", minor);
    CMSJson::GetInt(upgrade, "patch", patch);
    if (upgrade.isMember("update_url")) {
        // A present null also throws, and the version numbers are already stored by then.
        if (!upgrade["update_url"].isString())
            Json::throwLogicError("update_url is not a text");
        update_url = upgrade["update_url"].asString();
    }
    CMSJson::GetString(upgrade, "ov_new_feature", new_feature);
    std::printf("update_url: %s\n", update_url.c_str());
    std::fflush(stdout);
    return true;
}

std::string CMSAppVersionData::GetVersionString() const
{
    // Parts are not padded: 3, 0 and 12 give "3.0.12".
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}
