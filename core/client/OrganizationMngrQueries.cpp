// The directory queries of the organisation manager: each one is answered by
// the user database and its organisation trees.
#include "core/client/OrganizationMngr.h"

#include "core/db/UserDB.h"

#include <algorithm>

std::vector<Orvan::GroupInfo> OrganizationMngr::GetRootGroups()
{
    return Users().GetRootGroups();
}

// The result goes into the caller's map, here and in the other queries that take an out parameter.
void OrganizationMngr::GetMyOrgId2Name(std::map<unsigned, std::string>& out)
{
    Users().GetMyOrgId2Name(out);
}

std::vector<Orvan::GroupInfo> OrganizationMngr::GetMyGroups(unsigned uid)
{
    return Users().GetMyGroups(uid);
}

std::vector<Orvan::GroupInfo> OrganizationMngr::GetChildrenGroups(unsigned grpid)
{
    return Users().GetChildrenGroups(grpid);
}

// The database's int result is passed on unchanged.
int OrganizationMngr::SetGroupTopmost(unsigned grpid, bool top)
{
    return Users().SetGroupTopmost(grpid, top);
}

int OrganizationMngr::GetGroupTopmost(unsigned grpid)
{
    return Users().GetGroupTopmost(grpid);
}

std::vector<Orvan::MemberNameUid> OrganizationMngr::GetMembers(unsigned grpid)
{
    return Users().GetMembers(grpid);
}

void OrganizationMngr::GetGrpMembers(unsigned grpid, std::vector<Orvan::MemberNameUid>& out)
{
    Users().GetGrpMembers(grpid, out);
}

void OrganizationMngr::GetOrgMembers(unsigned org_id, std::map<unsigned, std::string>& out)
{
    Users().GetOrgMembers(org_id, out);
}

// The database counts by organisation id, so the group is translated first; any group of the
// organisation can be given, not just its root.
int OrganizationMngr::GetOrgCount(unsigned grpid, bool distinct)
{
    UserDB& db = Users();
    return db.GetOrgCount(db.GetOrgIdOfGroup(grpid), distinct);
}

int OrganizationMngr::GetGrpCount(unsigned grpid, bool distinct)
{
    return Users().GetGrpCount(grpid, distinct);
}

std::vector<unsigned> OrganizationMngr::GetAllMembersOfGroup(unsigned grpid)
{
    return Users().GetAllMembersOfGroup(grpid);
}

// The database call comes first because it fills orgid, which the group lookup needs. On false,
// grpids is not filled in. UpdateMemberInfo and Invite2Group rely on this result to detect unknown
// members.
bool OrganizationMngr::GetMemberInfo(uint64_t mid, Orvan::MemberInfo& out)
{
    if (!Users().GetMemberInfo(mid, out))
        return false;
    out.grpids = GetMemberInGroups(out.orgid, mid);
    return true;
}

bool OrganizationMngr::GetMemberNameUid(uint64_t mid, unsigned grpid, Orvan::MemberNameUid& out)
{
    return Users().GetMemberNameUid(mid, grpid, out);
}

std::vector<Orvan::MemberInfo> OrganizationMngr::GetMembersOfUser(unsigned uid)
{
    std::vector<Orvan::MemberInfo> members = Users().GetMembersOfUser(uid);
    // Taken by reference so that the groups land in the returned records. Each record has its own
    // lookup, since a user's memberships may lie in different organisations.
    for (Orvan::MemberInfo& member : members)
        member.grpids = GetMemberInGroups(member.orgid, member.id);
    return members;
}

// The group comes first here, while the database's GetMemberIdByGroup takes the user first. Both
// are plain unsigned, so the compiler does not notice a swap.
uint64_t OrganizationMngr::GetMemberId(unsigned grpid, unsigned uid)
{
    return Users().GetMemberId(grpid, uid);
}

std::vector<unsigned> OrganizationMngr::GetMemberInGroups(unsigned org_id, const uint64_t& mid)
{
    return Users().GetMemberInGroups(org_id, mid);
}

std::vector<std::string> OrganizationMngr::GetFullOrgPath(unsigned grpid)
{
    return Users().GetFullOrgPath(grpid);
}

std::vector<unsigned> OrganizationMngr::GetOrgAdmins(unsigned root_grpid)
{
    return Users().GetOrgAdmins(root_grpid);
}

// Searches the administrator list of the root group; an empty list gives false.
bool OrganizationMngr::IsOrgAdmin(unsigned uid, unsigned root_grpid)
{
    const std::vector<unsigned> admins = GetOrgAdmins(root_grpid);
    return std::find(admins.begin(), admins.end(), uid) != admins.end();
}

// Reads the invitations that HandleOrgInvite stores and ResponseInvite deletes once they are
// settled.
std::vector<Orvan::OrgInvite> OrganizationMngr::GetOrgInviteList()
{
    return Users().GetOrgInviteList();
}

bool OrganizationMngr::IsLocalOrgInvite(unsigned grpid)
{
    return Users().IsOrgInviteStored(grpid);
}

// Clears the local list only; the server is not told, so the invitations are neither accepted nor
// refused.
void OrganizationMngr::ClearOrgInviteList()
{
    Users().ClearOrgInvites();
}

std::vector<Orvan::GroupInfo> OrganizationMngr::SearchForGroups(const std::string& key)
{
    return Users().SearchForGroups(key);
}

// The default for most is SIZE_MAX, which in effect means no limit.
std::vector<Orvan::MemberNameUid> OrganizationMngr::SearchForMembers(const std::string& key, size_t most)
{
    return Users().SearchForMembers(key, most);
}

// Takes a group id and translates it, unlike the database call, which wants the organisation id.
int OrganizationMngr::GetOrgInviteFlag(unsigned grpid)
{
    UserDB& db = Users();
    return db.GetOrgInviteFlag(db.GetOrgIdOfGroup(grpid));
}

// Any nonzero value from the database counts as limited.
bool OrganizationMngr::IsLimitViewMember(unsigned root_grpid)
{
    return Users().IsLimitViewMember(root_grpid) != 0;
}

bool OrganizationMngr::IsUserInLocalOrgs(unsigned uid)
{
    return Users().IsUserInLocalOrgs(uid);
}

// Static, as the id alone decides: 0x500000007 has the low half 7 and is joined, 0x500000000 has 0
// and is not.
bool OrganizationMngr::IsMemberJoined(const uint64_t& mid)
{
    return Orvan::IsJoinedMemberId(mid);
}
