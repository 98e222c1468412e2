#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/contacts/AbstractTreeModel.h"
#include "client/contacts/OrgNodes.h"

#include <map>
#include <string>

// The organisation directory as a tree: one top-level row per organisation
// (in the core's order; later additions sorted among the unpinned ones),
// departments and members below, loaded from the core when a group is first
// opened, and a "新组织邀请" row on top while invitations are pending. One
// instance, shared by the organisation tree, the pickers and the cards; the
// organisation tree's controller deletes it. GUI thread.
class OrgModel : public AbstractTreeModel {
    Q_OBJECT
public:
    static OrgModel* instance(bool create);
    ~OrgModel() override;

    // 0 gives the tree root; null for a group not loaded.
    NodeData* findGroupNode(unsigned groupId) const;
    // Reads the group's departments and members once; false for a group not loaded.
    bool loadGroup(unsigned groupId);
    bool isRootGroup(unsigned groupId) const;
    // The organisation's former position among the organisations, or -1.
    int removeGroup(unsigned rootGroupId);
    bool removeOrgInvite(unsigned groupId);
    void clearInvites(bool withReminders);
    // Moves the row as pinned or unpinned; the caller stores the change.
    bool setGroupTopmost(const QModelIndex& index, bool pin);

    const OrgInviteGroupNode& inviteGroup() const { return m_inviteGroup; }
    // The model index of a node of this tree (invalid for the root).
    QModelIndex indexOfNode(const NodeData* node) const;

public slots:
    void slotEvent_orgChanged(Orvan::DATA_CHANGE_TYPE type, uint root_grpid, std::string name);
    void slotEvent_orgInvite(Orvan::OrgInvite invite);

private:
    OrgModel();
    void loadInvites();
    void loadRootGroups();
    void loadFullGroup(OrgGroupNode& group, std::vector<uint32_t>& uids);
    void loadLimitedGroup(OrgGroupNode& group);
    void fillMemberNode(OrgMemberNode& node, const Orvan::MemberNameUid& member) const;
    void fillGroupNode(OrgGroupNode& node, const Orvan::GroupInfo& info) const;
    void insertRootGroup(const OrgGroupNode& node, int position);
    void releaseGroupNode(OrgGroupNode& node);
    void refreshOrg(unsigned rootGroupId, const std::string& name);
    bool invitesShown() const { return !m_inviteGroup.invites.empty(); }
    // 1 while the invitation row is shown on top.
    int inviteRows() const { return m_root.children.value(0) == &m_inviteGroup ? 1 : 0; }
    void showInviteRow();
    void handToValidation(OrgInviteData& invite);

    OrgGroupNode m_root;
    OrgInviteGroupNode m_inviteGroup;
    std::map<unsigned, OrgGroupNode*> m_groups;
};
