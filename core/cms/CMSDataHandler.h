#pragma once

#include "core/base/CoreExport.h"

class CMSData;

// Receives the finished management-server requests that were sent asynchronously.
class ORVANCORE_API CMSDataHandler {
public:
    virtual void HandleData(CMSData& data) = 0;
};
