#pragma once

// What the user manager's sources share: its login states and its synchronous
// management-server requests.
#include "core/client/BusinessMngr.h"
#include "core/cms/CMSClient.h"

// Login states held by the data model.
enum LoginStep {
    kCancelled = -1,
    kIdle = 0,
    kCmsLogin = 1,
    kCmsAccepted = 2,
    kImConnecting = 3,
    kLoggedIn = 4,
    kOffline = 5,
};

inline constexpr int kCmsTimeoutMs = 9000;

// Runs a request synchronously and maps its outcome; the caller keeps it.
inline Orvan::ERROR_CODE RunSync(CMSDataHandler* handler, CMSData& request)
{
    CMSClient::Instance()->Request(handler, &request, true, kCmsTimeoutMs, false);
    return BusinessMngr::CmsTaskErr2OrvanErr(request);
}
