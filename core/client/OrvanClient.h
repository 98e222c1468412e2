#pragma once

#include "core/base/CoreExport.h"

#include <memory>

class OrvanDataModel;
class OrvanEvent;

// Root object of the core library and the single exit for events; the GUI derives
// from it and overrides NotifyEvent.
class ORVANCORE_API OrvanClient {
public:
    OrvanClient();
    virtual ~OrvanClient();
    // Receives every event of the core, from any thread; the default frees it.
    virtual void NotifyEvent(OrvanEvent* event);
    // Destroys the client through its virtual destructor.
    void Delete();

protected:
    friend class BusinessMngr;
    OrvanDataModel* DataModel() const { return m_dataModel.get(); }

private:
    std::shared_ptr<OrvanDataModel> m_dataModel;
};
