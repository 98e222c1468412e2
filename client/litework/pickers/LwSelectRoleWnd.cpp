/*
 * Lets the user choose whom a work is sent to, in one of two modes kept in selectMode. In mode 0 a
 * click on a company or department stores it in scopeType and scopeId and fills the picked list
 * with its members; in mode 1 persons are picked from the tree through ContactPickerWnd. Switching
 * tabs drops the picks and puts the signed-in user back in. OK copies the uids of the picked list
 * to m_result in either mode. The lists and delegates come from setupUi(), which must run before
 * the tabs or scopes are used.
 */
#include "client/litework/pickers/LwSelectRoleWnd.h"

#include "client/app/CoreManagers.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/StatusPixmaps.h"
#include "client/contacts/OrgPickerRows.h"
#include "client/framework/ListItemDelegate.h"
#include "client/framework/SignedInUid.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>

#include <climits>
#include <map>
#include <set>
#include <vector>

namespace {

const int kPersonHeight = 36;
const int kGroupHeight = 30;
const int kCompanyIcon = 63;
const int kDepartmentIcon = 64;
// Keys of the company and department rows, apart from user ids.
const uint32_t kScopeKeyBase = 0x80000000u;

using managers::orgs;

QString nameOf(uint32_t uid)
{
    return QString::fromStdString(QtOrvanClient::instance()->UsrMngr()->GetUserNameFromDB(uid));
}

// Both scope ids start at 0, meaning that the row is no scope, and the caller fills in at most
// one. The row belongs to the caller until it is added to a list.
QListWidgetItem* commonRow(uint32_t key, const QString& caption, const QPixmap& icon)
{
    auto* row = new QListWidgetItem;
    row->setData(ContactPickerWnd::IdRole, key);
    row->setData(ContactPickerWnd::NameRole, caption);
    row->setData(ContactPickerWnd::AvatarRole, icon);
    row->setData(LwSelectRoleWnd::OrgIdRole, 0u);
    row->setData(LwSelectRoleWnd::GroupIdRole, 0u);
    row->setSizeHint(QSize(0, kPersonHeight));
    return row;
}

} // namespace

LwSelectRoleWnd::LwSelectRoleWnd(QWidget* parent, const std::string& text)
    : ContactPickerWnd(parent,
                       Texts{":/wnd/LiteWork/lwgroupinvite.xml", tr("已选联系人：%1"), QString(), 1, true, true},
                       INT_MAX),
      m_text(text)
{
}

LwSelectRoleWnd::~LwSelectRoleWnd() = default;

// The base call comes first, as findChild() needs the widgets it builds. The delegate must be in
// place before fillCommonList(), which marks the user's own row in it.
void LwSelectRoleWnd::setupUi()
{
    ContactPickerWnd::setupUi();
    setResizable(false);
    setWindowTitle(tr("发送范围"));
    m_common = findChild<QListWidget*>(QStringLiteral("listCommonUse"));
    m_common->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_commonDelegate = new ListItemDelegate(m_common, true);
    m_common->setItemDelegate(m_commonDelegate);
    fillCommonList();
    connect(m_common, &QListWidget::itemClicked, this, &LwSelectRoleWnd::slotCommonListItemClicked);
    fillTreeRows();
    // The window opens in the common scope mode, where the listed people are not picks and cannot
    // be taken out.
    m_pickedDelegate->showRemoveButton = false;
    if (const User* user = User::instance(false))
        addInvitee(user->uid, user->name);
}

// Each scope row gets the next free key from the growing row count: with two companies they take
// 0x80000000 and 0x80000001, and the first department takes 0x80000002. The delegate marks rows by
// these keys, so they must be unique and must not equal a uid.
void LwSelectRoleWnd::fillCommonList()
{
    std::map<unsigned, std::string> companies;
    orgs()->GetMyOrgId2Name(companies);
    for (const auto& company : companies) {
        QListWidgetItem* row = commonRow(kScopeKeyBase + m_common->count(),
                                         tr("全公司（") + QString::fromStdString(company.second) + tr("）"),
                                         getStatusPixmap(kCompanyIcon));
        row->setData(OrgIdRole, company.first);
        m_common->addItem(row);
    }
    for (const Orvan::GroupInfo& group : orgs()->GetMyGroups(signedInUid())) {
        QListWidgetItem* row = commonRow(kScopeKeyBase + m_common->count(),
                                         tr("我所在部门（") + QString::fromStdString(group.name) + tr("）"),
                                         getStatusPixmap(kDepartmentIcon));
        row->setData(GroupIdRole, group.id);
        m_common->addItem(row);
    }
    const uint32_t me = signedInUid();
    m_common->addItem(commonRow(me, tr("我自己"), userAvatar(me)));
    // The user's own row is marked from the start and stays so; UncheckAllItem() passes over it.
    m_commonDelegate->setUidSelected(me, true);
}

void LwSelectRoleWnd::fillTreeRows()
{
    m_tree->clear();
    OrgPickerRows::addOrganisations(m_tree, kGroupHeight);
    auto* friends = new QTreeWidgetItem;
    friends->setData(0, GroupRole, true);
    // Id 0 is the sign by which fillGroupRow() and offersGroupBox() know the friends row.
    friends->setData(0, IdRole, 0u);
    friends->setData(0, NameRole, tr("我的好友"));
    friends->setSizeHint(0, QSize(0, kGroupHeight));
    m_tree->addTopLevelItem(friends);
}

// Rows with an id are departments or the like and go to the base class. The friends row is filled
// here from the friend list, and each new row belongs to its parent once added.
bool LwSelectRoleWnd::fillGroupRow(QTreeWidgetItem* row)
{
    if (row->data(0, IdRole).toUInt() != 0)
        return ContactPickerWnd::fillGroupRow(row);
    for (const Orvan::FriendInfo& f : QtOrvanClient::instance()->UsrMngr()->GetFriendList()) {
        auto* person = new QTreeWidgetItem;
        person->setData(0, GroupRole, false);
        person->setData(0, IdRole, f.uid);
        person->setData(0, NameRole, QString::fromStdString(f.name));
        person->setData(0, AvatarRole, userAvatar(f.uid));
        person->setSizeHint(0, QSize(0, kPersonHeight));
        row->addChild(person);
    }
    return true;
}

// The friends row gets no box for picking all of it at once, since it stands for no group.
bool LwSelectRoleWnd::offersGroupBox(uint32_t groupId, bool) const
{
    return groupId != 0;
}

// A uid is taken once until DataMemberClear() empties the set, so repeated calls do not list the
// person twice.
void LwSelectRoleWnd::addInvitee(uint32_t uid, const QString& name)
{
    if (m_addedOnce.insert(uid).second)
        addPickedUser(uid, name, userAvatar(uid));
}

// Keeps the common list in step with the marks the base class handles. The delegate's marks are no
// model data, so the viewport is told to repaint.
void LwSelectRoleWnd::setPickedMark(uint32_t uid, int cardKind, bool on)
{
    if (m_commonDelegate)
        m_commonDelegate->setUidSelected(uid, on);
    ContactPickerWnd::setPickedMark(uid, cardKind, on);
    if (m_common)
        m_common->viewport()->update();
}

// The user always stays among the recipients, so a click on the own row changes nothing.
void LwSelectRoleWnd::togglePerson(const PersonClick& click)
{
    if (click.uid == signedInUid())
        return;
    ContactPickerWnd::togglePerson(click);
}

// Every way of removing a picked row ends here, so the two guards hold for all of them. A null row
// passes them in mode 1 and goes on to the base class.
void LwSelectRoleWnd::removePickedRow(QListWidgetItem* row)
{
    // The common scope's list shows a scope, not picks.
    if (selectMode == 0 || (row && row->data(IdRole).toUInt() == signedInUid()))
        return;
    ContactPickerWnd::removePickedRow(row);
}

void LwSelectRoleWnd::removeInviteItem(QListWidgetItem* row)
{
    removePickedRow(row);
}

void LwSelectRoleWnd::slotRemoveInviteItem(const QModelIndex& index)
{
    removePickedRow(m_pickedList->item(index.row()));
}

// Calls the base version by name, which leaves the marks of the common list alone. The map itself
// is not emptied here, because the loop runs over it.
void LwSelectRoleWnd::clearPicked()
{
    for (const auto& entry : picked())
        ContactPickerWnd::setPickedMark(entry.first, 0, false);
    m_pickedList->clear();
}

// clearPicked() needs picked() to know which marks to take off, so the map may be cleared only
// after it.
void LwSelectRoleWnd::DataMemberClear()
{
    clearPicked();
    m_addedOnce.clear();
    picked().clear();
    m_result.clear();
}

// Leaves the window without a scope: no scope row marked, the list empty, scopeType 0. The caller
// has to fill the list again.
void LwSelectRoleWnd::UncheckAllItem()
{
    for (int i = 0; i < m_common->count(); ++i) {
        const uint32_t key = m_common->item(i)->data(IdRole).toUInt();
        if (key != signedInUid())
            m_commonDelegate->setUidSelected(key, false);
    }
    m_common->viewport()->update();
    m_pickedList->clear();
    scopeId = 0;
    scopeType = 0;
}

// The row for the user alone has neither id, so a click on it does nothing.
void LwSelectRoleWnd::slotCommonListItemClicked(QListWidgetItem* item)
{
    if (!item)
        return;
    if (item->data(OrgIdRole).toUInt() != 0)
        selectScope(item, true, false);
    else if (item->data(GroupIdRole).toUInt() != 0)
        selectScope(item, false, false);
}

// The id may be a company's or a department's. Companies come first in the list and the last match
// is kept, so a department wins over a company with the same number. Selecting is forced, so
// calling this twice does not clear the scope again.
void LwSelectRoleWnd::preselectScope(uint32_t id)
{
    QListWidgetItem* found = nullptr;
    for (int i = 0; i < m_common->count(); ++i) {
        QListWidgetItem* row = m_common->item(i);
        if (row->data(OrgIdRole).toUInt() == id || row->data(GroupIdRole).toUInt() == id)
            found = row;
    }
    if (found)
        selectScope(found, found->data(OrgIdRole).toUInt() == id, true);
}

// A click on the selected scope clears it, one on another scope selects that
// one. The list shows whom the work reaches: a whole company, or a department
// with its sub-departments (a post to a department reaches them too); without
// a scope, the user alone.
void LwSelectRoleWnd::selectScope(QListWidgetItem* row, bool company, bool forced)
{
    const uint32_t key = row->data(IdRole).toUInt();
    // Has to be read before UncheckAllItem() wipes the marks; afterwards every scope would look
    // unselected and a second click could not clear it.
    const bool select = forced || m_commonDelegate->selectedUids.count(key) == 0;
    UncheckAllItem();
    m_commonDelegate->setUidSelected(key, select);
    if (select) {
        if (company) {
            std::map<unsigned, std::string> members;
            orgs()->GetOrgMembers(row->data(OrgIdRole).toUInt(), members);
            for (const auto& member : members)
                appendScopeMember(member.first, QString::fromStdString(member.second));
        } else {
            // A person may belong to several of the sub-departments but is listed once. Uid 0 is
            // skipped.
            std::set<unsigned> listed;
            for (unsigned uid : orgs()->GetAllMembersOfGroup(row->data(GroupIdRole).toUInt())) {
                if (uid != 0 && listed.insert(uid).second)
                    appendScopeMember(uid, nameOf(uid));
            }
        }
        // 1 stands for a company, 2 for a department. When a scope is cleared this is not reached,
        // and both values keep the 0 set by UncheckAllItem().
        scopeType = company ? 1 : 2;
        scopeId = row->data(company ? OrgIdRole : GroupIdRole).toUInt();
        m_scopeText = row->data(NameRole).toString().toStdString();
    } else if (const User* user = User::instance(false)) {
        appendScopeMember(user->uid, user->name);
    }
    updateCounter();
}

// Writes straight to the visible list, past picked() and m_addedOnce, so a scope's members do not
// count as single picks.
void LwSelectRoleWnd::appendScopeMember(uint32_t uid, const QString& name)
{
    QListWidgetItem* row = personRow(uid, name, userAvatar(uid));
    row->setData(Qt::CheckStateRole, Qt::Unchecked);
    m_pickedList->addItem(row);
    m_pickedList->scrollToItem(row);
}

// Clicks the button instead of calling the slot, so that the tab's look changes along with the
// mode. Without such a button nothing happens.
void LwSelectRoleWnd::showRecentTab()
{
    if (auto* tab = findChild<QAbstractButton*>(QStringLiteral("tabRecently")))
        tab->click();
}

void LwSelectRoleWnd::showGroupTab()
{
    if (auto* tab = findChild<QAbstractButton*>(QStringLiteral("tabInviteGroup")))
        tab->click();
}

// The data must be cleared before addInvitee(), which would otherwise refuse the user as already
// added. The marks are wiped before fillCommonList(), since that marks the user's own row again.
void LwSelectRoleWnd::on_tabRecently_clicked()
{
    selectMode = 0;
    DataMemberClear();
    m_common->clear();
    m_commonDelegate->selectedUids.clear();
    fillCommonList();
    if (const User* user = User::instance(false))
        addInvitee(user->uid, user->name);
    m_pickedDelegate->showRemoveButton = false;
    updateCounter();
}

// The tree is rebuilt, so boxes and opened groups from an earlier visit are gone. Picks made here
// can be removed, hence the button.
void LwSelectRoleWnd::on_tabInviteGroup_clicked()
{
    selectMode = 1;
    DataMemberClear();
    fillTreeRows();
    if (const User* user = User::instance(false))
        addInvitee(user->uid, user->name);
    m_pickedDelegate->showRemoveButton = true;
    updateCounter();
}

void LwSelectRoleWnd::on_btnMainOK_clicked()
{
    setResult(0);
    accept();
    // The method runs on after accept(), so a caller waiting in exec() finds the list filled when
    // it gets control back. The uids keep the order shown.
    m_result.clear();
    for (int i = 0; i < m_pickedList->count(); ++i)
        m_result.append(m_pickedList->item(i)->data(IdRole).toUInt());
}

void LwSelectRoleWnd::closeEvent(QCloseEvent* event)
{
    setResult(2);
    ContactPickerWnd::closeEvent(event);
}

void LwSelectRoleWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->ignore();
    QDialog::keyPressEvent(event);
}

// Goes to QDialog directly, so ContactPickerWnd takes no part in a cancel, and m_result keeps what
// it held.
void LwSelectRoleWnd::reject()
{
    QDialog::reject();
}
