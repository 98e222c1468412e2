#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

// Where the conversation-opening functions send their requests: the
// conversation windows install themselves; tests install a recorder. Each
// request opens the window or raises the one open for the same room.
class IChatOpeners {
public:
    virtual ~IChatOpeners() = default;
    virtual void openSingleChat(uint32_t uid) = 0;
    // option goes unchanged to the group and bulletin windows.
    virtual void openGroupChat(const std::string& roomId, const QString& name, int option) = 0;
    virtual void openBulletinChat(const std::string& roomId, const QString& name, int option) = 0;
    virtual void openDeviceChat() = 0;
    virtual void openAssistChat() = 0;
    // The window of the mass messages read.
    virtual void openMassChat() = 0;
    // A group room made from the organisation group (or, for group id 0, from
    // the user ids), opened in a new window in its creating state.
    virtual void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) = 0;
    // A new mass message to the members of the organisation group.
    virtual void openGrpSendMsgWnd(uint32_t groupId) = 0;
    // The bulletin editor of the bulletin room, one per room.
    virtual void showBulletinEditorWnd(const std::string& roomId, const QString& groupName) = 0;
    // The open conversation window of the room (the own-devices and customer
    // service windows included), or null; never creates one.
    virtual QWidget* chatWndOfRoom(const std::string& roomId) = 0;
};

// Installs the conversation windows (not owned; null: none) and returns the
// ones installed before, or null.
IChatOpeners* setChatOpeners(IChatOpeners* openers);

// Nothing opens while no conversation windows are installed.
void openSingleChat(uint32_t uid);
void openGroupChat(const std::string& roomId, const QString& name, int option);
void openDeviceChat();
void openAssistChat();
// Creates the group room and opens its window; nothing without openers.
void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId);
void openGrpSendMsgWnd(uint32_t groupId);
void showBulletinEditorWnd(const std::string& roomId, const QString& groupName);
// By room type: 1 single chat (the peer from the room id), 2 group chat,
// 3 bulletin (option 0), 4 own devices, 5 mass messages, 6 customer service;
// false, with nothing opened, for any other type.
bool openChatByRoomType(int roomType, const std::string& roomId, const QString& name, int option);
// Null while no conversation windows are installed.
QWidget* chatWndOfRoom(const std::string& roomId);
