/*
 * Needs both orgid and a filled passport before ToJson, because the passport's uid names the
 * leaver.
 */
#pragma once

#include "core/cms/CMSDataOrganization.h"

// The signed-in user leaves an organisation.
class CMSQuitOrgData : public CMSDataOrganization {
public:
    CMSQuitOrgData() : CMSDataOrganization(211) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;

    passport_t passport;
    uint32_t orgid = 0;
};
