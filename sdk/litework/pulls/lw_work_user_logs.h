/*
 * Pairs the request and response for fetching one user's works: the uid goes out, and the works
 * come back as records. Interface callers read ids by index, while works() gives the executor the
 * whole records to save.
 */
#pragma once

#include "sdk/litework/cache/lw_records.h"
#include "sdk/litework/lw_request_base.h"
#include "sdk/litework/lw_response_base.h"
#include "sdk/litework/pulls/ilw_work_user_logs.h"

#include <json/value.h>

#include <cstdint>
#include <vector>

namespace ov {
namespace litework {

class CLWRequestWorkUserLogs : public CLWRequestBaseT<ILWRequestWorkUserLogs> {
public:
    CLWRequestWorkUserLogs();

    int64_t uid() const override { return m_uid; }
    void set_uid(const int64_t& uid) override { m_uid = uid; }
    // "uid".
    Json::Value serialize_rawdata() const override;

private:
    int64_t m_uid = 0;
};

class CLWResponseWorkUserLogs : public CLWResponseBaseT<ILWResponseWorkUserLogs> {
public:
    int work_count() const override { return static_cast<int>(m_works.size()); }
    // Returns -1 for an index outside the list.
    int64_t workid_at(int i) const override;
    // "works", when it is an array.
    void unserialize_rawdata(const Json::Value& rawdata) override;

    // Refers into the response, so it must not outlive it.
    const std::vector<work_record>& works() const { return m_works; }

private:
    std::vector<work_record> m_works;
};

} // namespace litework
} // namespace ov
