/*
 * Sends the changed texts, attachments and custom attributes of an existing work and carries the
 * result into the cache. serialize_rawdata writes the request, unserialize_rawdata reads the
 * answer, and after_request stamps the attributes with the answer's id and time before it hands
 * them to the database.
 */
#include "sdk/litework/actions/lw_work_update.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {

Json::Value CLWRequestWorkUpdate::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["workid"] = Json::Int64(m_workid);
    rawdata["attributes"] = attributes().to_json();
    return rawdata;
}

IAttribute* CLWResponseWorkUpdate::attachment_at(int position) const
{
    return litework::attribute_at(m_attachments, position);
}

void CLWResponseWorkUpdate::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_mtime = member_int64(rawdata, "mtime", 0);
    read_attribute_member(rawdata, "attachments", m_attachments);
}

void CLWWorkUpdateExecutor::after_request(bool ok)
{
    if (!ok) {
        return;
    }
    const CLWRequestWorkUpdate& update = *request();
    const int64_t workid = response()->workid();
    const int64_t mtime = response()->mtime();
    // A text the request leaves out is null and is skipped. The others are changed in place on the
    // request's own objects: they get the new mtime but keep their ctime.
    for (IAttribute* text : {update.title(), update.content()}) {
        if (text) {
            text->set_cateid(workid);
            text->set_masterid(workid);
            text->set_slaveid(0);
            text->set_mtime(mtime);
        }
    }
    const std::vector<AttributePtr> custom = update.custom_attributes();
    stamp_created(custom, workid, workid, mtime);

    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.save_work_update(workid, mtime, update.title(), update.content(), response()->attachments(), custom);
}

} // namespace litework
} // namespace ov
