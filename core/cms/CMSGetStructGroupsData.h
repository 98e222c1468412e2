#pragma once

#include "core/cms/CMSDataGroup.h"
#include "core/cms/CMSOrgPeople.h"

#include <set>

// The structure of the user's organisations: groups, members and pending invites
// of every organisation whose version differs from the one the client holds.
// A large organisation's member and invite lists are not read into the groups:
// they stay in the reply text and are handed out one by one as they are stored
// (CMSOrgPeople), so the text given to Parse must stay as it is until then
// (the client keeps it until the handler returns).
class CMSGetStructGroupsData : public CMSDataGroup, public CMSOrgPeople {
public:
    CMSGetStructGroupsData() : CMSDataGroup(101) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;
    // Reads one group and its children; false rejects the reply.
    bool ParseGroup(const Json::Value& value, const org_t& org, group_t& group) const;
    // True when the signed-in user administers the organisation.
    bool IsAdminOf(const org_t& org) const;

    void ForEachMember(const org_t& org, const group_t& group, const MemberFn& each) const override;
    void ForEachInvite(const org_t& org, const group_t& group, const InviteFn& each) const override;
    size_t MostPeople(const group_t& group) const override;

    passport_t passport;
    // Root group id to version of the organisations the client holds.
    std::map<uint32_t, uint64_t> orgs;
    int part_update = 0;
    std::set<uint32_t> grpids;
    std::vector<org_t> organizations;

    // One member or invite list left in the reply text: its bytes and the
    // number of its elements.
    struct ReplyList {
        size_t begin = 0;
        size_t end = 0;
        size_t count = 0;
    };

private:
    bool ParseOrg(const Json::Value& value);
    void ParseMembers(const Json::Value& list, const org_t& org, group_t& group) const;
    bool MaySee(const org_t& org, const member_t& member) const;
    // The list a group's "member" or "invited" value names; -1 for none.
    int ReplyListOf(const Json::Value& value) const;
    // Each element of the reply list, read as JSON.
    void ForEachElement(int list, const std::function<void(const Json::Value&)>& each) const;

    const char* m_reply = nullptr;
    std::vector<ReplyList> m_lists;
};
