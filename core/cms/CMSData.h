#pragma once

#include "core/base/CoreExport.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Json {
class Value;
}

// One management-server request, or one server notice, with its reply fields.
class ORVANCORE_API CMSData {
public:
    struct passport_t {
        uint32_t uid = 0;
        std::string token;
        uint64_t expires = 0;
    };
    struct userinfo_t {
        uint32_t uid = 0;
        std::string realname;
        int sex = 0;
        std::string telphone;
        std::string email;
        std::string birthday;
        std::string fav;
        std::string remark;
        std::string mobile;
    };
    struct allocation_t {
        std::map<std::string, std::string> attributes;
        int expiration = 0;
        std::string host;
        int port = 0;
        std::string protocal;
        std::string resource_type;
    };
    struct member_context_t {
        int location = 0;
        std::string telphone;
        std::string email;
        std::string position;
        int open_mobile = 0;
    };
    struct member_t {
        uint32_t mid = 0;
        uint32_t orgid = 0;
        int location = 0;
        std::string mobile;
        std::string name;
        int sex = 0;
        std::string telphone;
        std::string email;
        std::string position;
        std::string custom_data;
        int open_mobile = 0;
        uint32_t uid = 0;
        std::string udata_realname;
        int udata_sex = 0;
    };
    struct invite_t {
        uint32_t inviteid = 0;
        uint32_t orgid = 0;
        uint32_t grpid = 0;
        uint32_t fromuid = 0;
        uint32_t touid = 0;
        std::string mobile;
        std::string name;
        member_context_t context;
    };
    struct group_t {
        uint32_t grpid = 0;
        uint32_t pid = 0;
        int location = 0;
        std::string name;
        std::vector<group_t> children;
        std::vector<member_t> members;
        std::vector<invite_t> invited;
        uint64_t version = 0;
        // Which list of the reply holds the members and which the invited
        // people, when they are read from it as they are stored (-1: the two
        // vectors above hold them; CMSOrgPeople).
        int reply_members = -1;
        int reply_invited = -1;
    };
    struct org_t {
        uint32_t orgid = 0;
        uint32_t grpid = 0;
        uint32_t creator_mid = 0;
        uint32_t creator_uid = 0;
        std::vector<uint32_t> admins;
        std::string name;
        group_t group;
        int invite_flag = 0;
        int open_mobile = 0;
        int type = 0;
        int limit_view_member = 0;
        uint64_t version = 0;
    };
    using CustomList = std::vector<std::pair<std::string, std::string>>;

    CMSData(int type, int subtype);
    virtual ~CMSData();
    // The request text; empty for notices.
    virtual std::string ToJson() = 0;
    // True when the reply was usable (a refusal is usable: see result_code).
    virtual bool Parse(const char* reply) = 0;

    int type;
    int subtype;
    int result_code = 0;
    std::string result_msg;
    // libcurl's code; -1 reply rejected, -2 parsing threw.
    int transport_code = 0;

    void AddHeader(Json::Value& root) const;
    static void AddDeviceInfo(Json::Value& root);
    static void AddAppInfo(Json::Value& root);
    static Json::Value PassportToJson(const passport_t& passport);
    static bool ParsePassport(const Json::Value& value, passport_t& passport);
    static bool ParseUserInfo(const Json::Value& value, userinfo_t& info);
    static bool ParseMember(const Json::Value& value, member_t& member);
    static void ParseMemberContext(const Json::Value& value, member_context_t& context);
    static Json::Value MemberContextToJson(const member_context_t& context);
    static bool ParseInvite(const Json::Value& value, invite_t& invite);
    static bool ParseAllocation(const Json::Value& value, allocation_t& allocation);
    // A copy of "rawdata" (null when the text is not JSON or has none); stores the result.
    Json::Value ParseReply(const char* reply);
    static bool ParseTypeSubtype(const std::string& text, int& type, int& subtype);
    static std::string ParseMobile(const Json::Value& rawdata);
    static CustomList ParseCustomList(const std::string& text);
    static std::string CustomListToJson(const CustomList& list);

protected:
    // Header, optional device and application information, optional passport.
    Json::Value NewRequest(bool with_device, const passport_t* passport) const;

    // First steps of a request parser: reject an unusable reply, accept a refusal
    // without reading more, or go on reading the keys of "rawdata".
    enum ReplyStep { kRejected, kRefused, kReadKeys };
    ReplyStep BeginParse(const char* reply, Json::Value& rawdata);
};
