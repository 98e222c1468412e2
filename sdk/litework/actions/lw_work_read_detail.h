#pragma once

#include "sdk/litework/actions/ilw_work_read_detail.h"
#include "sdk/litework/actions/lw_id_request_t.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkReadDetail : public CLWWorkIdRequestT<ILWRequestWorkReadDetail> {
public:
    static constexpr const char* kAction = "work.read_detail";
    CLWRequestWorkReadDetail() : CLWWorkIdRequestT(kAction, -1) {}
};

class CLWResponseWorkReadDetail : public CLWResponseBaseT<ILWResponseWorkReadDetail> {
public:
    int64_t workid() const override { return m_workid; }
    void set_workid(int64_t workid) { m_workid = workid; }
    int attribute_count() const override { return static_cast<int>(m_attributes.size()); }
    // 0 out of range.
    int64_t masterid_at(int i) const override;
    int64_t time_at(int i) const override;
    // The readers of "rawdata"."attributes"; the work id is not read.
    void unserialize_rawdata(const Json::Value& rawdata) override;

private:
    int64_t m_workid = 0;
    std::vector<AttributePtr> m_attributes;
};

// Hands the readers to the handler; writes nothing to the cache.
class CLWWorkReadDetailExecutor
    : public CLWBaseExecutor<CLWRequestWorkReadDetail, CLWResponseWorkReadDetail> {
public:
    explicit CLWWorkReadDetailExecutor(CLWRequestWorkReadDetail* request) : CLWBaseExecutor(request)
    {
        response()->set_workid(request->workid());
    }
};

} // namespace litework
} // namespace ov
