#pragma once

#include "sdk/core/http_tasks/http_task_event_handler.h"
#include "sdk/core/sdk_export.h"

// Sends one file as multipart/form-data (field "file") with POST and keeps
// the server's reply text, the stored file's address.
class OVSDK_API HTTPUploader {
public:
    HTTPUploader();
    HTTPUploader(const HTTPUploader& other);
    HTTPUploader& operator=(const HTTPUploader& other);
    virtual ~HTTPUploader();
    // The reply text after a successful upload, else "".
    virtual const char* result() = 0;
    virtual const char* file_path() = 0;
    // As HTTPDownloader::start.
    virtual int start(const char* url, const char* file_path, int async) = 0;
    virtual void set_proxy(const char* host, int port, int type, const char* user, const char* password) = 0;
};

extern "C" OVSDK_API HTTPUploader* createHTTPUploader(HTTPTaskEventHandler* handler);
