#pragma once

#include "sdk/core/sdk_export.h"

class HTTPUploader;

// What the caller of an HTTP task implements. "task" is the reporting
// HTTPDownloader* or HTTPUploader*.
class OVSDK_API HTTPTaskEventHandler {
public:
    HTTPTaskEventHandler();
    HTTPTaskEventHandler(const HTTPTaskEventHandler& other);
    HTTPTaskEventHandler& operator=(const HTTPTaskEventHandler& other);
    // Never called by the tasks.
    virtual ~HTTPTaskEventHandler();
    // Upload only: the random id whose last 16 characters make the boundary.
    virtual void on_upload_id(HTTPUploader* task, int length, const char* id) = 0;
    virtual void on_success(void* task) = 0;
    // Once at the end of a run: 0 and "OK", or the failure's code and text.
    virtual void on_result(void* task, int code, const char* message) = 0;
};
