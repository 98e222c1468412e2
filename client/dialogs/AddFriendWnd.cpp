#include "client/dialogs/AddFriendWnd.h"

#include "client/app/AvatarMgr.h"
#include "client/app/QtOrvanClient.h"
#include "client/contacts/OrgModel.h"
#include "client/dialogs/FriendLookup.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/framework/InputTipWnd.h"
#include "client/framework/TreeItemDelegate.h"
#include "client/framework/WidgetHelpers.h"
#include "core/client/UserMngr.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeWidget>

namespace {

AddFriendWnd* g_instance = nullptr;

UserMngr* users()
{
    return QtOrvanClient::instance()->UsrMngr();
}

QTreeWidgetItem* groupRow(const OrgGroupNode& group)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, AddFriendWnd::GroupRole, true);
    item->setData(0, AddFriendWnd::IdRole, group.groupId);
    item->setData(0, AddFriendWnd::NameRole, group.name);
    return item;
}

} // namespace

AddFriendWnd* AddFriendWnd::instance(bool create)
{
    if (!g_instance && create)
        g_instance = new AddFriendWnd();
    return g_instance;
}

AddFriendWnd::AddFriendWnd()
{
    loadDescription(":/wnd/addfriend.xml", false);
    setResizable(false);
    m_pages = findChild<QStackedWidget*>("stackedWidget");
    m_info = findChild<QStackedWidget*>("stackedInfo");
    m_avatar = findChild<QLabel*>("labelAvatar");
    m_name = findChild<QLabel*>("labelName");
    m_mobile = findChild<QLineEdit*>("textMobile");
    m_addMember = findChild<QPushButton*>("btnAddOrgMemb");
    m_isFriend = findChild<QPushButton*>("btnIsFriend");
    m_editMobile = findChild<QLineEdit*>("editMobile");
    m_tree = findChild<QTreeWidget*>("treeOrg");
    m_tree->setAttribute(Qt::WA_MacShowFocusRect, false);
    auto* delegate = new TreeItemDelegate(m_tree, false);
    // Names take the whole row: no check box here.
    delegate->showCheckBox = false;
    m_tree->setItemDelegate(delegate);
    fillOrganisations();
    QMetaObject::connectSlotsByName(this);
    m_avatar->setPixmap(QPixmap(":/Res/AddFriend/unselect.png"));
    m_isFriend->hide();
    m_addMember->setEnabled(false);
}

AddFriendWnd::~AddFriendWnd()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void AddFriendWnd::fillOrganisations()
{
    const auto* root = static_cast<const OrgGroupNode*>(OrgModel::instance(true)->findGroupNode(0));
    for (const OrgGroupNode& org : root->childGroups)
        m_tree->addTopLevelItem(groupRow(org));
}

void AddFriendWnd::on_tabAddFriendGroup_buttonPressed(int id)
{
    auto* group = findChild<QButtonGroup*>("tabAddFriendGroup");
    if (QAbstractButton* button = group ? group->button(id) : nullptr)
        button->setChecked(true);
    m_pages->setCurrentIndex(qAbs(id + 2));
}

void AddFriendWnd::on_stackedWidget_currentChanged(int index)
{
    // Enter on the mobile page adds the number.
    if (index == 1)
        findChild<QPushButton*>("btnAddMobile")->setDefault(true);
}

void AddFriendWnd::addGroupRows(QTreeWidgetItem* item, unsigned groupId)
{
    OrgModel* model = OrgModel::instance(true);
    model->loadGroup(groupId);
    const auto* group = static_cast<const OrgGroupNode*>(model->findGroupNode(groupId));
    if (!group)
        return;
    for (const OrgGroupNode& child : group->childGroups)
        item->addChild(groupRow(child));
    for (const OrgMemberNode& member : group->members) {
        // Only joined members with an account.
        if (member.uid == 0 || !member.joined())
            continue;
        auto* row = new QTreeWidgetItem;
        row->setData(0, GroupRole, false);
        row->setData(0, IdRole, member.uid);
        row->setData(0, NameRole, member.name);
        row->setData(0, AvatarRole,
                     QPixmap::fromImage(AvatarMgr::instance(true)->userAvatar(member.uid, QSize(26, 26))));
        item->addChild(row);
    }
}

void AddFriendWnd::on_treeOrg_itemClicked(QTreeWidgetItem* item, int)
{
    if (!item || !item->data(0, GroupRole).toBool())
        return;
    if (item->childCount() == 0)
        addGroupRows(item, item->data(0, IdRole).toUInt());
    item->setExpanded(!item->isExpanded());
}

void AddFriendWnd::on_treeOrg_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current || current->data(0, GroupRole).toBool())
        return;
    showMember(current->data(0, IdRole).toUInt(), current->data(0, NameRole).toString());
}

void AddFriendWnd::showMember(uint32_t uid, const QString& name)
{
    Orvan::UserInfo info;
    if (users()->GetUserInfoFromCMS(uid, info) == Orvan::OK)
        m_mobile->setText(QString::fromStdString(info.mobile));
    m_name->setText(name);
    m_addMember->setEnabled(true);
    QPixmap avatar;
    const QString path = QString::fromStdString(users()->GetUserPhotoPath(uid, true));
    const QImage image = path.isEmpty() ? QImage() : readPictureFile(path);
    if (image.isNull())
        avatar.load(":/Res/Avatar/118.png");
    else
        avatar = QPixmap::fromImage(image);
    m_avatar->setPixmap(avatar.scaled(m_avatar->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const bool isFriend = findFriend(uid);
    m_addMember->setVisible(!isFriend);
    m_isFriend->setVisible(isFriend);
    m_info->setCurrentIndex(1);
}

void AddFriendWnd::on_btnAddOrgMemb_clicked()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (item && !item->data(0, GroupRole).toBool())
        openRosterRequest(item->data(0, IdRole).toUInt());
}

void AddFriendWnd::on_btnAddMobile_clicked()
{
    const QString mobile = m_editMobile->text();
    static const QRegularExpression pattern("^(1[\\d]{10})$");
    if (!pattern.match(mobile).hasMatch()) {
        InputTipWnd tip(tr("手机号错误，请重新输入"), m_editMobile, 0);
        tip.exec();
        return;
    }
    uint32_t uid = 0;
    const Orvan::ERROR_CODE error = users()->GetUidByMobile(mobile.toStdString(), uid);
    if (error != Orvan::OK) {
        msgBox(tr("提示"), QtOrvanClient::errorText(error));
        return;
    }
    RosterRequestWnd request(uid, QString::fromStdString(users()->GetUserNameFromDB(uid)), mobile, this);
    request.exec();
}
