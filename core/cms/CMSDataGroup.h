#pragma once

#include "core/cms/CMSData.h"

// Base of the requests of type 13000: the organisation structure.
class ORVANCORE_API CMSDataGroup : public CMSData {
public:
    static constexpr int kType = 13000;
    explicit CMSDataGroup(int subtype) : CMSData(kType, subtype) {}
};
