/*
 * Creates a fixed set of entries once and adapts their state to the member and the sign-in each
 * time popUpFor runs.
 */
#include "client/contacts/MemberMenu.h"

#include "client/app/User.h"
#include "client/contacts/FriendModel.h"

#include <QAction>
#include <QCursor>

MemberMenu::MemberMenu(QWidget* parent) : Menu(parent)
{
    m_sendMsg = addAction(tr("发送消息"));
    m_separator = addSeparator();
    m_showProfile = addAction(tr("查看名片"));
    m_callTA = addAction(tr("@ TA"));
    m_addFriend = addAction(tr("加为好友"));
}

void MemberMenu::popUpFor(uint32_t uid)
{
    const User* user = User::instance(false);
    const bool online = user && user->loggedIn;
    m_separator->setEnabled(online);
    m_showProfile->setEnabled(online);
    m_callTA->setEnabled(online);
    const FriendModel* friends = FriendModel::instance(false);
    // Without a friend model the entry stays visible, since there is no list to find the member
    // in.
    m_addFriend->setVisible(!friends || !friends->findFriend(uid));
    exec(QCursor::pos());
}
