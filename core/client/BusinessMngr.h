#pragma once

#include "core/cms/CMSDataHandler.h"
#include "core/im/IMDataHandler.h"
#include "core/client/OrvanEvent.h"

#include <string>

class OrvanClient;
class OrvanDataModel;

// Base of every manager: receives management-server replies and IM data, and
// hands events to the client. Also maps transport, server and IM codes.
class ORVANCORE_API BusinessMngr : public CMSDataHandler, public IMDataHandler {
public:
    explicit BusinessMngr(OrvanClient* client);
    // Default: ignores the reply. Overrides own the request from this call on.
    void HandleData(CMSData& data) override;
    virtual ~BusinessMngr();
    // Default reaction to a failed request; does not free it.
    virtual void HandleError(CMSData& data);
    bool HandleIMData(IMData* data) override;

    OrvanDataModel* DataModel();

    static Orvan::ERROR_CODE CurlErr2OrvanErr(int curl_code);
    static Orvan::ERROR_CODE CmsErr2OrvanErr(int server_code);
    static Orvan::ERROR_CODE CmsTaskErr2OrvanErr(CMSData& finished_request);
    static Orvan::ERROR_CODE ImErr2OrvanErr(int im_code);

    // The time a management-server request may take.
    static constexpr int kCmsTimeoutMs = 9000;
    // Runs a request on the caller's thread and maps its outcome; the caller
    // keeps the request. The handler may be null.
    static Orvan::ERROR_CODE RunSync(CMSDataHandler* handler, CMSData& request);

protected:
    // Ownership of the event passes to the client.
    virtual void NotifyEvent(OrvanEvent* event);
    virtual void NotifyResult(OrvanEvent::TYPE type, Orvan::ERROR_CODE error);
    OrvanClient* Client() { return m_client; }
    // The file server's address of the current login; empty without a client.
    std::string FileServerUrl() const;
    Orvan::ERROR_CODE RunSync(CMSData& request) { return RunSync(this, request); }

private:
    OrvanClient* m_client;
};
