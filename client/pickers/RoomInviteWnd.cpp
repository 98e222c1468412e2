/*
 * Runs one picker in two roles, told apart by whether it holds a room id: without one, OK turns
 * the picked rows into a conversation; with one, OK sends the difference between the people it
 * started with and those picked now. The starting set is whatever went through addInvitee,
 * beginning with the signed-in user in the constructor. The main window's picker is a single
 * instance made on demand and reached through a hook set during static initialisation.
 */
#include "client/pickers/RoomInviteWnd.h"

#include "client/app/ChatOpeners.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/app/User.h"
#include "client/framework/SignedInUid.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QKeyEvent>
#include <QListWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

RoomInviteWnd* g_roomInviteWnd = nullptr;

const int kRecentContacts = 20;

// The main window's new-room button, wherever this component is linked in.
const bool g_roomInviteInstalled = [] {
    // Initialising a constant stores the hook, so no set-up call is needed; the returned true only
    // gives the constant a value. The limit of 100 replaces the constructor's 1000 at each use of
    // the button.
    shellWindows().showNewRoomPicker = [] {
        RoomInviteWnd* picker = RoomInviteWnd::instance(true);
        picker->setWindowTitle(RoomInviteWnd::tr("创建群聊"));
        picker->setLimit(100);
        picker->showWindow(true);
    };
    return true;
}();

} // namespace

RoomInviteWnd* RoomInviteWnd::instance(bool create)
{
    if (!g_roomInviteWnd && create)
        g_roomInviteWnd = new RoomInviteWnd(nullptr, QString(), std::string());
    return g_roomInviteWnd;
}

RoomInviteWnd::RoomInviteWnd(QWidget* parent, const QString& title, const std::string& roomId)
    : ContactPickerWnd(
          parent,
          Texts{":/wnd/groupinvite.xml", tr("已选联系人：%1/%2"), tr("已经达到最大人数"), 2, true, true},
          1000),
      m_roomId(roomId)
{
    setResizable(false);
    setupUi();
    if (const User* user = User::instance(false))
        addInvitee(user->uid, user->name);
    if (!title.isEmpty())
        setWindowTitle(title);
}

RoomInviteWnd::~RoomInviteWnd()
{
    // Pickers made directly by a caller run this too, so only the single instance may clear the
    // pointer.
    if (g_roomInviteWnd == this)
        g_roomInviteWnd = nullptr;
}

void RoomInviteWnd::fillRecent()
{
    addLatestContacts(kRecentContacts);
}

void RoomInviteWnd::addInvitee(uint32_t uid, const QString& name)
{
    // A uid already in the set gets no second row, as when a member list names the user whom the
    // constructor has added.
    if (m_initialMembers.insert(uid).second)
        addPickedUser(uid, name, userAvatar(uid));
}

void RoomInviteWnd::setLimit(int count)
{
    ContactPickerWnd::setLimit(count);
}

void RoomInviteWnd::togglePerson(const PersonClick& click)
{
    if (click.uid == signedInUid())
        return;
    ContactPickerWnd::togglePerson(click);
}

void RoomInviteWnd::removePickedRow(QListWidgetItem* row)
{
    // The row is null when slotRemoveInviteItem gets an invalid index, since item(-1) finds
    // nothing.
    if (row && row->data(IdRole).toUInt() == signedInUid())
        return;
    ContactPickerWnd::removePickedRow(row);
}

void RoomInviteWnd::removeInviteItem(QListWidgetItem* row)
{
    removePickedRow(row);
}

void RoomInviteWnd::slotRemoveInviteItem(const QModelIndex& index)
{
    removePickedRow(m_pickedList->item(index.row()));
}

void RoomInviteWnd::on_btnMainOK_clicked()
{
    if (refuseOffline())
        return;
    if (m_roomId.empty()) {
        // A window with WA_DeleteOnClose is freed only once control is back in the event loop, so
        // the picked rows can still be read after close.
        close();
        startConversation();
    } else {
        accept();
        applyMemberChanges();
        // Shown without exec (never by the chat windows), OK closes too.
        if (isVisible())
            close();
    }
}

void RoomInviteWnd::startConversation()
{
    std::vector<uint32_t> uids;
    for (int i = 0; i < m_pickedList->count(); ++i)
        uids.push_back(m_pickedList->item(i)->data(IdRole).toUInt());
    // The user's own row comes first, so with two rows the last one is the other person.
    if (uids.size() == 2)
        openSingleChat(uids.back());
    else
        createGroupChat(uids, 0);
}

void RoomInviteWnd::applyMemberChanges()
{
    std::set<uint32_t> current;
    for (const auto& entry : picked())
        current.insert(entry.first);
    std::vector<uint32_t> removed;
    std::vector<uint32_t> added;
    // Both ranges must be sorted, which std::set ensures. Started with {1,2,3} and now {1,3,4}: 2
    // is removed, 4 is added.
    std::set_difference(m_initialMembers.begin(), m_initialMembers.end(), current.begin(), current.end(),
                        std::back_inserter(removed));
    std::set_difference(current.begin(), current.end(), m_initialMembers.begin(), m_initialMembers.end(),
                        std::back_inserter(added));
    IMBusinessMngr* im = QtOrvanClient::instance()->IMMngr();
    for (uint32_t uid : removed)
        im->RemoveRoomMember(m_roomId, uid);
    if (!added.empty())
        im->AddRoomMembers(m_roomId, added);
}

void RoomInviteWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->ignore();
    QDialog::keyPressEvent(event);
}

void RoomInviteWnd::reject()
{
    QDialog::reject();
}
