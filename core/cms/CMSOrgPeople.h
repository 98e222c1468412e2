#pragma once

#include "core/cms/CMSData.h"

#include <cstddef>
#include <functional>

// The members and invited people of an organisation's groups, handed out one
// by one to whoever stores them: by default from the groups' own vectors.
class ORVANCORE_API CMSOrgPeople {
public:
    using MemberFn = std::function<void(const CMSData::member_t&)>;
    using InviteFn = std::function<void(const CMSData::invite_t&)>;

    virtual ~CMSOrgPeople() = default;
    // The group's members the signed-in user may see, in order.
    virtual void ForEachMember(const CMSData::org_t& org, const CMSData::group_t& group,
                               const MemberFn& each) const
    {
        (void)org;
        for (const CMSData::member_t& member : group.members)
            each(member);
    }
    virtual void ForEachInvite(const CMSData::org_t& org, const CMSData::group_t& group,
                               const InviteFn& each) const
    {
        (void)org;
        for (const CMSData::invite_t& invite : group.invited)
            each(invite);
    }
    // At least as many as the two above hand out for the group alone.
    virtual size_t MostPeople(const CMSData::group_t& group) const
    {
        return group.members.size() + group.invited.size();
    }
};
