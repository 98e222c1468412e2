/*
 * Joins the general run of a request to the HTTP requester for one pair of request and response
 * classes. The base class's run() calls round_trip() between the action's two hooks; it serialises
 * the request, posts it and lets the response read the reply. The executor holds a reference to
 * both objects for its whole life, so the hooks and the delivery can use them.
 */
#pragma once

#include "base/log/logger.h"
#include "base/shared/shared_ptr.h"
#include "http/sync_requester/http_base_sync_requester.h"
#include "sdk/litework/lw_base_executor.h"
#include "sdk/litework/lw_round_trip.h"

#include <json/value.h>

namespace ov {
namespace litework {

// The executor of one action: Req and Resp are the action's request and
// response classes. Action executors derive from it and override
// before_request and after_request where their action needs the cache.
template <class Req, class Resp>
class CLWBaseExecutor : public LWBaseExecutor, protected kqwf::HTTPBaseSyncRequester {
public:
    using Request = Req;
    using Response = Resp;

    // Holds the request and a new response carrying the request's id.
    explicit CLWBaseExecutor(Req* request)
        : kqwf::HTTPBaseSyncRequester(kTlsMethod), m_request(request), m_response(new Resp())
    {
        m_response->set_reqid(request->reqid());
    }

    ~CLWBaseExecutor() override
    {
        // Must come first: it reaches the request through the virtual request_base(), which needs
        // this class still alive and m_request still set. In the base destructor that function
        // would be pure.
        forget_link();
        kqwf::log::ILogAppender* log = kqwf::log::get_logger("litework");
        // Logged before the release below, so the counts still include this executor's own
        // references.
        if (m_request) {
            log->log(kqwf::log::LV_DEBUG, "request ref = %d", m_request->use_count());
        }
        if (m_response) {
            log->log(kqwf::log::LV_DEBUG, "response ref = %d", m_response->use_count());
        }
        m_response = nullptr;
        m_request = nullptr;
    }

    // Settles the base class's pure virtual close() with the requester's, which is inherited as
    // protected and so out of reach for callers.
    void close() override { kqwf::HTTPBaseSyncRequester::close(); }

    ILWRequest* request_base() const override { return m_request.get(); }
    ILWResponse* response_base() const override { return m_response.get(); }
    Req* request() const { return m_request.get(); }
    Resp* response() const { return m_response.get(); }

protected:
    bool round_trip() override
    {
        kqwf::log::ILogAppender* log = kqwf::log::get_logger("litework");
        const int64_t serialized = now_ms();
        const Json::Value root = m_request->serialize_root();
        log->log(kqwf::log::LV_INFO, "seriazlize_root used %d milliseconds",
                 static_cast<int>(now_ms() - serialized));
        Json::Value reply;
        int error = 0;
        // A failed post leaves no reply to read. A nonzero error is stored in the response; with 0
        // the response keeps the code it already has, and false alone tells after_request of the
        // failure.
        if (!post_envelope(*this, root, reply, error)) {
            if (error != 0) {
                m_response->set_error(error);
            }
            return false;
        }
        const int64_t read = now_ms();
        m_response->unserialize_root(reply);
        log->log(kqwf::log::LV_INFO, "unserialize_root used %d milliseconds",
                 static_cast<int>(now_ms() - read));
        // A reply that arrived can still carry a server error, so only code 0 counts as success.
        return m_response->error_code() == 0;
    }

private:
    static const int kTlsMethod = 5; // TLS 1.2

    kqwf::SharedPtr<Req> m_request;
    kqwf::SharedPtr<Resp> m_response;
};

} // namespace litework
} // namespace ov
