#pragma once

#include "core/cms/CMSData.h"

// Base of the requests of type 11000: accounts, login, profiles and invites answered by the user.
class ORVANCORE_API CMSDataUser : public CMSData {
public:
    static constexpr int kType = 11000;
    explicit CMSDataUser(int subtype) : CMSData(kType, subtype) {}
};
