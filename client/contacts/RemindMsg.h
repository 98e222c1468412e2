#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One row of the unread-reminder list: a room with unread messages (a copy of
// its session row), the pending invitations of one category, or a general
// reminder with its own action.
struct RemindMsg {
    enum Kind { Room = 0, Invite = 1, Other = 2 };
    enum Category { FriendRequests = 0, OrgInvites = 1 };

    int kind = Room;

    // Room reminder.
    std::string roomId;
    int roomType = 0;
    QString name;
    int msgType = 0;
    uint32_t senderId = 0;
    QString senderName;
    QString text;
    bool defaultName = false;
    bool muted = false;
    int unreadCount = 0;
    std::vector<uint32_t> atUids;
    std::vector<std::string> atNames;
    bool atMe = false;
    bool recalled = false;

    // Invitation reminder.
    int category = FriendRequests;
    int count = 0;

    // General reminder (count above is its badge).
    int id = 0;
    QString title;
    QString label;
    std::function<void(int)> action;
};

Q_DECLARE_METATYPE(RemindMsg*)
