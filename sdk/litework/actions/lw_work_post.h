#pragma once

#include "sdk/litework/actions/ilw_work_post.h"
#include "sdk/litework/actions/lw_member_list_t.h"
#include "sdk/litework/actions/lw_work_text_request_t.h"
#include "sdk/litework/attribute.h"
#include "sdk/litework/lw_executor_t.h"
#include "sdk/litework/lw_response_base.h"

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkPost : public CLWMemberListT<CLWWorkTextRequestT<ILWRequestWorkPost>> {
public:
    static constexpr const char* kAction = "work.post";
    CLWRequestWorkPost() : CLWMemberListT(kAction) {}

    int type() const override { return m_type; }
    void set_type(int type) override { m_type = type; }
    IAttribute* orgid() const override;
    void set_orgid(const int64_t& orgid) override;
    void remove_orgid() override;
    void set_diffusion2group(const int64_t& grpid, int recursive, int member_role) override;
    void add_exclude_uid(const int64_t& uid) override;
    void clear_diffusion2group() override;

    // "type", "attributes" and, for a group audience, "diffusion2group".
    Json::Value serialize_rawdata() const override;

    // The members in insertion order, for the cache step.
    std::vector<AttributePtr> members() const;

private:
    int m_type = -1;
    int64_t m_grpid = 0;
    bool m_recursive = false;
    int m_memberRole = 0;
    std::vector<int64_t> m_excludeUids;
};

class CLWResponseWorkPost : public CLWResponseBaseT<ILWResponseWorkPost> {
public:
    int64_t workid() const override { return m_workid; }
    int64_t ctime() const override { return m_ctime; }
    int attachment_count() const override { return static_cast<int>(m_attachments.size()); }
    IAttribute* attachment_at(int position) const override;
    void unserialize_rawdata(const Json::Value& rawdata) override;

    const std::vector<AttributePtr>& attachments() const { return m_attachments; }

private:
    int64_t m_workid = 0;
    int64_t m_ctime = 0;
    std::vector<AttributePtr> m_attachments;
};

// Caches the new work under the server's id: its row, the poster, the
// request's title, content, organisation, members and custom attributes and
// the attachments the server stored.
class CLWWorkPostExecutor : public CLWBaseExecutor<CLWRequestWorkPost, CLWResponseWorkPost> {
public:
    using CLWBaseExecutor::CLWBaseExecutor;
    void after_request(bool ok) override;
};

} // namespace litework
} // namespace ov
