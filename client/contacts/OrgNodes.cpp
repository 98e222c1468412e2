/*
 * Orders a group's members for display and copies a core invitation into its tree node.
 */
#include "client/contacts/OrgNodes.h"

#include "core/db/DirectoryRecords.h"

bool OrgMemberNode::operator<(const OrgMemberNode& b) const
{
    // Equal positive locations tie whatever the pinyin, and the stable list sort keeps their
    // loaded order.
    if (location > 0)
        return b.location > 0 && location > b.location;
    if (b.location > 0)
        return false;
    if (uid != 0 && joined()) {
        if (!b.joined())
            return true;
    } else if (uid != 0) {
        if (b.uid == 0)
            return true;
        if (b.joined())
            return false;
    } else if (b.uid != 0) {
        return false;
    }
    return pinyin < b.pinyin;
}

// Leaves handled as it was, so reusing a node does not make it pending again.
void OrgInviteData::assign(const Orvan::OrgInvite& invite)
{
    orgId = invite.orgid;
    orgName = QString::fromStdString(invite.org_name);
    groupId = invite.grpid;
    groupName = QString::fromStdString(invite.grp_name);
    fromUid = invite.from_uid;
    fromName = QString::fromStdString(invite.from_name);
    asName = QString::fromStdString(invite.as_name);
}
