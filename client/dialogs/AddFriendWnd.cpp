/*
 * Offers two ways to a friend request: picking a member in a lazily filled organisation tree, or
 * looking up a typed mobile number. Selecting a member row fills the details page, and the add
 * button then reads the tree's current row. Server calls run in the pool and hand back a closure
 * that updates the widgets. One shared pointer holds the open window and is cleared by its
 * destructor.
 */
#include "client/dialogs/AddFriendWnd.h"

#include "client/app/CoreManagers.h"
#include "client/app/QtOrvanClient.h"
#include "client/contacts/OrgModel.h"
#include "client/contacts/OrgPickerRows.h"
#include "client/dialogs/FriendLookup.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "client/framework/AvatarPicture.h"
#include "client/framework/InputTipWnd.h"
#include "client/framework/PlainText.h"
#include "client/framework/PoolWork.h"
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

AddFriendWnd* g_addFriendWnd = nullptr;

} // namespace

AddFriendWnd* AddFriendWnd::instance(bool create)
{
    if (!g_addFriendWnd && create)
        g_addFriendWnd = new AddFriendWnd();
    return g_addFriendWnd;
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
    OrgPickerRows::addOrganisations(m_tree);
    // Slots are connected by object name only after the widget pointers are set and the first rows
    // added, so signals from the setup do not run them.
    QMetaObject::connectSlotsByName(this);
    m_avatar->setPixmap(QPixmap(":/Res/AddFriend/unselect.png"));
    m_isFriend->hide();
    // Stays disabled until showMember has a member to offer.
    m_addMember->setEnabled(false);
}

AddFriendWnd::~AddFriendWnd()
{
    if (g_addFriendWnd == this)
        g_addFriendWnd = nullptr;
}

void AddFriendWnd::on_tabAddFriendGroup_buttonPressed(int id)
{
    auto* group = findChild<QButtonGroup*>("tabAddFriendGroup");
    // Checks the button on press already, so that it matches the page shown by the line below.
    if (QAbstractButton* button = group ? group->button(id) : nullptr)
        button->setChecked(true);
    // QButtonGroup numbers buttons without an explicit id from -2 downwards, so -2 gives page 0
    // and -3 gives |-3 + 2| = page 1.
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
    // Looked up after loadGroup; a group that is still unknown adds no rows, and since the item
    // then has no children, the next click tries again.
    const auto* group = static_cast<const OrgGroupNode*>(model->findGroupNode(groupId));
    if (!group)
        return;
    OrgPickerRows::addGroupContent(item, *group);
}

void AddFriendWnd::on_treeOrg_itemClicked(QTreeWidgetItem* item, int)
{
    if (!item || !item->data(0, GroupRole).toBool())
        return;
    // Children are fetched on the first click and reused later. They are added before the row is
    // toggled, so the first click already opens onto them.
    if (item->childCount() == 0)
        addGroupRows(item, item->data(0, IdRole).toUInt());
    item->setExpanded(!item->isExpanded());
}

void AddFriendWnd::on_treeOrg_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    // A group row or an empty selection leaves the last member on the details page.
    if (!current || current->data(0, GroupRole).toBool())
        return;
    showMember(current->data(0, IdRole).toUInt(), current->data(0, NameRole).toString());
}

void AddFriendWnd::showMember(uint32_t uid, const QString& name)
{
    // The mobile number comes from the management server, off the GUI
    // thread; it is shown while the member is still the one shown.
    m_shownUid = uid;
    runInPool(this, [this, uid]() -> GuiAnswer {
        Orvan::UserInfo info;
        if (managers::users()->GetUserInfoFromCMS(uid, info) != Orvan::OK)
            return nullptr;
        return [this, uid, mobile = QString::fromStdString(info.mobile)] {
            // If member 7 is chosen and then member 9 before the first answer arrives, m_shownUid
            // is 9 and the late number of 7 is dropped.
            if (m_shownUid == uid)
                m_mobile->setText(mobile);
        };
    });
    setPlainText(m_name, name);
    m_addMember->setEnabled(true);
    QPixmap avatar;
    const QString path = QString::fromStdString(managers::users()->GetUserPhotoPath(uid, true));
    // No path and an unreadable file both give a null image, which selects the bundled picture
    // below.
    const QImage image = path.isEmpty() ? QImage() : readAvatarFile(path);
    if (image.isNull())
        avatar.load(":/Res/Avatar/118.png");
    else
        avatar = QPixmap::fromImage(image);
    m_avatar->setPixmap(avatar.scaled(m_avatar->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const bool isFriend = findFriend(uid);
    // The two buttons exclude each other: a friend gets the "is friend" button, anyone else the
    // one that adds.
    m_addMember->setVisible(!isFriend);
    m_isFriend->setVisible(isFriend);
    m_info->setCurrentIndex(1);
}

void AddFriendWnd::on_btnAddOrgMemb_clicked()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    // The current row may have moved on to a group while a member is still displayed, so the row
    // type is tested again here.
    if (item && !item->data(0, GroupRole).toBool())
        openRosterRequest(item->data(0, IdRole).toUInt());
}

void AddFriendWnd::on_btnAddMobile_clicked()
{
    const QString mobile = m_editMobile->text();
    // Accepts exactly eleven digits starting with 1; spaces, a country prefix or a shorter number
    // bring up the input tip and no look-up starts.
    static const QRegularExpression pattern("^(1[\\d]{10})$");
    if (!pattern.match(mobile).hasMatch()) {
        InputTipWnd tip(tr("手机号错误，请重新输入"), m_editMobile, 0);
        tip.exec();
        return;
    }
    // The management server may take seconds to answer: the look-up runs in
    // the pool and the window stays responsive, its button waiting.
    setMobileLookupBusy(true);
    // The number is captured by value, so the request shows the one that was looked up.
    runInPool(this, [this, mobile]() -> GuiAnswer {
        uint32_t uid = 0;
        const Orvan::ERROR_CODE error = managers::users()->GetUidByMobile(mobile.toStdString(), uid);
        // The name is read only for a found user, and in the pool as well, which leaves the
        // closure nothing but display work.
        const std::string name = error == Orvan::OK ? managers::users()->GetUserNameFromDB(uid) : std::string();
        return [this, mobile, error, uid, name] {
            // Released before the dialogs: exec() returns only when the request is closed, and the
            // field and button would stay locked until then.
            setMobileLookupBusy(false);
            if (error != Orvan::OK) {
                msgBox(tr("提示"), QtOrvanClient::errorText(error));
                return;
            }
            RosterRequestWnd request(uid, QString::fromStdString(name), mobile, this);
            request.exec();
        };
    });
}

void AddFriendWnd::setMobileLookupBusy(bool busy)
{
    findChild<QPushButton*>("btnAddMobile")->setEnabled(!busy);
    // Read-only, not disabled, so the number remains readable and selectable during the wait.
    m_editMobile->setReadOnly(busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
