#pragma once

#include "core/base/CoreExport.h"
#include "core/base/ThreadTask.h"

#include <mutex>
#include <string>

class CMSData;
class CMSDataHandler;

// Carries every exchange with the management server: posts a request's JSON to
// the configured URL and lets the request parse the reply, inline, on the worker
// pool or deferred.
class ORVANCORE_API CMSClient {
public:
    // One request on its way; the request is not owned by the task once it has
    // reached its handler (or, when synchronous, its caller).
    class _thread_task : public ThreadTask {
    public:
        _thread_task(CMSDataHandler* handler, CMSData* request, bool sync, int timeout_ms);
        ~_thread_task() override;
        bool Run() override;
        void Release() override;

        CMSDataHandler* handler;
        CMSData* request;
        bool sync;
        int timeout_ms;
        std::string reply;

    private:
        void Exchange();
        void ParseReply();
        std::string ExchangeText() const;
        bool m_delivered = false;
    };

    static CMSClient* Instance();
    // Stops the deferred worker and deletes the singleton.
    static void Destroy();

    // Starts the deferred worker; false for a null URL.
    bool Init(const char* url);
    std::string GetUrl() const;
    // Synchronous requests, and requests without handler, are complete on return.
    // Pool and deferred requests reach handler->HandleData, which then owns them.
    void Request(CMSDataHandler* handler, CMSData* request, bool sync, int timeout_ms, bool defer);

private:
    CMSClient() = default;
    mutable std::mutex m_mutex;
    std::string m_url;
};
