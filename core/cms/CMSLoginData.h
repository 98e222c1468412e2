#pragma once

#include "core/cms/CMSDataUser.h"

// Login by password digest or by SMS code; the reply carries the passport,
// the profile, the organisation versions and the server allocations.
class CMSLoginData : public CMSDataUser {
public:
    CMSLoginData() : CMSDataUser(201) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    std::string mobile;
    std::string passwd;
    std::string validcode;
    passport_t passport;
    userinfo_t userinfo;
    std::map<uint32_t, uint64_t> orgs;
    std::vector<allocation_t> allocations;

private:
    void ParseOrgs(const Json::Value& raw);
    void ParseAllocations(const Json::Value& raw);
};
