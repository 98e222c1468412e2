#pragma once

#include "sdk/core/http_tasks/http_task_event_handler.h"
#include "sdk/core/sdk_export.h"

// Fetches one URL with GET and stores the body (status 200 only) in a file.
class OVSDK_API HTTPDownloader {
public:
    HTTPDownloader();
    HTTPDownloader(const HTTPDownloader& other);
    HTTPDownloader& operator=(const HTTPDownloader& other);
    virtual ~HTTPDownloader();
    virtual const char* url() = 0;
    // The target path given to start, normalised.
    virtual const char* local_path() = 0;
    // async 0: runs here, 0 on success, -1 on failure. Otherwise runs on a
    // thread of its own, returns 0 at once, and the task deletes itself after
    // its last on_result.
    virtual int start(const char* url, const char* path, int async) = 0;
    // SOCKS proxy: type 4, anything else SOCKS5. Call before start.
    virtual void set_proxy(const char* host, int port, int type, const char* user, const char* password) = 0;
};

// A new task with no proxy; handler may be null.
extern "C" OVSDK_API HTTPDownloader* createHTTPDownloader(HTTPTaskEventHandler* handler);
