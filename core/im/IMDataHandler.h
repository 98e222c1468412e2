#pragma once

#include "core/base/CoreExport.h"

class IMData;

// Receives IM data of the categories it is registered for.
class ORVANCORE_API IMDataHandler {
public:
    virtual bool HandleIMData(IMData* data) = 0;
    // The dispatch thread hands over the data queued one after another as a
    // run: work a handler gathers during the run is finished at its end at the
    // latest. Data handled outside a run is finished at once.
    virtual void BeginDataRun() {}
    virtual void EndDataRun() {}
};
