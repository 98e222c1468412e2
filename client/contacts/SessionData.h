#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// One row of the recent-session list: a room (or the one row of all mass
// messages) with its latest message. The list model hands out pointers to its
// records; painters and the reminder model read them.
struct SessionData {
    std::string roomId; // empty for the mass-message row
    int roomType = 0;   // Orvan::ROOM_TYPE
    QString name;
    int msgType = 0; // kind of the latest message
    uint32_t senderId = 0;
    QString senderName;
    uint64_t time = 0;
    QString text;
    int unreadCount = 0;
    bool topMost = false;
    bool defaultName = false;
    bool needsRefresh = false;
    bool muted = false;
    std::vector<uint32_t> atUids;
    std::vector<std::string> atNames;
    bool atMe = false;
    std::string msgId;
    bool recalled = false;
};

Q_DECLARE_METATYPE(SessionData*)
