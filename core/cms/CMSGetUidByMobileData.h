#pragma once

#include "core/cms/CMSDataUser.h"

// Looks a user up by mobile number.
class CMSGetUidByMobileData : public CMSDataUser {
public:
    CMSGetUidByMobileData() : CMSDataUser(602) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    std::string mobile;
    passport_t passport;
    uint32_t uid = 0;
    std::string realname;
};
