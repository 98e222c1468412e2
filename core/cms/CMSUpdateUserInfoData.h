#pragma once

#include "core/cms/CMSDataUser.h"

// Changes fields of the signed-in user's profile.
class CMSUpdateUserInfoData : public CMSDataUser {
public:
    CMSUpdateUserInfoData() : CMSDataUser(512) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    // Only the changed fields, by key.
    std::map<std::string, std::string> userinfo;
};
