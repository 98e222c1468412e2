#pragma once

#include "client/framework/Menu.h"

#include <cstdint>

class QAction;

// The menu of a member listed in a window: "发送消息", a separator, "查看名片",
// "@ TA" and "加为好友". The window connects the entries to what they do for
// the member it remembers. GUI thread.
class MemberMenu : public Menu {
    Q_OBJECT
public:
    explicit MemberMenu(QWidget* parent);

    QAction* sendMsgAction() const { return m_sendMsg; }
    QAction* showProfileAction() const { return m_showProfile; }
    QAction* callTAAction() const { return m_callTA; }
    QAction* addFriendAction() const { return m_addFriend; }

    // The card and the mention (and the separator) only while signed in,
    // the friend request only for someone not in the roster; then runs at
    // the cursor.
    void popUpFor(uint32_t uid);

private:
    QAction* m_sendMsg;
    QAction* m_separator;
    QAction* m_showProfile;
    QAction* m_callTA;
    QAction* m_addFriend;
};
