#pragma once

#include "core/cms/CMSDataUser.h"

// Invites a user into an organisation group.
class CMSInvite2GroupData : public CMSDataUser {
public:
    CMSInvite2GroupData() : CMSDataUser(301) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    member_t invitee;
    uint32_t grpid = 0;
    int status = 0;
};
