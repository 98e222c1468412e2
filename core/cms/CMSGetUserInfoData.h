/*
 * Holds both sides of a profile request: ToJson sends uid, and Parse fills userinfo.
 */
#pragma once

#include "core/cms/CMSDataUser.h"

// Reads one user's profile.
class CMSGetUserInfoData : public CMSDataUser {
public:
    CMSGetUserInfoData() : CMSDataUser(511) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    uint32_t uid = 0;
    userinfo_t userinfo;
};
