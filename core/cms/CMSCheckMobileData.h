#pragma once

#include "core/cms/CMSDataUser.h"

// Whether a mobile number has an account.
class CMSCheckMobileData : public CMSDataUser {
public:
    CMSCheckMobileData() : CMSDataUser(101) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    std::string mobile;
    int exists = 0;
};
