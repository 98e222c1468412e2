/*
 * Holds the steps the requests share for building their JSON and judging a reply. A ToJson starts
 * from NewRequest and fills in "rawdata"; a Parse starts from BeginParse, which stores the
 * server's result through ParseReply and says whether to go on. The derived class reads its own
 * keys only after kReadKeys.
 */
#include "core/cms/CMSData.h"

#include "core/base/JsonLists.h"
#include "core/base/JsonText.h"
#include "core/cms/CMSJson_p.h"
#include "core/cms/CoreGlobals.h"

#include <cstdlib>

using namespace CMSJson;

Json::Value CMSJson::FieldsToJson(const std::map<std::string, std::string>& fields)
{
    Json::Value object(Json::objectValue);
    for (const auto& [key, value] : fields) {
        // "sex" goes out as a number, the rest as strings: "1" becomes 1, and text that is not a
        // number becomes 0.
        if (key == "sex")
            object[key] = std::atoi(value.c_str());
        else
            object[key] = value;
    }
    return object;
}

CMSData::CMSData(int type, int subtype) : type(type), subtype(subtype) {}

CMSData::~CMSData() = default;

void CMSData::AddHeader(Json::Value& root) const
{
    root["pv"] = "1.0.0";
    root["type"] = type;
    root["subtype"] = subtype;
}

void CMSData::AddDeviceInfo(Json::Value& root)
{
    Json::Value& info = root["rawdata"]["deviceinfo"];
    info["hardwareindentifier"] = GetHardwareIdentifier();
    info["osidentifier"] = GetOSIdentifier();
    info["deviceid"] = GetDeviceId();
}

void CMSData::AddAppInfo(Json::Value& root)
{
    const AppVersion version = GetAppVersionGlobals();
    Json::Value& info = root["rawdata"]["appinfo"];
    info["version_major"] = version.major;
    info["version_minor"] = version.minor;
    info["version_patch"] = version.patch;
    info["application"] = "Orvan";
}

Json::Value CMSData::PassportToJson(const passport_t& passport)
{
    Json::Value value(Json::objectValue);
    value["uid"] = passport.uid;
    value["token"] = passport.token;
    value["expires"] = Json::UInt64(passport.expires);
    return value;
}

Json::Value CMSData::NewRequest(bool with_device, const passport_t* passport) const
{
    Json::Value root(Json::objectValue);
    AddHeader(root);
    // Must come before the device, application and passport parts, which are written into this
    // object and would be wiped by a later assignment.
    root["rawdata"] = Json::Value(Json::objectValue);
    if (with_device) {
        AddDeviceInfo(root);
        AddAppInfo(root);
    }
    if (passport)
        root["rawdata"]["passport"] = PassportToJson(*passport);
    return root;
}

Json::Value CMSData::ParseReply(const char* reply)
{
    Json::Value root;
    if (!reply || !JsonText::Parse(reply, root) || !root.isObject() || !root.isMember("rawdata"))
        return Json::Value();
    const Json::Value& rawdata = root["rawdata"];
    // A "rawdata" that is not an object throws here, as it would for any lookup.
    const Json::Value& result = rawdata["result"];
    // The return values are ignored, so a missing code or message does not by itself reject the
    // reply.
    GetInt(result, "code", result_code);
    GetString(result, "msg", result_msg);
    return rawdata;
}

CMSData::ReplyStep CMSData::BeginParse(const char* reply, Json::Value& rawdata)
{
    if (!reply)
        return kRejected;
    rawdata = ParseReply(reply);
    if (rawdata.isNull())
        return kRejected;
    // Code 0 leads to kReadKeys and code 7 to kRefused; callers return true for the latter because
    // the exchange itself worked.
    return result_code != 0 ? kRefused : kReadKeys;
}

bool CMSData::ParseTypeSubtype(const std::string& text, int& type, int& subtype)
{
    Json::Value root;
    uint32_t t = 0;
    uint32_t s = 0;
    if (!JsonText::Parse(text, root) || !GetUInt(root, "type", t) || !GetUInt(root, "subtype", s))
        return false;
    // The outputs are written only once both numbers are read, so a failure leaves the caller's
    // values untouched.
    type = static_cast<int>(t);
    subtype = static_cast<int>(s);
    return true;
}

// Accepts a plain string or a list, of which only the first entry counts: ["a", "b"] gives "a".
// Other shapes give an empty string.
std::string CMSData::ParseMobile(const Json::Value& rawdata)
{
    const Json::Value& mobile = Member(rawdata, "mobile");
    if (mobile.isString())
        return mobile.asString();
    if (mobile.isArray() && !mobile.empty() && mobile[0].isString())
        return mobile[0].asString();
    return std::string();
}

CMSData::CustomList CMSData::ParseCustomList(const std::string& text)
{
    return JsonLists::ParseCustomList(text);
}

std::string CMSData::CustomListToJson(const CustomList& list)
{
    return JsonLists::CustomListToJson(list);
}
