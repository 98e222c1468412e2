#pragma once

#include "core/cms/CMSData.h"

// Base of the server notices of type 15000, carried by IM notifications.
class ORVANCORE_API CMSDataNotify : public CMSData {
public:
    static constexpr int kType = 15000;
    explicit CMSDataNotify(int subtype) : CMSData(kType, subtype) {}
};
