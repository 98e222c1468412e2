#pragma once

#include "core/cms/CMSData.h"

// Base of the requests of type 14000: the version check.
class ORVANCORE_API CMSDataSys : public CMSData {
public:
    static constexpr int kType = 14000;
    explicit CMSDataSys(int subtype) : CMSData(kType, subtype) {}
};
