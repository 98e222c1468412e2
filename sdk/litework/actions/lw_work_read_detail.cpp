/*
 * Serves the readers in an answer by position, each with a masterid and a time.
 */
#include "sdk/litework/actions/lw_work_read_detail.h"

#include "sdk/litework/actions/lw_action_support_p.h"

namespace ov {
namespace litework {

int64_t CLWResponseWorkReadDetail::masterid_at(int i) const
{
    const IAttribute* reader = attribute_at(m_attributes, i);
    return reader ? reader->masterid() : 0;
}

int64_t CLWResponseWorkReadDetail::time_at(int i) const
{
    const IAttribute* reader = attribute_at(m_attributes, i);
    if (!reader) {
        return 0;
    }
    // The later of the two times: ctime 100 with mtime 0 gives 100, with mtime 250 it gives 250.
    return reader->mtime() > reader->ctime() ? reader->mtime() : reader->ctime();
}

void CLWResponseWorkReadDetail::unserialize_rawdata(const Json::Value& rawdata)
{
    read_attribute_member(rawdata, "attributes", m_attributes);
}

} // namespace litework
} // namespace ov
