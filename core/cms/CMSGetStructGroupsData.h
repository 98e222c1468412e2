#pragma once

#include "core/cms/CMSDataGroup.h"

#include <set>

// The structure of the user's organisations: groups, members and pending invites
// of every organisation whose version differs from the one the client holds.
class CMSGetStructGroupsData : public CMSDataGroup {
public:
    CMSGetStructGroupsData() : CMSDataGroup(101) {}
    std::string ToJson() override;
    bool Parse(const char* reply) override;
    // Reads one group and its children; false rejects the reply.
    bool ParseGroup(const Json::Value& value, const org_t& org, group_t& group) const;
    // True when the signed-in user administers the organisation.
    bool IsAdminOf(const org_t& org) const;

    passport_t passport;
    // Root group id to version of the organisations the client holds.
    std::map<uint32_t, uint64_t> orgs;
    int part_update = 0;
    std::set<uint32_t> grpids;
    std::vector<org_t> organizations;

private:
    bool ParseOrg(const Json::Value& value);
    void ParseMembers(const Json::Value& list, const org_t& org, group_t& group) const;
};
