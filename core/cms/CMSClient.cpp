/*
 * Posts a request's JSON and has the same request parse the answer. Request wraps it in a task
 * that deletes itself and either runs inline, goes to the pool or waits in CMSDelayGetStruct. The
 * outcome travels in the request: transport_code for a failed exchange, result_code for a refusal
 * by the server. Init has to set the URL before requests are sent.
 */
#include "core/cms/CMSClient.h"

#include "core/base/CurlHttpClient.h"
#include "core/base/LogWriter.h"
#include "core/base/ThreadPoolV2.h"
#include "core/cms/CMSData.h"
#include "core/cms/CMSDataHandler.h"
#include "core/cms/CMSDelayGetStruct.h"
#include "core/cms/CMSGetStructGroupsData.h"
#include "core/cms/CMSLogMask_p.h"

#include <memory>

namespace {

std::mutex g_instanceMutex;
std::unique_ptr<CMSClient> g_instance;

// Only the organisation-structure request (13000 / 101) may be deferred.
constexpr int kDeferrableTypeSum = CMSDataGroup::kType + 101;

} // namespace

CMSClient* CMSClient::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance.reset(new CMSClient());
    return g_instance.get();
}

void CMSClient::Destroy()
{
    CMSDelayGetStruct::Instance().Stop();
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_instance.reset();
}

bool CMSClient::Init(const char* url)
{
    // The worker starts even when the URL is null; in that case the earlier URL is kept.
    CMSDelayGetStruct::Instance().Start();
    if (!url)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url = url;
    return true;
}

std::string CMSClient::GetUrl() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_url;
}

void CMSClient::Request(CMSDataHandler* handler, CMSData* request, bool sync, int timeout_ms, bool defer)
{
    if (!request)
        return;
    auto* task = new _thread_task(handler, request, sync, timeout_ms);
    if (sync || !handler) {
        task->Run();
        task->Release();
        return;
    }
    // The two numbers are compared as a sum: 13000 + 101 = 13101 may wait, while 11000 + 101 =
    // 11101 goes straight to the pool.
    if (defer && request->type + request->subtype == kDeferrableTypeSum) {
        CMSDelayGetStruct::Instance().Defer(task);
        return;
    }
    ThreadPoolV2::Instance().AddTask(task);
}

CMSClient::_thread_task::_thread_task(CMSDataHandler* handler, CMSData* request, bool sync, int timeout_ms)
    : handler(handler), request(request), sync(sync), timeout_ms(timeout_ms)
{}

CMSClient::_thread_task::~_thread_task()
{
    // An asynchronous request that never reached its handler has no other owner.
    if (!sync && handler && !m_delivered)
        delete request;
}

void CMSClient::_thread_task::Release()
{
    delete this;
}

bool CMSClient::_thread_task::Run()
{
    Exchange();
    // Read before the hand-over, because the handler owns the request afterwards and may already
    // have deleted it.
    const bool ok = request->transport_code == 0;
    if (!sync && handler) {
        // Set before the call, so that the destructor leaves the request to the handler even if
        // HandleData throws.
        m_delivered = true;
        handler->HandleData(*request);
    }
    return ok;
}

void CMSClient::_thread_task::Exchange()
{
    CurlHttpClient http;
    http.url = CMSClient::Instance()->GetUrl();
    http.timeoutMs = timeout_ms;
    const std::string body = request->ToJson();
    http.Post(body, &reply);
    const int code = http.lastCode;
    if (code != 0) {
        request->transport_code = code;
        LogWriter::WriteError("CMS Request libcurl error: " + std::to_string(code));
        LogWriter::WriteError(ExchangeText());
        return;
    }
    ParseReply();
}

void CMSClient::_thread_task::ParseReply()
{
    try {
        if (!request->Parse(reply.c_str())) {
            request->transport_code = -1;
            LogWriter::WriteError("CMS Response string parse failed.");
        }
        // A refusal is logged too, but transport_code stays 0 and Run still reports success.
        if (request->result_code != 0 || request->transport_code == -1)
            LogWriter::WriteError(ExchangeText());
    } catch (...) {
        request->transport_code = -2;
        LogWriter::WriteError("CMS Response string parse exception unhandle.");
        LogWriter::WriteError(ExchangeText());
    }
}

std::string CMSClient::_thread_task::ExchangeText() const
{
    return "CMS Request Json:\n" + MaskCmsText(request->ToJson()) + "CMS Response Json:\n" +
           MaskCmsText(reply);
}
