/*
 * Gives managers a common way to turn replies and failures into events and error codes. A finished
 * request is judged in two stages: a non-zero transport code decides the outcome, and the server's
 * result code counts only when the transport succeeded. Events go to the client, which takes them
 * over, or are deleted here when there is no client. The base handlers for replies and IM data do
 * nothing, so subclasses override what they need.
 */
#include "core/client/BusinessMngr.h"

#include "core/base/LogWriter.h"
#include "core/cms/CMSClient.h"
#include "core/cms/CMSData.h"
#include "core/client/OfflineEvent.h"
#include "core/client/OrvanClient.h"

BusinessMngr::BusinessMngr(OrvanClient* client) : m_client(client) {}

BusinessMngr::~BusinessMngr() = default;

void BusinessMngr::HandleData(CMSData&) {}

bool BusinessMngr::HandleIMData(IMData*)
{
    return false;
}

void BusinessMngr::HandleError(CMSData& data)
{
    if (data.transport_code != 0) {
        LogWriter::WriteError(data.transport_code == -1 ? "Invalid data format, failed to parse."
                                                        : "CURL failed.");
        return;
    }
    // The same code that CmsErr2OrvanErr maps to CMS_PASSPORT_INVALID; here it also raises an
    // offline event before the message is logged.
    if (data.result_code == -5) {
        auto* event = new OfflineEvent();
        event->reason = Orvan::OFFLINE_PASSPORT_INVALID;
        NotifyEvent(event);
    }
    LogWriter::WriteError(data.result_msg);
}

// The event is gone for the caller after this call, whichever branch runs, so it must not be used
// again.
void BusinessMngr::NotifyEvent(OrvanEvent* event)
{
    if (m_client)
        m_client->NotifyEvent(event);
    else if (event)
        event->Delete();
}

void BusinessMngr::NotifyResult(OrvanEvent::TYPE type, Orvan::ERROR_CODE error)
{
    auto* event = new OrvanEvent(type);
    event->SetError(error);
    NotifyEvent(event);
}

OrvanDataModel* BusinessMngr::DataModel()
{
    return m_client ? m_client->DataModel() : nullptr;
}

// The numbers are libcurl's: 2 is failed initialisation, 5 an unresolved proxy, 7 a failed
// connect. Other failures share REQUEST_ERR.
Orvan::ERROR_CODE BusinessMngr::CurlErr2OrvanErr(int curl_code)
{
    switch (curl_code) {
    case 0:
        return Orvan::OK;
    case 2:
        return Orvan::NET_INIT_ERR;
    case 5:
        return Orvan::PROXY_ERR;
    case 7:
        return Orvan::CONNECT_TIMEOUT;
    default:
        return Orvan::REQUEST_ERR;
    }
}

Orvan::ERROR_CODE BusinessMngr::CmsErr2OrvanErr(int server_code)
{
    switch (server_code) {
    case 0:
        return Orvan::OK;
    case -4:
        return Orvan::CMS_PARAMETER_ERR;
    case -5:
        return Orvan::CMS_PASSPORT_INVALID;
    case -21001:
        return Orvan::CMS_MOBILE_NOT_USER;
    case -22002:
        return Orvan::CMS_VALIDCODE_WRONG;
    case -22004:
        return Orvan::CMS_PASSWORD_WRONG;
    case -22007:
        return Orvan::CMS_GROUP_NOTEXIST;
    case -22012:
        return Orvan::CMS_ORGINVITE_INVALID;
    case -22016:
        return Orvan::CMS_VALIDCODE_EXPIRES;
    case -22017:
        return Orvan::CMS_VALIDCODE_TOOQUICK;
    case -22018:
        return Orvan::CMS_VALIDCODE_TOOMANYTRIES;
    default:
        return Orvan::SERVER_ERROR;
    }
}

Orvan::ERROR_CODE BusinessMngr::RunSync(CMSDataHandler* handler, CMSData& request)
{
    CMSClient::Instance()->Request(handler, &request, true, kCmsTimeoutMs, false);
    // The outcome is read from the request itself, so the call above must have completed it by the
    // time it returns.
    return CmsTaskErr2OrvanErr(request);
}

// A negative transport code means an unreadable reply, a positive one is a curl code. With
// transport 7 and result 0 the answer is CONNECT_TIMEOUT, not OK.
Orvan::ERROR_CODE BusinessMngr::CmsTaskErr2OrvanErr(CMSData& finished_request)
{
    if (finished_request.transport_code != 0)
        return finished_request.transport_code < 0 ? Orvan::JSON_PARSE_ERR
                                                   : CurlErr2OrvanErr(finished_request.transport_code);
    return CmsErr2OrvanErr(finished_request.result_code);
}

Orvan::ERROR_CODE BusinessMngr::ImErr2OrvanErr(int im_code)
{
    switch (im_code) {
    case 0:
        return Orvan::OK;
    case 400:
        return Orvan::IM_BAD_REQUEST;
    case 401:
        return Orvan::IM_AUTH_FAILED;
    case 402:
        return Orvan::IM_PASSWORD_CHANGED;
    case 403:
        return Orvan::IM_FORBIDDEN;
    // -1 shares the time-out result with 408.
    case 408:
    case -1:
        return Orvan::IM_SERVER_TIMEOUT;
    case 421:
        return Orvan::IM_CONNECT_CONFLICT;
    default:
        return Orvan::IM_SERVER_ERROR;
    }
}

std::string BusinessMngr::FileServerUrl() const
{
    return m_client ? m_client->FileServerUrl() : std::string();
}
