/*
 * Turns a list of user ids into named rows and mouse input on those rows into chats, a menu or a
 * signal. The ids and listMode are read in showEvent, so both have to be set before the window
 * shows. A press comes first: slotItemPressed stores the buttons and a copy of the member. The
 * left click, or the right release caught by eventFilter, then goes to on_itemClicked, which
 * chooses by the stored buttons. The menu's actions work later from the stored member.
 */
#include "client/litework/pickers/LwSendScopeWnd.h"

#include "client/app/ChatOpeners.h"
#include "client/app/ProfileCards.h"
#include "client/app/QtOrvanClient.h"
#include "client/contacts/MembListDelegate.h"
#include "client/contacts/MembListModel.h"
#include "client/contacts/MemberMenu.h"
#include "client/dialogs/RosterRequestWnd.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <string>
#include <utility>

namespace {

const RoomMemb* memberAt(const QModelIndex& index)
{
    // The row's RoomMemb pointer travels in the display role; a value of another type converts to
    // null, so callers need only the one null check.
    return index.isValid() ? index.data().value<RoomMemb*>() : nullptr;
}

} // namespace

LwSendScopeWnd::LwSendScopeWnd(QWidget* parent) : BaseWnd(parent)
{
    QtOrvanClient::instance();
    setupUi();
}

LwSendScopeWnd::~LwSendScopeWnd() = default;

void LwSendScopeWnd::setupUi()
{
    loadDescription(QStringLiteral(":/wnd/LiteWork/LwScopeWnd.xml"), false);
    setResizable(false);
    setMinimumSize(263, 400);

    m_countLabel = findChild<QLabel*>(QStringLiteral("ScopeUserCountLabel"));
    m_view = new QListView;
    m_view->setObjectName(QStringLiteral("scopeList"));
    m_view->setStyleSheet(QStringLiteral("::item {height:36;}"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (auto* layout = findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"))) {
        // The label goes in before the view so that the count stands above the list.
        if (m_countLabel)
            layout->addWidget(m_countLabel);
        layout->addWidget(m_view);
    } else {
        // The view was created without a parent; this gives it an owner when the layout is not
        // found.
        m_view->setParent(this);
    }
    m_model = new MembListModel(m_view);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new MembListDelegate(m_view));

    // Connected by hand, because these slot names carry no object name for connectSlotsByName to
    // match.
    connect(m_view, &QListView::doubleClicked, this, &LwSendScopeWnd::on_itemdoubleClicked);
    connect(m_view, &QListView::pressed, this, &LwSendScopeWnd::slotItemPressed);
    connect(m_view, &QListView::clicked, this, &LwSendScopeWnd::on_itemClicked);
    // The view reports clicks of the left button only; a right click comes
    // from its release on the viewport.
    m_view->viewport()->installEventFilter(this);

    m_menu = new MemberMenu(this);
    connect(m_menu->sendMsgAction(), &QAction::triggered, this, &LwSendScopeWnd::slotSingleChat_GrpRduRd);
    connect(m_menu->showProfileAction(), &QAction::triggered, this, &LwSendScopeWnd::slotShowProfile_GrpRduRd);
    connect(m_menu->callTAAction(), &QAction::triggered, this, &LwSendScopeWnd::slotCallTA_GrpRduRd);
    connect(m_menu->addFriendAction(), &QAction::triggered, this, &LwSendScopeWnd::slotAddFriend_GrpRduRd);
    QMetaObject::connectSlotsByName(this);
}

void LwSendScopeWnd::setMemberIds(const std::vector<uint>& ids)
{
    m_memberIds = ids;
}

void LwSendScopeWnd::showEvent(QShowEvent* event)
{
    const int count = static_cast<int>(m_memberIds.size());
    if (listMode == 2)
        setWindowTitle(tr("阅读状态"));
    // With three ids, mode 2 reads "  3人已读" and mode 0 "  3人可见"; mode 1 shows a fixed text without
    // a number.
    if (m_countLabel) {
        if (listMode == 1)
            m_countLabel->setText(tr("可@范围"));
        else if (listMode == 2)
            m_countLabel->setText(tr("  %1人已读").arg(count));
        else
            m_countLabel->setText(tr("  %1人可见").arg(count));
    }
    fillMembers();
    BaseWnd::showEvent(event);
}

void LwSendScopeWnd::fillMembers()
{
    IMBusinessMngr* messaging = QtOrvanClient::instance()->IMMngr();
    if (!messaging)
        return;
    std::vector<std::pair<uint32_t, std::string>> members;
    for (uint uid : m_memberIds) {
        if (uid != 0)
            members.emplace_back(uid, messaging->GetNameOfUser(uid));
    }
    m_model->setMembers(members);
}

void LwSendScopeWnd::keyPressEvent(QKeyEvent* event)
{
    // Escape takes the path of close() instead of QDialog's own reject().
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool LwSendScopeWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A release below the last row gives an invalid index, which on_itemClicked ignores. The
        // event is still passed on afterwards, so the view handles the release as usual.
        if (mouse->button() == Qt::RightButton)
            on_itemClicked(m_view->indexAt(mouse->pos()));
    }
    return BaseWnd::eventFilter(watched, event);
}

void LwSendScopeWnd::slotItemPressed(QModelIndex index)
{
    // Taken at the press, because at the click the button is already up and mouseButtons() no
    // longer reports it.
    m_pressedButtons = QGuiApplication::mouseButtons();
    if (const RoomMemb* member = memberAt(index)) {
        m_hasPressed = true;
        m_pressedUid = member->uid;
        m_pressedName = member->name;
    }
}

void LwSendScopeWnd::on_itemClicked(QModelIndex index)
{
    const RoomMemb* member = memberAt(index);
    if (!member)
        return;
    // Compared as a whole set: a press with left and right held together matches neither branch.
    if (m_pressedButtons == Qt::LeftButton) {
        if (listMode == 1)
            emit signal_LwMemClicked(member->uid, member->name, this);
    } else if (m_pressedButtons == Qt::RightButton) {
        m_menu->popUpFor(member->uid);
    }
}

void LwSendScopeWnd::on_itemdoubleClicked(QModelIndex index)
{
    // In mode 1 the first click of the pair has already emitted signal_LwMemClicked.
    if (const RoomMemb* member = memberAt(index))
        openSingleChat(member->uid);
}

void LwSendScopeWnd::slotSingleChat_GrpRduRd()
{
    if (m_hasPressed)
        openSingleChat(m_pressedUid);
}

void LwSendScopeWnd::slotShowProfile_GrpRduRd()
{
    if (m_hasPressed)
        openPersonalCard(m_pressedUid, 0, 0);
}

void LwSendScopeWnd::slotAddFriend_GrpRduRd()
{
    if (m_hasPressed)
        openRosterRequest(m_pressedUid);
}

void LwSendScopeWnd::slotCallTA_GrpRduRd()
{
    // The same signal as a left click in mode 1, but sent from the menu whatever listMode is.
    if (m_hasPressed)
        emit signal_LwMemClicked(m_pressedUid, m_pressedName, this);
}
