#pragma once

#include "core/cms/CMSDataUser.h"

// Signs a mobile number up with its SMS code.
class CMSSignupData : public CMSDataUser {
public:
    CMSSignupData() : CMSDataUser(103) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    std::string mobile;
    std::string validcode;
    uint32_t uid = 0;
    std::string passwd;
};
