/*
 * Writes the user id into the request body and reads the returned works into records that can be
 * looked up by index.
 */
#include "sdk/litework/pulls/lw_work_user_logs.h"

#include "sdk/litework/pulls/lw_record_json.h"

namespace ov {
namespace litework {

CLWRequestWorkUserLogs::CLWRequestWorkUserLogs() : CLWRequestBaseT("work.user_logs") {}

Json::Value CLWRequestWorkUserLogs::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["uid"] = Json::Int64(m_uid);
    return rawdata;
}

int64_t CLWResponseWorkUserLogs::workid_at(int i) const
{
    // The sign check comes before the cast, which would turn -1 into a huge index.
    return i >= 0 && i < work_count() ? m_works[static_cast<size_t>(i)].workid : -1;
}

void CLWResponseWorkUserLogs::unserialize_rawdata(const Json::Value& rawdata)
{
    // jsoncpp allows a lookup by key only on an object or null, so any other body leaves m_works
    // as it was.
    if (rawdata.isObject()) {
        read_work_records(rawdata["works"], m_works);
    }
}

} // namespace litework
} // namespace ov
