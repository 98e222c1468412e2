#pragma once

#include "core/cms/CMSDataSys.h"

// The version check: the newest version offered and its download address.
class CMSAppVersionData : public CMSDataSys {
public:
    CMSAppVersionData() : CMSDataSys(1) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;
    // major.minor.patch of the offered version.
    std::string GetVersionString() const;

    int critical = 0;
    int major = 0;
    int minor = 0;
    int patch = 0;
    std::string update_url;
    std::string new_feature;
};
