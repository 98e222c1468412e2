#pragma once

#include "core/cms/CMSData.h"

// Base of the requests of type 12000: organisation information, quitting and member updates.
class ORVANCORE_API CMSDataOrganization : public CMSData {
public:
    static constexpr int kType = 12000;
    explicit CMSDataOrganization(int subtype) : CMSData(kType, subtype) {}
};
