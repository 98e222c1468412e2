#pragma once

#include "client/app/ChatOpeners.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// Records the conversations asked for instead of opening them; installed
// while it lives, then the conversation windows before it come back. The
// test names the windows that count as open. Every other request but the
// single chats and group creations is written into opened as one line.
class ChatOpenerRecorder : public IChatOpeners {
public:
    ChatOpenerRecorder() : m_previous(setChatOpeners(this)) {}
    ~ChatOpenerRecorder() override { setChatOpeners(m_previous); }

    void openSingleChat(uint32_t uid) override { singleChats.push_back(uid); }
    void openGroupChat(const std::string& roomId, const QString& name, int option) override
    {
        opened << QString("group %1 %2 %3").arg(QString::fromStdString(roomId), name).arg(option);
    }
    void openBulletinChat(const std::string& roomId, const QString& name, int option) override
    {
        opened << QString("bulletin %1 %2 %3").arg(QString::fromStdString(roomId), name).arg(option);
    }
    void openDeviceChat() override { opened << QStringLiteral("devices"); }
    void openAssistChat() override { opened << QStringLiteral("assist"); }
    void openMassChat() override { opened << QStringLiteral("mass"); }
    void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) override
    {
        groupChats.emplace_back(uids, groupId);
    }
    void openGrpSendMsgWnd(uint32_t groupId) override { opened << QString("grpsend %1").arg(groupId); }
    void showBulletinEditorWnd(const std::string& roomId, const QString& groupName) override
    {
        opened << QString("editor %1 %2").arg(QString::fromStdString(roomId), groupName);
    }
    QWidget* chatWndOfRoom(const std::string& roomId) override
    {
        auto it = openWindows.find(roomId);
        return it == openWindows.end() ? nullptr : it->second;
    }

    std::vector<uint32_t> singleChats;
    std::vector<std::pair<std::vector<uint32_t>, uint32_t>> groupChats;
    std::map<std::string, QWidget*> openWindows;
    QStringList opened;

private:
    IChatOpeners* m_previous;
};

} // namespace ovtest
