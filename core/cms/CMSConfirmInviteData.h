#pragma once

#include "core/cms/CMSDataUser.h"

// Accepts or declines an invitation into a group.
class CMSConfirmInviteData : public CMSDataUser {
public:
    CMSConfirmInviteData() : CMSDataUser(302) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    uint32_t grpid = 0;
    std::string name;
    bool agree = false;
};
