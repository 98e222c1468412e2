/*
 * Connects the form's friend tree to its model, painter and menus, and turns clicks into actions
 * by the flags of the node behind the index. The two menus are built once; the friend menu's
 * entries are adjusted to the row before it opens. Menu commands get no friend passed in: they ask
 * chosen(), which prefers the friend stored while a menu is open and otherwise takes the current
 * row. Windows outside the tree are reached through RosterWindows.
 */
#include "client/contacts/RosterView.h"

#include "client/app/ChatOpeners.h"
#include "client/app/ProfileCards.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/contacts/ContactsCore_p.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/FriendTreeDelegate.h"
#include "client/contacts/RosterWindows.h"
#include "client/framework/MediaLibrary.h"
#include "client/framework/Menu.h"
#include "core/base/LogWriter.h"
#include "core/client/UserMngr.h"

#include <QHeaderView>

RosterView::RosterView(RosterWindows& windows)
    : m_windows(windows), m_friendMenu(std::make_unique<Menu>()), m_deviceMenu(std::make_unique<Menu>())
{
    Menu* menu = m_friendMenu.get();
    // The send, star and delete actions are kept as members because their state depends on the
    // row. The star action starts without text; slotContextMenu sets it at each opening.
    m_sendAction = menu->addAction(tr("发送消息"), this, &RosterView::slotSingleChat);
    menu->addSeparator();
    menu->addAction(tr("查看名片"), this, &RosterView::slotShowProfile);
    menu->addAction(tr("消息记录"), this, &RosterView::slotMsgRecord);
    menu->addSeparator();
    m_starAction = menu->addAction(QString(), this, &RosterView::slotMarkStar);
    m_deleteAction = menu->addAction(tr("删除好友"), this, &RosterView::slotDelFriend);
    m_deviceMenu->addAction(tr("打开发送窗口"), this, &RosterView::slotOpenWnd);
}

RosterView::~RosterView()
{
    // Still null if setupUi found no tree, in which case the delete does nothing.
    delete m_model;
    destroySound();
}

// Without the tree, the model stays null and nothing is connected; repaint and currentNode test
// m_tree for that case.
void RosterView::setupUi(QWidget* mainForm)
{
    m_tree = mainForm->findChild<QTreeView*>("treeFriend");
    if (!m_tree) {
        LogWriter::WriteWarning("The main form has no friend tree");
        return;
    }
    m_model = FriendModel::instance(true);
    m_tree->setModel(m_model);
    // The view does not take ownership of a delegate, so the tree is made its parent to free it.
    m_tree->setItemDelegate(new FriendTreeDelegate(m_tree));
    m_tree->setIndentation(0);
    m_tree->header()->hide();
    // A single click already toggles a group, so expansion on double click would toggle it once
    // more.
    m_tree->setExpandsOnDoubleClick(false);
    // With this policy the tree emits customContextMenuRequested, on which slotContextMenu
    // depends.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    new AbstractViewEventFilter(m_tree, 1);
    m_tree->expand(m_model->index(m_model->rowCount() - 1, 0));
    connect(m_tree, &QTreeView::clicked, this, &RosterView::slotClicked);
    connect(m_tree, &QTreeView::doubleClicked, this, &RosterView::slotDoubleClicked);
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &RosterView::slotContextMenu);
}

void RosterView::repaint()
{
    if (m_tree)
        m_tree->viewport()->update();
}

void RosterView::handleKeyPress(QKeyEvent*) {}

NodeData* RosterView::currentNode() const
{
    return m_tree ? m_tree->currentIndex().data().value<NodeData*>() : nullptr;
}

// Returns a copy, not a node, so the result outlives changes to the model. A current row that is
// not a friend gives uid 0, on which the commands do nothing.
RosterView::Chosen RosterView::chosen() const
{
    if (m_menuFriend.uid != 0)
        return m_menuFriend;
    const NodeData* node = currentNode();
    if (!node || node->flags != kFriendFlags)
        return Chosen();
    // The cast relies on the flags test above: other kinds of row are not FriendNodes.
    const auto* row = static_cast<const FriendNode*>(node);
    return Chosen{row->uid, row->starred};
}

void RosterView::slotClicked(const QModelIndex& index)
{
    const NodeData* node = index.data().value<NodeData*>();
    // The low bit marks a group row. The new-friends row is left out although it may carry the
    // bit, because it opens a window on double click instead of unfolding.
    if (node && (node->flags & 1) && node->flags != kNewFriendsFlags)
        m_tree->setExpanded(index, !m_tree->isExpanded(index));
}

void RosterView::slotDoubleClicked(const QModelIndex& index)
{
    const NodeData* node = index.data().value<NodeData*>();
    if (!node)
        return;
    if (node->flags == kFriendFlags)
        openSingleChat(static_cast<const FriendNode*>(node)->uid);
    else if (node->flags == kDeviceRowFlags)
        m_windows.openDeviceChat();
    else if (node->flags == kNewFriendsFlags)
        m_windows.showFriendRequest(0);
}

// The row is the tree's current one; the position serves just to place the menu. Rows other than
// friends and own devices open none.
void RosterView::slotContextMenu(const QPoint& pos)
{
    const NodeData* node = currentNode();
    if (!node)
        return;
    Menu* menu = nullptr;
    Chosen chosenFriend;
    if (node->flags == kFriendFlags) {
        const auto* row = static_cast<const FriendNode*>(node);
        const bool online = contacts::online();
        // On the user's own row, star and delete are hidden. Being offline leaves the actions
        // visible but disables them, sending included.
        const bool other = row->uid != contacts::myUid();
        m_starAction->setText(row->starred ? tr("取消星标") : tr("设置星标"));
        m_starAction->setVisible(other);
        m_starAction->setEnabled(online);
        m_sendAction->setEnabled(online);
        m_deleteAction->setVisible(other);
        m_deleteAction->setEnabled(online);
        menu = m_friendMenu.get();
        chosenFriend = Chosen{row->uid, row->starred};
    } else if (node->flags == kDeviceRowFlags) {
        menu = m_deviceMenu.get();
    }
    if (!menu)
        return;
    // The menu runs an event loop: the model may change before a command runs.
    m_menuFriend = chosenFriend;
    menu->exec(m_tree->viewport()->mapToGlobal(pos));
    // Cleared only after exec returns, so a command run from the menu still finds its friend, and
    // later commands go by the current row again.
    m_menuFriend = Chosen();
}

void RosterView::slotSingleChat()
{
    if (const uint32_t uid = chosen().uid)
        openSingleChat(uid);
}

void RosterView::slotShowProfile()
{
    if (const uint32_t uid = chosen().uid)
        openPersonalCard(uid, 0, 0);
}

void RosterView::slotMarkStar()
{
    // Taken once, so the client and the model receive the same new state: a friend starred when
    // the menu opened is unstarred in both, even if the row has changed since.
    const Chosen row = chosen();
    if (row.uid == 0)
        return;
    QtOrvanClient::instance()->UsrMngr()->SetStarFriend(row.uid, !row.starred);
    m_model->setStarred(row.uid, !row.starred);
}

void RosterView::slotDelFriend()
{
    if (const uint32_t uid = chosen().uid)
        m_windows.confirmDelFriend(uid);
}

void RosterView::slotMsgRecord()
{
    // The history window is addressed by room, so the friend's uid is first turned into the id of
    // their single chat.
    if (const uint32_t uid = chosen().uid)
        m_windows.showRoomHistory(1, IMBusinessMngr::GetRoomIdForSingleChat(uid));
}

void RosterView::slotOpenWnd()
{
    m_windows.openDeviceChat();
}

void RosterView::slotOpenCard() {}

void RosterView::slotDeviceMsgRecord() {}
