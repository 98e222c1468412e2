/*
 * Takes passport and orgid as input; the reply's organisation data has no field here.
 */
#pragma once

#include "core/cms/CMSDataOrganization.h"

// Reads one organisation's information.
class CMSGetOrgInfoData : public CMSDataOrganization {
public:
    CMSGetOrgInfoData() : CMSDataOrganization(101) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    uint32_t orgid = 0;
};
