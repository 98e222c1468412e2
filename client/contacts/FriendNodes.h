#pragma once

#include "client/contacts/NodeData.h"

#include <QString>

#include <cstdint>
#include <list>

// The records of the friend tree. Readers cast a row's NodeData by its whole
// flags word: 1 FriendGroupNode, 0x41 NewFriendsNode, 0x52 DeviceRowNode,
// 0x32 FriendNode, 0x42 FriendInviteNode.
enum FriendNodeFlags : int32_t {
    kFriendGroupFlags = 0x01,
    kNewFriendsFlags = 0x41,
    kDeviceRowFlags = 0x52,
    kFriendFlags = 0x32,
    kFriendInviteFlags = 0x42,
};

struct FriendNode : NodeData {
    FriendNode() { flags = kFriendFlags; }

    uint32_t uid = 0;
    QString name;
    QString note;
    QString signature;
    QString pinyin; // ordering key
    bool starred = false;
};

// One received friend invitation; handled is used by the validation window's
// list only (accepted or refused there).
struct FriendInviteNode : NodeData {
    FriendInviteNode() { flags = kFriendInviteFlags; }

    uint32_t uid = 0;
    QString name;
    QString note;
    bool handled = false;
};

// A header row with its name ("我的好友", "星标好友", "新的好友").
struct FriendHeaderNode : NodeData {
    QString name;
};

// "我的好友" or "星标好友": the friends by value, in display order; the
// header's children point at them.
struct FriendGroupNode : FriendHeaderNode {
    FriendGroupNode() { flags = kFriendGroupFlags; }

    std::list<FriendNode> entries;
};

// "新的好友": the waiting invitations, newest first, kept as data only (the
// row shows no children).
struct NewFriendsNode : FriendHeaderNode {
    NewFriendsNode() { flags = kNewFriendsFlags; }

    std::list<FriendInviteNode> invites;
};

// "我的手机", the user's own devices.
struct DeviceRowNode : NodeData {
    DeviceRowNode() { flags = kDeviceRowFlags; }

    QString name;
};
