/*
 * Builds the JSON for a new work and, once the server has answered, stores that work in the local
 * cache. The request gathers a type, attributes and an optional group audience, which
 * serialize_rawdata turns into JSON. after_request reads the response, so unserialize_rawdata has
 * to fill it first. The cached attributes combine the signed-in user, what the request held and
 * the attachments from the answer.
 */
#include "sdk/litework/actions/lw_work_post.h"

#include "sdk/core/json/lenient_json.h"
#include "sdk/litework/actions/lw_action_support_p.h"
#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/cache/lw_database.h"

#include <mutex>

namespace ov {
namespace litework {
namespace {

// Error set on the response when the request went through but the answer confirms no new work.
const int kNotAccepted = -1;

} // namespace

IAttribute* CLWRequestWorkPost::orgid() const
{
    return attributes().unique(kAttrOrganization);
}

// The id travels in the value field with an empty text. put_unique replaces an organisation set
// earlier, so the last call wins.
void CLWRequestWorkPost::set_orgid(const int64_t& orgid)
{
    attributes().put_unique(make_attribute(kAttrOrganization, orgid, "").get());
}

void CLWRequestWorkPost::remove_orgid()
{
    attributes().erase_unique(kAttrOrganization);
}

// A grpid of 0 means no group audience. Uids excluded earlier stay in the list, so a change of
// group keeps them until clear_diffusion2group runs.
void CLWRequestWorkPost::set_diffusion2group(const int64_t& grpid, int recursive, int member_role)
{
    m_grpid = grpid;
    m_recursive = recursive != 0;
    m_memberRole = member_role;
}

void CLWRequestWorkPost::add_exclude_uid(const int64_t& uid)
{
    m_excludeUids.push_back(uid);
}

void CLWRequestWorkPost::clear_diffusion2group()
{
    m_grpid = 0;
    m_excludeUids.clear();
}

Json::Value CLWRequestWorkPost::serialize_rawdata() const
{
    Json::Value rawdata(Json::objectValue);
    rawdata["type"] = m_type;
    rawdata["attributes"] = attributes().to_json();
    // Without a group the excluded uids are not sent either.
    if (m_grpid != 0) {
        Json::Value group(Json::objectValue);
        group["grpid"] = Json::Int64(m_grpid);
        group["member_role"] = m_memberRole;
        group["recursive"] = m_recursive;
        Json::Value excluded(Json::arrayValue);
        for (int64_t uid : m_excludeUids) {
            excluded.append(Json::Int64(uid));
        }
        group["exclude_uids"] = excluded;
        rawdata["diffusion2group"] = group;
    }
    return rawdata;
}

std::vector<AttributePtr> CLWRequestWorkPost::members() const
{
    std::vector<AttributePtr> list;
    for (int i = 0; i < member_count(); ++i) {
        list.emplace_back(member_at(i));
    }
    return list;
}

IAttribute* CLWResponseWorkPost::attachment_at(int position) const
{
    return litework::attribute_at(m_attachments, position);
}

void CLWResponseWorkPost::unserialize_rawdata(const Json::Value& rawdata)
{
    m_workid = member_int64(rawdata, "workid", 0);
    m_ctime = member_int64(rawdata, "ctime", 0);
    read_attribute_member(rawdata, "attachments", m_attachments);
}

void CLWWorkPostExecutor::after_request(bool ok)
{
    if (!ok) {
        return;
    }
    const CLWRequestWorkPost& post = *request();
    CLWResponseWorkPost& answer = *response();
    // Only code 0 with the new work's id is an accepted post; anything else
    // would cache a work that does not exist.
    if (answer.server_code() != 0 || answer.workid() <= 0) {
        answer.set_error(kNotAccepted);
        return;
    }

    // The poster is cached as a member with value 0: the user's id goes into slaveid and the name
    // into the text.
    AttributePtr poster = make_attribute(kAttrMember, 0, signed_in_name().c_str());
    poster->set_slaveid(signed_in_uid());
    std::vector<AttributePtr> list{poster};
    append_present(list, post.content());
    append_present(list, post.title());
    append_present(list, post.orgid());
    list.insert(list.end(), answer.attachments().begin(), answer.attachments().end());
    const std::vector<AttributePtr> members = post.members();
    list.insert(list.end(), members.begin(), members.end());
    const std::vector<AttributePtr> custom = post.custom_attributes();
    list.insert(list.end(), custom.begin(), custom.end());
    // Stamped before save_work so that the attributes carry the server's id and time when they are
    // saved.
    stamp_created(list, answer.workid(), answer.workid(), answer.ctime());

    CLWDatabase& db = CLWDatabase::instance();
    std::lock_guard<std::mutex> lock(db.mutex());
    db.save_work(answer.workid(), post.type(), answer.ctime(), list);
}

} // namespace litework
} // namespace ov
