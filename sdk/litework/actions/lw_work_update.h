#pragma once

#include "sdk/litework/actions/ilw_work_update.h"
#include "sdk/litework/actions/lw_work_text_request_t.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkUpdate : public CLWWorkTextRequestT<ILWRequestWorkUpdate> {
public:
    static constexpr const char* kAction = "work.update";
    CLWRequestWorkUpdate() : CLWWorkTextRequestT(kAction) {}

    int64_t workid() const override { return m_workid; }
    void set_workid(const int64_t& workid) override { m_workid = workid; }

    // "workid" and "attributes".
    Json::Value serialize_rawdata() const override;

private:
    int64_t m_workid = 0;
};

class CLWResponseWorkUpdate : public CLWResponseBaseT<ILWResponseWorkUpdate> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t mtime() const override { return m_mtime; }
    int attachment_count() const override { return static_cast<int>(m_attachments.size()); }
    IAttribute* attachment_at(int position) const override;
    void unserialize_rawdata(const Json::Value& rawdata) override;

    const std::vector<AttributePtr>& attachments() const { return m_attachments; }

private:
    int64_t m_workid = 0;
    int64_t m_mtime = 0;
    std::vector<AttributePtr> m_attachments;
};

// Rewrites the cached title and content rows that exist, replaces the
// work's attachments by those the server lists, saves the custom
// attributes and moves the work's mtime, in one transaction.
class CLWWorkUpdateExecutor : public CLWBaseExecutor<CLWRequestWorkUpdate, CLWResponseWorkUpdate> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
