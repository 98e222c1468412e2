#pragma once

#include "client/app/ChatOpeners.h"

#include <functional>

class BaseWnd;

// The program's conversation windows behind the open functions: each request
// raises the window open for the room or creates the kind's window, which is
// registered in ChatWndRegistry under its room. Installed by the main window.
// GUI thread.
class ConversationOpeners : public IChatOpeners {
public:
    void openSingleChat(uint32_t uid) override;
    void openGroupChat(const std::string& roomId, const QString& name, int option) override;
    void openBulletinChat(const std::string& roomId, const QString& name, int option) override;
    void openDeviceChat() override;
    void openAssistChat() override;
    void openMassChat() override;
    void createGroupChat(const std::vector<uint32_t>& uids, uint32_t groupId) override;
    void openGrpSendMsgWnd(uint32_t groupId) override;
    void showBulletinEditorWnd(const std::string& roomId, const QString& groupName) override;
    QWidget* chatWndOfRoom(const std::string& roomId) override;

    // The open window of the room raised and answered, else the one create
    // makes (null: none), registered under roomId, shown, then handed to
    // opened. A new window reads its first page when shown, so marking its
    // room read belongs in opened: the page still sees the unread count.
    static QWidget* showChatWnd(const std::string& roomId, const std::function<BaseWnd*()>& create,
                                const std::function<void()>& opened = {});
};
