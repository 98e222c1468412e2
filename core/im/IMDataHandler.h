#pragma once

#include "core/base/CoreExport.h"

class IMData;

// Receives IM data of the categories it is registered for.
class ORVANCORE_API IMDataHandler {
public:
    virtual bool HandleIMData(IMData* data) = 0;
};
