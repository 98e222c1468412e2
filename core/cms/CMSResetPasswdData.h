#pragma once

#include "core/cms/CMSDataUser.h"

// Sets a new password digest for the signed-in user.
class CMSResetPasswdData : public CMSDataUser {
public:
    CMSResetPasswdData() : CMSDataUser(202) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    std::string passwd;
};
