/*
 * Shows pending reminders in a popup at the lower right of the screen and lets the user open or
 * ignore them. MsgRemindModel holds the rows and calls the hook registered here; refresh() then
 * closes, hides or lays out the popup by row count and m_remindEnabled. Clicks go to the
 * RemindWindows given to setWindows(). The ignore button sits on one overlay that follows the
 * pointer, and m_hoveredIndex ties it to its row. Closing gives up g_popup first and then clears
 * the model, so a later reminder builds a new popup.
 */
#include "client/pickers/MsgRemindWnd.h"

#include "client/app/AppMainFrame.h"
#include "client/app/MainWnd.h"
#include "client/app/QtOrvanClient.h"
#include "client/app/ShellWindows.h"
#include "client/app/TrayIcon.h"
#include "client/app/User.h"
#include "client/chat/AbstractViewEventFilter.h"
#include "client/contacts/MsgRemindItemDelegate.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/framework/WndAnimation.h"
#include "client/pickers/RemindWindows.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <vector>

namespace {

// The current popup; a popup that is closing no longer counts, as closeEvent() resets this before
// the object is destroyed.
MsgRemindWnd* g_popup = nullptr;
// Not owned, and null until setWindows() is called, so each use tests it first.
RemindWindows* g_remindWindows = nullptr;

const int kRowHeight = 60;
const int kMaxRows = 6;
const int kWidth = 266;

// The reminder model refreshes the popup through this, wherever the popup is
// linked in (the program links every component whole).
const bool g_registered = [] {
    MsgRemindModel::setPopupRefresh([](bool shake) {
        // Nothing to show and no popup: none is built only to be closed.
        if (!MsgRemindWnd::instance(false) && MsgRemindModel::instance(true)->rowCount() == 0)
            return;
        // An existing popup is refreshed even when the model is empty, because refresh() is what
        // closes it then.
        MsgRemindWnd::instance(true)->refresh(shake);
    });
    // Both switches reach only an existing popup. One made later reads the user's configuration in
    // its constructor.
    shellWindows().setRemindPopupEnabled = [](bool on) {
        if (MsgRemindWnd* popup = MsgRemindWnd::instance(false))
            popup->setRemindEnabled(on);
    };
    shellWindows().setRemindPopupHideDetail = [](bool on) {
        if (MsgRemindWnd* popup = MsgRemindWnd::instance(false))
            popup->setHideDetail(on);
    };
    return true;
}();

// The pointer leads into the model's data, so it must not be used after a call that may change the
// rows.
RemindMsg* remindAt(const QModelIndex& index)
{
    return index.isValid() ? index.data(Qt::DisplayRole).value<RemindMsg*>() : nullptr;
}

// The screen of the main window; before login the primary one.
QRect availableArea()
{
    const QWidget* main = appMainWnd();
    // windowHandle() is null until the main window has a native window, which also leads to the
    // primary screen.
    const QScreen* screen =
        main && main->windowHandle() ? main->windowHandle()->screen() : QGuiApplication::primaryScreen();
    // The fixed rectangle only serves when there is no screen at all.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

} // namespace

MsgRemindWnd* MsgRemindWnd::instance(bool create)
{
    if (!g_popup && create)
        g_popup = new MsgRemindWnd;
    return g_popup;
}

MsgRemindWnd::MsgRemindWnd() : BaseWnd(nullptr)
{
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    // Has to come before the findChild() below, which searches the form built from this
    // description.
    loadDescription(QStringLiteral(":/wnd/msgremind.xml"), true);
    setWindowTitle(tr("提醒"));
    const User* user = User::instance(false);
    // Without a User object m_remindEnabled keeps its initial value, and the delegate below is
    // told not to hide details.
    if (user)
        m_remindEnabled = user->config.remindMsg;
    m_list = form()->findChild<QListView*>(QStringLiteral("listRemind"));
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A click opens the row's conversation: no row stays chosen, neither the
    // one clicked nor the one that moves up into its place.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The view does not own its delegate: the list frees it with itself.
    auto* delegate = new MsgRemindItemDelegate(user && user->config.hideMsgDetail);
    delegate->setParent(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setModel(MsgRemindModel::instance(true));
    // Needs the model already set on the list, since it connects to the signals of
    // m_list->model().
    initIgnoreOverlay();
    connect(m_list, &QListView::clicked, this, &MsgRemindWnd::itemClicked);
    connect(m_list, &QListView::doubleClicked, this, &MsgRemindWnd::itemClicked);
    connect(QtOrvanClient::instance(), &QtOrvanClient::roomAlert, this, &MsgRemindWnd::slotMsgShow);
    setMouseTracking(true);
}

// Builds one transparent strip with the ignore button on the list's viewport. It stays hidden
// until the hover filter asks showItemWidget() which widget belongs to the row under the pointer.
void MsgRemindWnd::initIgnoreOverlay()
{
    m_ignoreOverlay = new QWidget(m_list->viewport());
    m_ignoreOverlay->setObjectName(QStringLiteral("ignoreOverlay"));
    m_ignoreOverlay->setStyleSheet(QStringLiteral("background:transparent"));
    m_ignoreOverlay->hide();
    auto* layout = new QHBoxLayout(m_ignoreOverlay);
    layout->setContentsMargins(0, 0, 6, 0);
    auto* button = new QPushButton(m_ignoreOverlay);
    button->setObjectName(QStringLiteral("btnIgnore"));
    button->setFixedSize(14, 14);
    button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The lambda keeps the checked flag of clicked(bool) away from itemIgnored()'s parameter,
    // where true would mean ignoring every row.
    connect(button, &QPushButton::clicked, this, [this] { itemIgnored(); });
    m_hoverFilter = new AbstractViewEventFilter(m_list, 3);
    connect(m_hoverFilter, &AbstractViewEventFilter::itemWidgetShow, this, &MsgRemindWnd::showItemWidget);
    // Rows that move under the overlay would take its button: it waits for
    // the pointer's next row.
    const auto forgetRow = [this] {
        m_hoverFilter->hideItemWidget();
        m_hoveredIndex = QModelIndex();
    };
    QAbstractItemModel* model = m_list->model();
    // With this as the receiver the connections end with the popup, although the model is shared
    // and can live on.
    connect(model, &QAbstractItemModel::rowsRemoved, this, forgetRow);
    connect(model, &QAbstractItemModel::rowsInserted, this, forgetRow);
    connect(model, &QAbstractItemModel::rowsMoved, this, forgetRow);
    connect(model, &QAbstractItemModel::modelReset, this, forgetRow);
}

void MsgRemindWnd::setWindows(RemindWindows* windows)
{
    g_remindWindows = windows;
}

// By now g_popup may already name a newer popup, which must stay registered.
MsgRemindWnd::~MsgRemindWnd()
{
    if (g_popup == this)
        g_popup = nullptr;
}

// The order of the tests matters: an empty model closes the popup even while reminders are off,
// whereas switched-off reminders only hide it, so the popup and the model's rows remain for
// switching on again.
void MsgRemindWnd::refresh(bool shake)
{
    if (MsgRemindModel::instance(true)->rowCount() == 0) {
        close();
        return;
    }
    if (!m_remindEnabled) {
        hide();
        return;
    }
    relayout();
    updateViewAllText();
    // Comes after relayout(), so that pos() is the place the popup has just been given.
    if (shake)
        shakeWindow(this, pos());
}

void MsgRemindWnd::relayout()
{
    const int rows = qMin(MsgRemindModel::instance(true)->rowCount(), kMaxRows);
    // The 68 is the height beyond the list: two rows give 2 * 60 + 68 = 188, and nine rows are
    // capped at six, giving 428.
    const int height = rows * kRowHeight + 68;
    m_list->setFixedHeight(rows * kRowHeight);
    setFixedSize(kWidth, height);
    // A popup that the user is dragging keeps its place; otherwise it returns to the corner
    // whenever its rows change.
    if (!(m_movedByUser && m_leftPressed)) {
        const QRect area = availableArea();
        // 276 is the width of 266 plus a gap of 10 on the right; the bottom edge is flush. In an
        // area of 1920 x 1040 at the origin, two rows put the popup at x 1644, y 852.
        setGeometry(area.x() + area.width() - 276, area.y() + area.height() - height, kWidth, height);
        // The corner that moveEvent() compares with to recognise a move away from this placement.
        m_anchor = geometry().bottomRight();
    }
    showWindow(false);
}

void MsgRemindWnd::updateViewAllText()
{
    if (auto* button = form()->findChild<QPushButton*>(QStringLiteral("btnViewReminds")))
        button->setText(tr("(%1)查看全部").arg(MsgRemindModel::instance(true)->rowCount()));
}

// Switching on goes through refresh(), which closes the popup instead of showing it when no
// reminder is left.
void MsgRemindWnd::setRemindEnabled(bool on)
{
    m_remindEnabled = on;
    if (on)
        refresh(false);
    else
        hide();
}

void MsgRemindWnd::setHideDetail(bool on)
{
    if (auto* delegate = qobject_cast<MsgRemindItemDelegate*>(m_list->itemDelegate()))
        delegate->setHideDetail(on);
    // The view does not notice a change inside its delegate, so the visible rows are repainted
    // explicitly.
    m_list->viewport()->update();
}

// Opens what the row stands for; rows that are neither Room nor Invite do nothing. An index that
// no longer holds a reminder is ignored.
void MsgRemindWnd::itemClicked(const QModelIndex& index)
{
    RemindMsg* remind = remindAt(index);
    if (!remind)
        return;
    if (remind->kind == RemindMsg::Room) {
        // Cleared before the window opens, while the pointer is still known to be valid.
        remind->atMe = false;
        // Copies: opening the window may remove the row.
        const std::string roomId = remind->roomId;
        const int roomType = remind->roomType;
        const QString name = remind->name;
        // True only for a group chat whose name is not the default one.
        const bool ownName = roomType == Orvan::ROOM_TYPE_GROUPCHAT && !remind->defaultName;
        if (g_remindWindows)
            g_remindWindows->openChatByRoomType(roomType, roomId, name, ownName);
    } else if (remind->kind == RemindMsg::Invite) {
        const int category = remind->category;
        if (g_remindWindows && category == RemindMsg::FriendRequests)
            g_remindWindows->showFriendRequest(0);
        else if (g_remindWindows)
            g_remindWindows->showOrgInvite(0);
        // The invite row is removed here, using the copied category because the opener may already
        // have changed the rows.
        MsgRemindModel::instance(true)->removeInviteRemind(category, 0);
    }
}

// Finds the row that now holds the same reminder: rooms are matched by room id, invites by
// category and others by id, within the same kind. An invalid index means it is gone.
QModelIndex MsgRemindWnd::currentIndexOf(const RemindMsg& copy) const
{
    const MsgRemindModel* model = MsgRemindModel::instance(true);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const RemindMsg* remind = remindAt(index);
        if (!remind || remind->kind != copy.kind)
            continue;
        if ((copy.kind == RemindMsg::Room && remind->roomId == copy.roomId) ||
            (copy.kind == RemindMsg::Invite && remind->category == copy.category) ||
            (copy.kind == RemindMsg::Other && remind->id == copy.id))
            return index;
    }
    return QModelIndex();
}

void MsgRemindWnd::on_btnViewReminds_clicked()
{
    // Each row as it stands now is opened once: an opener may leave its row
    // in place (an open window is only raised) or bring new ones.
    const MsgRemindModel* model = MsgRemindModel::instance(true);
    // Holds copies, not pointers, as opening one row can free others.
    std::vector<RemindMsg> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (const RemindMsg* remind = remindAt(model->index(row, 0)))
            rows.push_back(*remind);
    }
    QPointer<MsgRemindWnd> self(this);
    for (const RemindMsg& copy : rows) {
        // Looked up again on each turn because row numbers shift: if opening row 0 removes it, the
        // former row 1 is now row 0 and is found by its identity.
        const QModelIndex index = currentIndexOf(copy);
        if (index.isValid())
            itemClicked(index);
        // Opening a window can run code that destroys this popup; members, including close(), must
        // not be touched after that.
        if (!self)
            return;
    }
    close();
}

// With all set it only clears the model, and the caller closes the popup. Otherwise it ignores the
// row under the pointer and closes once no row is left.
void MsgRemindWnd::itemIgnored(bool all)
{
    MsgRemindModel* model = MsgRemindModel::instance(true);
    if (all) {
        model->clearAll(true);
        return;
    }
    // Only the row that the pointer is on, and only while it is the row the
    // button was shown for.
    const QModelIndex under = m_list->indexAt(m_list->viewport()->mapFromGlobal(QCursor::pos()));
    const RemindMsg* remind = remindAt(under);
    // Invites cannot be ignored one by one; showItemWidget() offers no button for them either.
    if (!remind || remind->kind == RemindMsg::Invite || under != m_hoveredIndex)
        return;
    model->ignoreRemind(under);
    if (model->rowCount() == 0)
        close();
}

void MsgRemindWnd::on_btnIgnoreRemind_clicked()
{
    itemIgnored(true);
    close();
}

// Answers the hover filter through widget, where null means no overlay on this row. m_hoveredIndex
// is set in the same step, because itemIgnored() accepts a click only while both name the same
// row.
void MsgRemindWnd::showItemWidget(const QModelIndex& index, QWidget** widget)
{
    const RemindMsg* remind = remindAt(index);
    if (remind && remind->kind != RemindMsg::Invite) {
        m_hoveredIndex = index;
        *widget = m_ignoreOverlay;
    } else {
        m_hoveredIndex = QModelIndex();
        *widget = nullptr;
    }
}

// Only the setting for the room id that stands for all rooms counts; for both values 1 means on
// and anything else off.
void MsgRemindWnd::slotMsgShow(std::string room_id, int alert, int hide_details)
{
    if (room_id != IMBusinessMngr::GetAllRoomJid())
        return;
    setRemindEnabled(alert == 1);
    setHideDetail(hide_details == 1);
}

void MsgRemindWnd::mousePressEvent(QMouseEvent* event)
{
    // moveEvent() and relayout() use this flag to tell a drag from the popup's own placement.
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    BaseWnd::mousePressEvent(event);
}

void MsgRemindWnd::enterEvent(QEvent* event)
{
    // Both flags start afresh, so each stay of the pointer is matched by one release of the tray's
    // popup at most.
    m_pointerOutside = false;
    m_leaveReported = false;
    if (TrayIcon* tray = appTrayIcon())
        tray->holdPopup();
    BaseWnd::enterEvent(event);
}

void MsgRemindWnd::leaveEvent(QEvent* event)
{
    if (m_ignoreOverlay->isVisible()) {
        m_hoverFilter->hideItemWidget();
        m_hoveredIndex = QModelIndex();
    }
    if (!m_pointerOutside) {
        m_pointerOutside = true;
        if (!m_leaveReported) {
            if (TrayIcon* tray = appTrayIcon())
                tray->releasePopup();
            m_leaveReported = true;
        }
    }
    BaseWnd::leaveEvent(event);
}

void MsgRemindWnd::moveEvent(QMoveEvent* event)
{
    // A move counts as the user's only with the left button flag set and the corner away from
    // m_anchor.
    if (geometry().bottomRight() != m_anchor && m_leftPressed)
        m_movedByUser = true;
    QWidget::moveEvent(event);
}

void MsgRemindWnd::closeEvent(QCloseEvent* event)
{
    // Deleted later: a reminder that comes before gets a popup of its own.
    if (g_popup == this)
        g_popup = nullptr;
    // Must follow the reset of g_popup: a refresh set off by the clearing then finds no popup, and
    // returns if the model is empty, instead of closing this window a second time.
    MsgRemindModel::instance(true)->clearAll(false);
    event->accept();
    BaseWnd::closeEvent(event);
}
