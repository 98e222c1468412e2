/*
 * Declares the "work.delete" action: a request that carries just a work id, an answer with the id
 * and an mtime, and the executor that updates the cache. The answer has to be parsed before
 * after_request runs, since its fields go to the database.
 */
#pragma once

#include "sdk/litework/actions/ilw_work_delete.h"
#include "sdk/litework/actions/lw_id_request_t.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

namespace ov {
namespace litework {

class CLWRequestWorkDelete : public CLWWorkIdRequestT<ILWRequestWorkDelete> {
public:
    static constexpr const char* kAction = "work.delete";
    // The id starts at 0, so set_workid comes before sending.
    CLWRequestWorkDelete() : CLWWorkIdRequestT(kAction, 0) {}
};

class CLWResponseWorkDelete : public CLWResponseBaseT<ILWResponseWorkDelete> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t mtime() const override { return m_mtime; }
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    int64_t m_workid = 0;
    int64_t m_mtime = 0;
};

// Marks the work the server deleted as deleted in the cache.
class CLWWorkDeleteExecutor : public CLWBaseExecutor<CLWRequestWorkDelete, CLWResponseWorkDelete> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
