#pragma once

#include "core/cms/CMSDataUser.h"

// Moves the signed-in account to a new mobile number.
class CMSChangeMobileData : public CMSDataUser {
public:
    CMSChangeMobileData() : CMSDataUser(605) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    std::string mobile;
    std::string validcode;
};
