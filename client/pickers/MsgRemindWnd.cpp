#include "client/pickers/MsgRemindWnd.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/contacts/MsgRemindItemDelegate.h"
#include "client/contacts/MsgRemindModel.h"
#include "client/framework/WndAnimation.h"
#include "core/messaging/IMBusinessMngr.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

MsgRemindWnd* g_popup = nullptr;

const int kRowHeight = 60;
const int kMaxRows = 6;
const int kWidth = 266;

// The reminder model refreshes the popup through this, wherever the popup is
// linked in (the program links every component whole).
const bool g_registered = [] {
    MsgRemindModel::setPopupRefresh([](bool shake) { MsgRemindWnd::instance(true)->refresh(shake); });
    return true;
}();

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
    loadDescription(QStringLiteral(":/wnd/msgremind.xml"), true);
    setWindowTitle(tr("提醒"));
    const User* user = User::instance(false);
    if (user)
        m_remindEnabled = user->config.remindMsg;
    m_list = form()->findChild<QListView*>(QStringLiteral("listRemind"));
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The view does not own its delegate: the list frees it with itself.
    auto* delegate = new MsgRemindItemDelegate(user && user->config.hideMsgDetail);
    delegate->setParent(m_list);
    m_list->setItemDelegate(delegate);
    m_list->setModel(MsgRemindModel::instance(true));
    connect(QtOrvanClient::instance(), &QtOrvanClient::roomAlert, this, &MsgRemindWnd::slotMsgShow);
    setMouseTracking(true);
}

MsgRemindWnd::~MsgRemindWnd()
{
    if (g_popup == this)
        g_popup = nullptr;
}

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
    if (shake)
        shakeWindow(this, pos());
}

void MsgRemindWnd::relayout()
{
    const int rows = qMin(MsgRemindModel::instance(true)->rowCount(), kMaxRows);
    const int height = rows * kRowHeight + 68;
    m_list->setFixedHeight(rows * kRowHeight);
    setFixedSize(kWidth, height);
    if (!(m_movedByUser && m_leftPressed)) {
        // Beside the main window's screen; the primary one serves until then.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        setGeometry(area.x() + area.width() - 276, area.y() + area.height() - height, kWidth, height);
        m_anchor = geometry().bottomRight();
    }
    showWindow(false);
}

void MsgRemindWnd::updateViewAllText()
{
    if (auto* button = form()->findChild<QPushButton*>(QStringLiteral("btnViewReminds")))
        button->setText(tr("(%1)查看全部").arg(MsgRemindModel::instance(true)->rowCount()));
}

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
    m_list->viewport()->update();
}

void MsgRemindWnd::on_btnIgnoreRemind_clicked()
{
    MsgRemindModel::instance(true)->clearAll(true);
    close();
}

void MsgRemindWnd::slotMsgShow(std::string room_id, int alert, int hide_details)
{
    if (room_id != IMBusinessMngr::GetAllRoomJid())
        return;
    setRemindEnabled(alert == 1);
    setHideDetail(hide_details == 1);
}

void MsgRemindWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_leftPressed = true;
    BaseWnd::mousePressEvent(event);
}

void MsgRemindWnd::moveEvent(QMoveEvent* event)
{
    if (geometry().bottomRight() != m_anchor && m_leftPressed)
        m_movedByUser = true;
    QWidget::moveEvent(event);
}

void MsgRemindWnd::closeEvent(QCloseEvent* event)
{
    MsgRemindModel::instance(true)->clearAll(false);
    event->accept();
    BaseWnd::closeEvent(event);
}
