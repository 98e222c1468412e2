#include "client/pickers/RoomInviteWnd.h"

#include "client/app/ChatOpeners.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/app/User.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

RoomInviteWnd* g_instance = nullptr;

const int kRecentContacts = 20;

// The main window's new-room button, wherever this component is linked in.
const bool g_installed = [] {
    shellWindows().showNewRoomPicker = [] {
        RoomInviteWnd* picker = RoomInviteWnd::instance(true);
        picker->setWindowTitle(RoomInviteWnd::tr("创建群聊"));
        picker->setLimit(100);
        picker->showWindow(true);
    };
    return true;
}();

OrganizationMngr* orgs()
{
    return QtOrvanClient::instance()->OrgMngr();
}

uint32_t myUid()
{
    const User* user = User::instance(false);
    return user ? user->uid : 0;
}

QString nameOf(uint32_t uid)
{
    return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid));
}

} // namespace

RoomInviteWnd* RoomInviteWnd::instance(bool create)
{
    if (!g_instance && create)
        g_instance = new RoomInviteWnd(nullptr, QString(), std::string());
    return g_instance;
}

RoomInviteWnd::RoomInviteWnd(QWidget* parent, const QString& title, const std::string& roomId)
    : ContactPickerWnd(
          parent, Texts{":/wnd/groupinvite.xml", tr("已选联系人：%1/%2"), tr("已经达到最大人数"), 2, true},
          1000),
      m_roomId(roomId)
{
    setResizable(false);
    setupUi();
    setupGroupBox();
    if (const User* user = User::instance(false))
        addInvitee(user->uid, user->name);
    if (!title.isEmpty())
        setWindowTitle(title);
}

RoomInviteWnd::~RoomInviteWnd()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void RoomInviteWnd::fillRecent()
{
    std::vector<uint32_t> uids = QtOrvanClient::instance()->IMMngr()->GetLatestContacts();
    if (uids.size() > kRecentContacts)
        uids.resize(kRecentContacts);
    for (uint32_t uid : uids)
        m_recent->addItem(personRow(uid, nameOf(uid), userAvatar(uid)));
}

void RoomInviteWnd::setupGroupBox()
{
    m_groupBoxWidget = new QWidget(m_tree->viewport());
    m_groupBoxWidget->setObjectName("groupBoxWidget");
    auto* layout = new QHBoxLayout(m_groupBoxWidget);
    layout->setContentsMargins(0, 0, 6, 0);
    m_groupBox = new QCheckBox(m_groupBoxWidget);
    m_groupBox->setObjectName("boxAddGroup");
    m_groupBox->setFixedSize(16, 16);
    layout->addWidget(m_groupBox, 0, Qt::AlignRight);
    m_groupBoxWidget->hide();
    m_hoverFilter = new AbstractViewEventFilter(m_tree, 3);
    connect(m_groupBox, &QCheckBox::clicked, this, &RoomInviteWnd::slotGrpBoxClicked);
    connect(m_hoverFilter, &AbstractViewEventFilter::itemWidgetShow, this,
            &RoomInviteWnd::slotOrgTreeItemWidgetShow);
}

void RoomInviteWnd::addInvitee(uint32_t uid, const QString& name)
{
    if (m_initialMembers.insert(uid).second)
        addPickedUser(uid, name, userAvatar(uid));
}

void RoomInviteWnd::setLimit(int count)
{
    ContactPickerWnd::setLimit(count);
}

void RoomInviteWnd::togglePerson(const PersonClick& click)
{
    if (click.uid == myUid())
        return;
    ContactPickerWnd::togglePerson(click);
}

void RoomInviteWnd::removePickedRow(QListWidgetItem* row)
{
    if (row && row->data(IdRole).toUInt() == myUid())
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

void RoomInviteWnd::slotOrgTreeItemWidgetShow(const QModelIndex& index, QWidget** widget)
{
    *widget = nullptr;
    if (!index.isValid() || !index.data(GroupRole).toBool())
        return;
    const uint32_t groupId = index.data(IdRole).toUInt();
    // Whole organisations only for their administrators.
    if (!index.parent().isValid() && !orgs()->IsOrgAdmin(myUid(), groupId))
        return;
    const std::vector<unsigned> members = orgs()->GetAllMembersOfGroup(groupId);
    const bool all =
        std::all_of(members.begin(), members.end(), [this](unsigned uid) { return isPicked(uid); });
    m_groupBox->setChecked(all);
    *widget = m_groupBoxWidget;
}

void RoomInviteWnd::slotGrpBoxClicked()
{
    const QPoint pos = m_tree->viewport()->mapFromGlobal(QCursor::pos());
    if (QTreeWidgetItem* row = m_tree->itemAt(pos))
        toggleGroupMembers(m_groupBox->isChecked(), row);
}

void RoomInviteWnd::toggleGroupMembers(bool checked, QTreeWidgetItem* row)
{
    const std::vector<unsigned> members = orgs()->GetAllMembersOfGroup(row->data(0, IdRole).toUInt());
    // Members picked already count again.
    if (checked && limit() < pickedCount() + static_cast<int>(members.size())) {
        msgBox(tr("添加失败"), tr("该组织下的人数超过可添加的最大人数。"));
        m_groupBox->setChecked(false);
        return;
    }
    for (unsigned uid : members) {
        if (!checked)
            removePickedUser(uid);
        else if (!isPicked(uid))
            addPickedUser(uid, nameOf(uid), userAvatar(uid));
    }
    markGroupRows(row, checked);
}

void RoomInviteWnd::markGroupRows(QTreeWidgetItem* row, bool checked)
{
    for (int i = 0; i < row->childCount(); ++i) {
        QTreeWidgetItem* child = row->child(i);
        if (child->data(0, GroupRole).toBool())
            markGroupRows(child, checked);
        else if (child->data(0, IdRole).toUInt() != myUid())
            setPickedMark(child->data(0, IdRole).toUInt(), 0, checked);
    }
}

void RoomInviteWnd::on_btnMainOK_clicked()
{
    if (refuseOffline())
        return;
    if (m_roomId.empty()) {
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
