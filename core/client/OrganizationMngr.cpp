/*
 * Keeps the stored organisation directory in step with the management server and sends the user's
 * organisation requests. A change notice or RequestUpdateOrgData leads to SendStructRequest with
 * the stored versions; the reply comes back through HandleData, is stored, freed and then
 * announced. Invitation notices are stored and announced directly. The user's own operations run
 * synchronously on stack requests, while asynchronous ones are allocated with new because
 * HandleData frees them. The user database, reached through the data model, is the state these
 * paths share.
 */
#include "core/client/OrganizationMngr.h"

#include "core/base/LogWriter.h"
#include "core/client/OrgChangedEvent.h"
#include "core/client/OrgInviteEvent.h"
#include "core/client/OrvanClient.h"
#include "core/cms/CMSClient.h"
#include "core/cms/CMSConfirmInviteData.h"
#include "core/cms/CMSGetOrgInfoData.h"
#include "core/cms/CMSGetStructGroupsData.h"
#include "core/cms/CMSInvite2GroupData.h"
#include "core/cms/CMSInvite2GroupV2.h"
#include "core/cms/CMSLogMask_p.h"
#include "core/cms/CMSQuitOrgData.h"
#include "core/cms/CMSStructGroupChanged.h"
#include "core/cms/CMSUpdateMemberInfoData.h"
#include "core/db/OrvanDataModel.h"
#include "core/db/UserDB.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "core/im/IMStateRecords.h"

#include <malloc.h>

#include <exception>
#include <memory>

namespace {

// Notices of another type, or with a subtype other than these two, are ignored without a log line.
constexpr int kNoticeType = 15000;
constexpr int kOrgChangedNotice = 104;
constexpr int kOrgInviteNotice = 106;

} // namespace

OrganizationMngr::OrganizationMngr(OrvanClient* client) : BusinessMngr(client)
{
    IMClient::Instance()->RegisterHandler(IMDATA_NOTIFY, this);
}

OrganizationMngr::~OrganizationMngr() = default;

// Takes ownership before anything else, so the request is freed on every path, exceptions
// included. An exception goes no further than the log.
void OrganizationMngr::HandleData(CMSData& data)
{
    std::unique_ptr<CMSData> request(&data);
    try {
        if (data.type == 12000 && data.subtype == 101)
            CMSGetOrgInfo(data);
        else if (data.type == 13000 && data.subtype == 101) {
            // The changes own their ids and names and so outlive the reply. After the reset below,
            // data refers to freed memory and must not be used.
            const std::vector<OrgChange> changes = CMSGetStructGroups(data);
            // A large organisation's reply and its storing leave hundreds of
            // megabytes freed that the allocator would otherwise keep for the
            // whole run: they go back to the system before anyone is told.
            request.reset();
            malloc_trim(0);
            for (const OrgChange& change : changes)
                RaiseOrgChanged(change.change, change.root_grpid, change.name);
        } else if (data.type == 14000)
            BusinessMngr::HandleData(data);
    } catch (const std::exception& e) {
        LogWriter::WriteError(std::string("OrganizationMngr reply handling failed: ") + e.what());
    }
}

void OrganizationMngr::HandleError(CMSData& data)
{
    BusinessMngr::HandleError(data);
}

void OrganizationMngr::CMSGetOrgInfo(CMSData&)
{
    // The reply is only logged by its parser; nothing is stored.
}

// Stores each organisation of the reply and collects what to announce, raising nothing itself, so
// that HandleData can free the reply first.
std::vector<OrganizationMngr::OrgChange> OrganizationMngr::CMSGetStructGroups(CMSData& data)
{
    std::vector<OrgChange> changes;
    auto& reply = static_cast<CMSGetStructGroupsData&>(data);
    // A failed reply must stop here: with its group ids missing, the removal loop below would
    // delete the organisations that were asked for.
    if (reply.transport_code != 0 || reply.result_code != 0) {
        HandleError(reply);
        return changes;
    }
    UserDB& db = Users();
    // Read before anything is stored, since it decides between added and changed. With {10:
    // version 3} stored and groups 10 and 20 in the reply, 10 is reported as changed and 20 as
    // added.
    const std::map<uint32_t, uint64_t> stored = StoredVersions();
    const unsigned me = MyUserId();
    for (const CMSData::org_t& org : reply.organizations) {
        Orvan::DATA_CHANGE_TYPE change = Orvan::DATA_ADDED;
        // The members and invited people are read from the reply as they are stored.
        if (stored.count(org.grpid)) {
            db.UpdateOrgStruct(org, reply);
            change = Orvan::DATA_CHANGED;
        } else {
            db.SaveOrgStruct(org, reply);
        }
        // Runs after the structure is stored, so that the memberships it brought are already in
        // the database.
        db.DeleteInvitesOfJoinedGroups(org.orgid, me);
        changes.push_back({change, org.grpid, org.name});
    }
    // An organisation that was asked for but is absent from grpids no longer exists for this user.
    // Asked for 10 and 11 and answered with 10 alone, the loop deletes 11 and reports it removed,
    // without a name.
    for (const auto& asked : reply.orgs) {
        if (reply.grpids.count(asked.first))
            continue;
        db.DeleteOrgByRootGroup(asked.first);
        changes.push_back({Orvan::DATA_REMOVED, asked.first, std::string()});
    }
    return changes;
}

// The event is filled before it is handed to NotifyEvent and not touched afterwards, as the
// receiver may free it.
void OrganizationMngr::RaiseOrgChanged(Orvan::DATA_CHANGE_TYPE change, unsigned root_grpid,
                                       const std::string& name)
{
    auto* event = new OrgChangedEvent(change);
    event->root_grpid = root_grpid;
    event->name = name;
    NotifyEvent(event);
}

// Filters from cheap to costly: kind of data, sender, then type and subtype of the body. Only then
// is the full text parsed by a handler.
bool OrganizationMngr::HandleIMData(IMData* data)
{
    auto* notice = dynamic_cast<IMDataNotify*>(data);
    if (!notice || notice->subType != 0)
        return true;
    // The sender is checked before the body is read, so a notice from another address can neither
    // start a request nor store an invitation.
    if (!IMDomain::IsServiceSender(notice->from)) {
        LogWriter::WriteWarning("Organisation notice from a foreign address dropped: " + notice->from);
        return true;
    }
    int type = 0;
    int subtype = 0;
    if (!CMSData::ParseTypeSubtype(notice->body, type, subtype) || type != kNoticeType)
        return true;
    try {
        if (subtype == kOrgChangedNotice)
            HandleOrgChanged(notice->body);
        else if (subtype == kOrgInviteNotice)
            HandleOrgInvite(notice->body);
    } catch (const std::exception& e) {
        LogWriter::WriteError(std::string("OrganizationMngr notice handling failed: ") + e.what());
    }
    return true;
}

// Asks for the organisation only when the notice is newer than the stored copy. With version 7
// stored, a notice of 7 is ignored and one of 8 sends a request carrying 7; an organisation not
// yet stored is asked for with version 0.
void OrganizationMngr::HandleOrgChanged(const std::string& text)
{
    CMSStructGroupChanged notice;
    if (!notice.Parse(text.c_str())) {
        LogWriter::WriteError("CMS Response string parse failed, json:\n" + MaskCmsText(text));
        return;
    }
    const std::map<uint32_t, uint64_t> stored = StoredVersions();
    auto it = stored.find(notice.grpid);
    const uint64_t version = it == stored.end() ? 0 : it->second;
    if (it != stored.end() && version >= notice.version)
        return;
    SendStructRequest({{notice.grpid, version}}, 1, true);
}

void OrganizationMngr::HandleOrgInvite(const std::string& text)
{
    CMSInvite2GroupV2 notice;
    if (!notice.Parse(text.c_str())) {
        LogWriter::WriteError("Parse OrgInvite json failed, json: \n" + MaskCmsText(text));
        return;
    }
    // A refused notice carries no invitation to store.
    if (notice.result_code != 0)
        return;
    UserDB& db = Users();
    // Nothing to accept when the user already belongs to the group; the
    // inviter usually does.
    if (db.IsUserInGroup(Client()->GetMyUserId(), notice.grpinfo.grpid))
        return;
    Orvan::OrgInvite invite;
    invite.orgid = notice.orginfo.orgid;
    invite.org_name = notice.orginfo.name;
    invite.grpid = notice.grpinfo.grpid;
    invite.grp_name = notice.grpinfo.name;
    invite.from_uid = notice.from.uid;
    invite.from_name = notice.from.realname;
    invite.as_name = notice.name;
    // Stored before the event is raised, so that a receiver reading the invitation list finds it
    // there.
    db.AddOrgInvite(invite);
    NotifyEvent(new OrgInviteEvent(invite));
}

// Sends the stored versions of all organisations in one request with part_update 0, where a single
// notice uses 1. Organisations missing from the answer are then deleted by CMSGetStructGroups.
void OrganizationMngr::RequestUpdateOrgData()
{
    SendStructRequest(StoredVersions(), 0, false);
}

// The orgs map travels with the request because the reply handler compares it with the groups
// returned, to find removed organisations.
void OrganizationMngr::SendStructRequest(std::map<uint32_t, uint64_t> orgs, int part_update, bool defer)
{
    auto* request = new CMSGetStructGroupsData();
    request->passport = Passport();
    request->orgs = std::move(orgs);
    request->part_update = part_update;
    CMSClient::Instance()->Request(this, request, false, kCmsTimeoutMs, defer);
}

void OrganizationMngr::GetOrgInfo(unsigned org_id)
{
    auto* request = new CMSGetOrgInfoData();
    request->passport = Passport();
    request->orgid = org_id;
    CMSClient::Instance()->Request(this, request, false, kCmsTimeoutMs, false);
}

// Group 0 counts as done without a request. The server wants the organisation id, so it is looked
// up from the group; nothing is deleted locally here.
Orvan::ERROR_CODE OrganizationMngr::QuitOrg(unsigned grpid)
{
    if (grpid == 0)
        return Orvan::OK;
    CMSQuitOrgData request;
    request.passport = Passport();
    request.orgid = Users().GetOrgIdOfGroup(grpid);
    return RunSync(request);
}

// The invitee's details come from the member record that ties uid to grpid, so a user without such
// a record gives PARAMETER_ERR before anything is sent.
Orvan::ERROR_CODE OrganizationMngr::Invite2Group(unsigned uid, unsigned grpid)
{
    if (uid == 0 || grpid == 0)
        return Orvan::PARAMETER_ERR;
    Orvan::MemberInfo member;
    const uint64_t mid = Users().GetMemberIdByGroup(uid, grpid);
    if (mid == 0 || !GetMemberInfo(mid, member))
        return Orvan::PARAMETER_ERR;
    CMSInvite2GroupData request;
    request.passport = Passport();
    request.grpid = grpid;
    request.invitee.uid = member.uid;
    request.invitee.mobile = member.mobile;
    // A member record without a name falls back to the user's own name.
    request.invitee.name = member.name.empty() ? Users().GetUserName(uid) : member.name;
    request.invitee.email = member.email;
    request.invitee.telphone = member.telephone;
    request.invitee.position = member.position;
    return RunSync(request);
}

Orvan::ERROR_CODE OrganizationMngr::ResponseInvite(unsigned grpid, bool agree, const std::string& name)
{
    if (grpid == 0)
        return Orvan::OK;
    CMSConfirmInviteData request;
    request.passport = Passport();
    request.grpid = grpid;
    request.name = name;
    request.agree = agree;
    const Orvan::ERROR_CODE result = RunSync(request);
    // The stored invitation also goes when the server says that the group or the invitation no
    // longer exists, as no answer could succeed then. After other errors it stays and can be
    // answered again.
    if (result == Orvan::OK || result == Orvan::CMS_GROUP_NOTEXIST || result == Orvan::CMS_ORGINVITE_INVALID)
        Users().DeleteOrgInvite(grpid);
    return result;
}

// Sends only the fields that differ from the stored record: if just the email was edited, the map
// holds that one entry. An unknown member, or one without an organisation, returns OK and sends
// nothing.
Orvan::ERROR_CODE OrganizationMngr::UpdateMemberInfo(const Orvan::MemberInfo& info)
{
    Orvan::MemberInfo stored;
    if (!GetMemberInfo(info.id, stored))
        return Orvan::OK;
    const unsigned orgid = Users().GetOrgIdOfMember(info.id);
    if (orgid == 0)
        return Orvan::OK;
    std::map<std::string, std::string> changed;
    if (info.name != stored.name)
        changed["name"] = info.name;
    if (info.email != stored.email)
        changed["email"] = info.email;
    if (info.telephone != stored.telephone)
        changed["telphone"] = info.telephone;
    // Custom data is compared in its JSON form, which is also what is sent.
    const std::string custom = CMSData::CustomListToJson(info.custom_data);
    if (custom != CMSData::CustomListToJson(stored.custom_data))
        changed["custom_data"] = custom;
    if (changed.empty())
        return Orvan::OK;

    CMSUpdateMemberInfoData request;
    request.passport = Passport();
    request.orgid = orgid;
    request.uid = stored.uid;
    request.memberinfo = std::move(changed);
    Orvan::ERROR_CODE result = RunSync(request);
    // The local record is written only after the server accepted the change. WRITE_DB_FAILED
    // therefore means that the server already has the new values.
    if (result == Orvan::OK && !Users().UpdateMemberInfo(info))
        result = Orvan::WRITE_DB_FAILED;
    return result;
}

// A nonzero invite flag lets everyone in the organisation invite; otherwise only its
// administrators may.
bool OrganizationMngr::HasAuthForGroupInvite(unsigned grpid)
{
    UserDB& db = Users();
    const unsigned orgid = db.GetOrgIdOfGroup(grpid);
    if (db.GetOrgInviteFlag(orgid) != 0)
        return true;
    return db.IsOrgAdmin(MyUserId(), orgid);
}

// Maps root group id to version, the form that requests carry and that notices and replies are
// looked up in.
std::map<uint32_t, uint64_t> OrganizationMngr::StoredVersions()
{
    std::map<uint32_t, uint64_t> versions;
    for (const auto& entry : Users().GetOrgVersions())
        versions[entry.first] = static_cast<uint64_t>(entry.second);
    return versions;
}

// Read anew for each request, so it names whoever is the current user at that moment.
CMSData::passport_t OrganizationMngr::Passport()
{
    return DataModel()->GetCurrentUser();
}

unsigned OrganizationMngr::MyUserId()
{
    return Client()->GetMyUserId();
}

UserDB& OrganizationMngr::Users()
{
    return DataModel()->GetUserDB();
}
