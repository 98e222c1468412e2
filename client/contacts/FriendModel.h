#pragma once

#include "client/app/CoreMetaTypes.h"
#include "client/contacts/AbstractTreeModel.h"
#include "client/contacts/FriendNodes.h"

#include <set>
#include <string>
#include <vector>

// The friend tree: "我的手机" on top, "新的好友" while invitations wait,
// "星标好友" while any friend is starred (copies of the starred friends), and
// "我的好友" last. Friends go by pinyin, equal keys in arrival order; the
// first load keeps the core's order. Kept current from the core's friend,
// invitation and name events; also the GUI's cache of the friend list. One
// instance per sign-in; the friend tree's controller deletes it. GUI thread.
class FriendModel : public AbstractTreeModel {
    Q_OBJECT
public:
    static FriendModel* instance(bool create);
    ~FriendModel() override;

    // The friend's record in "我的好友", or null.
    const FriendNode* findFriend(uint32_t uid) const;
    // False when the user is no friend. The caller has told the core.
    bool setStarred(uint32_t uid, bool starred);
    bool removeFriendInvite(uint32_t uid);
    void clearInvites();

    const std::list<FriendInviteNode>& invites() const { return m_newFriends.invites; }

public slots:
    void slotEvent_friendInvite(Orvan::FriendInvite invite);
    void slotEvent_friendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool onlySignature);
    void slotEvent_userNameChanged(uint uid, std::string name);
    void slotEvent_friendInviteDel(std::vector<uint> uids);

private:
    FriendModel();
    void load();
    static FriendNode makeNode(const Orvan::FriendInfo& info);
    void addFriend(const Orvan::FriendInfo& info);
    bool removeFriend(uint32_t uid);
    void updateFriend(const Orvan::FriendInfo& info, bool onlySignature);
    // Puts the record at its pinyin place under the header (shown).
    void insertSorted(FriendGroupNode& group, const FriendNode& node);
    bool removeStarredCopy(uint32_t uid);
    // Shows the header at row 1 unless shown.
    void showHeaderAtRowOne(NodeData& header);
    void hideHeader(NodeData& header);
    QModelIndex headerIndex(NodeData& header) const;
    static FriendNode* findIn(FriendGroupNode& group, uint32_t uid);

    NodeData m_root;
    DeviceRowNode m_devices;
    FriendGroupNode m_friends;
    FriendGroupNode m_starred;
    NewFriendsNode m_newFriends;
    // The requests whose reminder was raised, until they are answered.
    std::set<uint32_t> m_announcedInvites;
};
