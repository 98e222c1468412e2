#pragma once

#include "core/client/BusinessMngr.h"
#include "core/cms/CMSData.h"
#include "core/db/DirectoryRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class UserDB;

// Keeps the local organisation directory in step with the management server,
// performs the user's organisation operations and answers the GUI's directory
// queries. Organisations are named by their root group id in events and in
// the admin and visibility queries, by their organisation id elsewhere.
class ORVANCORE_API OrganizationMngr : public BusinessMngr {
public:
    // Registers for the IM notifications (category 16000).
    explicit OrganizationMngr(OrvanClient* client);
    ~OrganizationMngr() override;

    // Owns and frees every request it is handed.
    void HandleData(CMSData& data) override;
    void HandleError(CMSData& data) override;
    // Organisation notices of the management server; always true.
    bool HandleIMData(IMData* data) override;

    // Asks for the structure of every stored organisation; results as events.
    void RequestUpdateOrgData();
    void GetOrgInfo(unsigned org_id);

    // Synchronous requests to the management server.
    Orvan::ERROR_CODE QuitOrg(unsigned grpid);
    Orvan::ERROR_CODE Invite2Group(unsigned uid, unsigned grpid);
    Orvan::ERROR_CODE ResponseInvite(unsigned grpid, bool agree, const std::string& name);
    Orvan::ERROR_CODE UpdateMemberInfo(const Orvan::MemberInfo& info);
    bool HasAuthForGroupInvite(unsigned grpid);

    // Directory queries, answered from the user database.
    std::vector<Orvan::GroupInfo> GetRootGroups();
    void GetMyOrgId2Name(std::map<unsigned, std::string>& out);
    std::vector<Orvan::GroupInfo> GetMyGroups(unsigned uid);
    std::vector<Orvan::GroupInfo> GetChildrenGroups(unsigned grpid);
    int SetGroupTopmost(unsigned grpid, bool top);
    int GetGroupTopmost(unsigned grpid);
    std::vector<Orvan::MemberNameUid> GetMembers(unsigned grpid);
    void GetGrpMembers(unsigned grpid, std::vector<Orvan::MemberNameUid>& out);
    void GetOrgMembers(unsigned org_id, std::map<unsigned, std::string>& out);
    int GetOrgCount(unsigned grpid, bool distinct);
    int GetGrpCount(unsigned grpid, bool distinct);
    std::vector<unsigned> GetAllMembersOfGroup(unsigned grpid);
    bool GetMemberInfo(uint64_t mid, Orvan::MemberInfo& out);
    bool GetMemberNameUid(uint64_t mid, unsigned grpid, Orvan::MemberNameUid& out);
    std::vector<Orvan::MemberInfo> GetMembersOfUser(unsigned uid);
    uint64_t GetMemberId(unsigned grpid, unsigned uid);
    std::vector<unsigned> GetMemberInGroups(unsigned org_id, const uint64_t& mid);
    std::vector<std::string> GetFullOrgPath(unsigned grpid);
    std::vector<unsigned> GetOrgAdmins(unsigned root_grpid);
    bool IsOrgAdmin(unsigned uid, unsigned root_grpid);
    std::vector<Orvan::OrgInvite> GetOrgInviteList();
    bool IsLocalOrgInvite(unsigned grpid);
    void ClearOrgInviteList();
    std::vector<Orvan::GroupInfo> SearchForGroups(const std::string& key);
    // At most `most` records (a list of results cut for the screen).
    std::vector<Orvan::MemberNameUid> SearchForMembers(const std::string& key, size_t most = SIZE_MAX);
    int GetOrgInviteFlag(unsigned grpid);
    bool IsLimitViewMember(unsigned root_grpid);
    bool IsUserInLocalOrgs(unsigned uid);

    // A member has joined when the low half of its id is set.
    static bool IsMemberJoined(const uint64_t& mid);

private:
    void CMSGetOrgInfo(CMSData& data);
    struct OrgChange {
        Orvan::DATA_CHANGE_TYPE change;
        unsigned root_grpid;
        std::string name;
    };
    // Stores the reply; the changes to announce once it is freed.
    std::vector<OrgChange> CMSGetStructGroups(CMSData& data);
    void HandleOrgChanged(const std::string& text);
    void HandleOrgInvite(const std::string& text);
    void RaiseOrgChanged(Orvan::DATA_CHANGE_TYPE change, unsigned root_grpid, const std::string& name);
    std::map<uint32_t, uint64_t> StoredVersions();
    void SendStructRequest(std::map<uint32_t, uint64_t> orgs, int part_update, bool defer);
    CMSData::passport_t Passport();
    unsigned MyUserId();
    UserDB& Users();
};
