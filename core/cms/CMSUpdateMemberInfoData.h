#pragma once

#include "core/cms/CMSDataOrganization.h"

// Changes fields of one member record of an organisation.
class CMSUpdateMemberInfoData : public CMSDataOrganization {
public:
    CMSUpdateMemberInfoData() : CMSDataOrganization(221) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    uint32_t orgid = 0;
    uint32_t uid = 0;
    // Only the changed fields, by key.
    std::map<std::string, std::string> memberinfo;
};
