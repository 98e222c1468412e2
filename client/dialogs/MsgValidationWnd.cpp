/*
 * Keeps the two invitation lists and puts an InviteItemWidget on each of their rows. Rows present
 * at construction get their widgets from addRowWidgets, later ones when a model emits
 * rowWidgetWanted. Answers given in a row are handled by its widget; changes reported by the
 * client arrive through queued slots, which mark the matching rows as handled or remove them. Page
 * 0 is friends and page 1 organisations throughout, in the tabs, the stack and rowWidget.
 */
#include "client/dialogs/MsgValidationWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/FriendInviteModel.h"
#include "client/contacts/FriendModel.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/contacts/OrgInviteModel.h"
#include "client/contacts/OrgModel.h"
#include "client/dialogs/InviteItemWidget.h"
#include "core/client/OrganizationMngr.h"
#include "core/client/UserMngr.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QListView>
#include <QStackedWidget>

namespace {

MsgValidationWnd* s_instance = nullptr;

} // namespace

MsgValidationWnd* MsgValidationWnd::instance(bool create)
{
    if (!s_instance && create)
        s_instance = new MsgValidationWnd();
    return s_instance;
}

FriendInviteModel* MsgValidationWnd::friendInviteModel()
{
    // Builds the window when there is none. The model belongs to the window, so the pointer must
    // not be kept beyond the window's life.
    return instance(true)->m_friendModel.get();
}

OrgInviteModel* MsgValidationWnd::orgInviteModel()
{
    return instance(true)->m_orgModel.get();
}

// The static pointer is set only after this constructor returns. Code run from here must therefore
// not call friendInviteModel or orgInviteModel, which would start building another window.
MsgValidationWnd::MsgValidationWnd()
    : BaseWnd(nullptr), m_friendModel(std::make_unique<FriendInviteModel>()),
      m_orgModel(std::make_unique<OrgInviteModel>())
{
    loadDescription(QStringLiteral(":/wnd/msgValidationWnd.xml"), true);
    m_friendList = findChild<QListView*>(QStringLiteral("listFirendCfms"));
    m_orgList = findChild<QListView*>(QStringLiteral("listOrgCfms"));
    m_stack = findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    m_friendList->setModel(m_friendModel.get());
    m_orgList->setModel(m_orgModel.get());
    connect(m_friendModel.get(), &FriendInviteModel::rowWidgetWanted, this,
            &MsgValidationWnd::setFriendInviteWidget);
    connect(m_orgModel.get(), &OrgInviteModel::rowWidgetWanted, this,
            [this](OrgInviteData* invite, const QModelIndex& index) { setOrgInviteWidget(*invite, index); });
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::orgChanged, this, &MsgValidationWnd::slotOrgChanged, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::friendChanged, this, &MsgValidationWnd::slotFriendChanged,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::friendInviteDel, this, &MsgValidationWnd::slotFriendInviteDel,
            Qt::QueuedConnection);
    // Comes after the models are attached, since a widget can only be set on an index of the
    // list's own model.
    addRowWidgets();
}

MsgValidationWnd::~MsgValidationWnd()
{
    if (s_instance == this)
        s_instance = nullptr;
    // The models are members and go before the list views, which are deleted later as child
    // widgets; detaching them keeps the views from using freed models.
    m_friendList->setModel(nullptr);
    m_orgList->setModel(nullptr);
}

void MsgValidationWnd::addRowWidgets()
{
    for (int row = 0; row < m_friendModel->rowCount(); ++row) {
        const QModelIndex index = m_friendModel->index(row, 0);
        setFriendInviteWidget(index.data(FriendInviteModel::UidRole).toUInt(),
                              index.data(FriendInviteModel::NameRole).toString(), index);
    }
    for (int row = 0; row < m_orgModel->rowCount(); ++row) {
        const QModelIndex index = m_orgModel->index(row, 0);
        // A row that already has its widget keeps it, along with any result shown there.
        if (!m_orgList->indexWidget(index))
            setOrgInviteWidget(*index.data(OrgInviteModel::InviteRole).value<OrgInviteData*>(), index);
    }
}

void MsgValidationWnd::setFriendInviteWidget(uint32_t uid, const QString& name, const QModelIndex& index)
{
    auto* widget = new InviteItemWidget(InviteItemWidget::Friend, uid, QString());
    // The list takes ownership of the widget here and deletes it with the row or when another one
    // replaces it.
    m_friendList->setIndexWidget(index, widget);
    widget->fillFriend(name);
}

void MsgValidationWnd::setOrgInviteWidget(const OrgInviteData& invite, const QModelIndex& index)
{
    auto* widget = new InviteItemWidget(InviteItemWidget::Org, invite.groupId, invite.asName);
    m_orgList->setIndexWidget(index, widget);
    widget->fillOrg(invite);
}

InviteItemWidget* MsgValidationWnd::rowWidget(int page, int row) const
{
    QListView* list = page == 0 ? m_friendList : m_orgList;
    // A row out of range gives an invalid index, for which the list returns no widget, so the cast
    // yields null.
    return qobject_cast<InviteItemWidget*>(list->indexWidget(list->model()->index(row, 0)));
}

void MsgValidationWnd::selectPage(int page)
{
    if (auto* tabs = findChild<QButtonGroup*>(QStringLiteral("tabBar"))) {
        // Relies on the buttons standing in the group in page order. Checking a button does not
        // emit its pressed signal, so this does not come back through on_tabBar_buttonPressed.
        if (QAbstractButton* tab = tabs->buttons().value(page))
            tab->setChecked(true);
    }
    m_stack->setCurrentIndex(page);
    MsgRemindModel::instance(true)->removeInviteRemind(page, 0);
}

void MsgValidationWnd::on_tabBar_buttonPressed(int id)
{
    // A button group numbers buttons added without an id from -2 downwards: -2 becomes page 0 and
    // -3 becomes page 1.
    selectPage(qAbs(id + 2));
}

void MsgValidationWnd::showFriendRequest(uint32_t uid)
{
    // The page is switched before scrolling, so the list being scrolled is the visible one. A uid
    // without a row still opens the page, just unscrolled.
    selectPage(0);
    for (int row = 0; uid != 0 && row < m_friendModel->rowCount(); ++row) {
        const QModelIndex index = m_friendModel->index(row, 0);
        if (index.data(FriendInviteModel::UidRole).toUInt() == uid)
            m_friendList->scrollTo(index);
    }
    showWindow(true);
}

void MsgValidationWnd::showOrgInvite(uint32_t groupId)
{
    selectPage(1);
    for (int row = 0; groupId != 0 && row < m_orgModel->rowCount(); ++row) {
        const QModelIndex index = m_orgModel->index(row, 0);
        if (index.data(OrgInviteModel::InviteRole).value<OrgInviteData*>()->groupId == groupId)
            m_orgList->scrollTo(index);
    }
    showWindow(true);
}

void MsgValidationWnd::on_btnClear_clicked()
{
    const User* user = User::instance(false);
    // Checked before anything is cleared, so that offline the lists stay as they are.
    if (!user || !user->loggedIn) {
        msgBox(tr("提示"), tr("您的Orvan处于离线状态，请登录后再使用。"));
        return;
    }
    if (m_stack->currentIndex() == 1) {
        // Each page is cleared in three places: the core's stored list, this window's model and,
        // if it exists, the contact model. Leaving out the core would bring the invitations back
        // when the window is next built.
        QtOrvanClient::instance()->OrgMngr()->ClearOrgInviteList();
        m_orgModel->clearAll();
        if (OrgModel* orgs = OrgModel::instance(false))
            orgs->clearInvites(true);
        return;
    }
    QtOrvanClient::instance()->UsrMngr()->ClearFriendInviteList();
    m_friendModel->clearAll();
    if (FriendModel* friends = FriendModel::instance(false))
        friends->clearInvites();
}

void MsgValidationWnd::slotFriendChanged(Orvan::DATA_CHANGE_TYPE type, Orvan::FriendInfo info, bool)
{
    if (type != Orvan::DATA_ADDED)
        return;
    // Becoming friends by any route settles the request. A negative row means there is nothing to
    // update, and the row may also be without a widget.
    const int row = m_friendModel->markHandled(info.uid);
    if (InviteItemWidget* widget = row < 0 ? nullptr : rowWidget(0, row))
        widget->setResult(tr("已同意"));
}

void MsgValidationWnd::slotOrgChanged(Orvan::DATA_CHANGE_TYPE type, uint, std::string)
{
    if (type != Orvan::DATA_ADDED && type != Orvan::DATA_CHANGED)
        return;
    OrganizationMngr* orgs = QtOrvanClient::instance()->OrgMngr();
    // The signal's group id is not used; instead each row is checked against the core. An
    // invitation the core no longer holds is taken as accepted, so one signal can settle several
    // rows.
    for (int row = 0; row < m_orgModel->rowCount(); ++row) {
        const auto* invite = m_orgModel->index(row, 0).data(OrgInviteModel::InviteRole).value<OrgInviteData*>();
        if (orgs->IsLocalOrgInvite(invite->groupId))
            continue;
        const int handled = m_orgModel->markHandled(invite->groupId);
        if (InviteItemWidget* widget = handled < 0 ? nullptr : rowWidget(1, handled))
            widget->setResult(tr("已同意"));
    }
}

void MsgValidationWnd::slotFriendInviteDel(std::vector<uint> uids)
{
    for (const uint uid : uids)
        m_friendModel->removeInvite(uid);
}
