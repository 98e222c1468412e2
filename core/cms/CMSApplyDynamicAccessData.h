/*
 * Carries one exchange: mobile goes out through ToJson, and Parse fills validid and expires.
 */
#pragma once

#include "core/cms/CMSDataUser.h"

// Asks for an SMS verification code.
class CMSApplyDynamicAccessData : public CMSDataUser {
public:
    CMSApplyDynamicAccessData() : CMSDataUser(102) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    std::string mobile;
    int validid = 0;
    int expires = 0;
};
