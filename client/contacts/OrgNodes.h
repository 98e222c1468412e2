#pragma once

#include "client/contacts/NodeData.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <list>

namespace Orvan {
struct OrgInvite;
}

// The records of the organisation tree. Readers cast a row's NodeData by its
// whole flags word: 0x11 OrgGroupNode, 0x12 OrgMemberNode, 0x21 the
// invitation row, 0x22 OrgInviteData.
enum OrgNodeFlags : int32_t {
    kOrgGroupFlags = 0x11,
    kOrgMemberFlags = 0x12,
    kOrgInviteGroupFlags = 0x21,
    kOrgInviteFlags = 0x22,
};

struct OrgMemberNode : NodeData {
    OrgMemberNode() { flags = kOrgMemberFlags; }

    // Joined members have no invitation id in the high half.
    bool joined() const { return (memberId >> 32) == 0; }
    // Whether this member goes before other (location, then joined,
    // registered, unregistered, then pinyin).
    bool operator<(const OrgMemberNode& other) const;

    uint64_t memberId = 0;
    uint32_t uid = 0; // 0: no account yet
    QString name;
    QString pinyin;
    int32_t location = 0; // greater first; 0 or less: none
};

// The tree root (group id 0), an organisation or a department. Its children
// list points into its own lists: the groups first, then the members.
struct OrgGroupNode : NodeData {
    OrgGroupNode() { flags = kOrgGroupFlags; }

    uint32_t groupId = 0;
    QString name;
    std::list<OrgGroupNode> childGroups;
    std::list<OrgMemberNode> members;
    QString pinyin;
    bool pinned = false;
    bool limitedView = false; // organisations only: members hidden from non-admins
};

// One pending invitation into an organisation group; the group id names it.
struct OrgInviteData : NodeData {
    OrgInviteData() { flags = kOrgInviteFlags; }
    void assign(const Orvan::OrgInvite& invite);

    uint32_t orgId = 0;
    QString orgName;
    uint32_t groupId = 0;
    QString groupName;
    uint32_t fromUid = 0;
    QString fromName;
    QString asName;
    bool handled = false;
};

// The "新组织邀请" row; it holds the pending invitations, newest first, and
// shows no children.
struct OrgInviteGroupNode : NodeData {
    OrgInviteGroupNode() { flags = kOrgInviteGroupFlags; }

    QString label;
    std::list<OrgInviteData> invites;
};

Q_DECLARE_METATYPE(OrgInviteData*)
