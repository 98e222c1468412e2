/*
 * Reads JSON objects from files and looks up their members, answering null where there is none.
 */
#include "setup/upgradeengine/UpgradeJson.h"

#include "core/base/JsonText.h"
#include "setup/platform/SetupFiles.h"

#include <json/json.h>

const Json::Value& JsonMember(const Json::Value& object, const char* name)
{
    // Static, because the reference handed out must outlive the call.
    static const Json::Value none;
    if (!object.isObject())
        return none;
    const Json::Value* found = object.find(name, name + std::char_traits<char>::length(name));
    return found ? *found : none;
}

bool ReadJsonObject(const std::string& path, Json::Value& root)
{
    std::string text;
    return setup::ReadFileText(path, text) && JsonText::Parse(text, root) && root.isObject();
}
