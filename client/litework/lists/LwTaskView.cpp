/*
 * Connects the task model, the LwBusiness core and the page's tab: results from the client arrive
 * as queued signals, row state is changed in the model, and the caption is recomputed from the
 * model's unread rows. Until setTab has been called, updateCaption does nothing. The menu slots
 * act on m_menuTarget, which slotContextMenu fills before the menu runs and clears after it. Slots
 * that open a dialog keep their own copy of the work id and look the row up again afterwards,
 * because the list can change while the dialog's event loop runs.
 */
#include "client/litework/lists/LwTaskView.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/Menu.h"
#include "client/framework/MsgBox.h"
#include "client/litework/lists/LwListPaging.h"
#include "client/litework/lists/LwListRowActions.h"
#include "client/litework/lists/LwReader.h"
#include "client/litework/lists/LwTab.h"
#include "client/litework/lists/LwTaskCloseBox.h"
#include "client/litework/lists/LwTaskDelegate.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/litework/lists/LwTaskTimeWnd.h"
#include "common/util/OHelperTime.h"
#include "core/client/LwBusiness.h"

#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

namespace {

LwTaskView* s_taskView = nullptr;
// Kept between wheel events, since a gesture is judged over several of them.
LwWheelGesture s_taskWheel;

const int kRemindIntervalMs = 60000;

LwBusiness* lwCore()
{
    return QtOrvanClient::instance()->LwMgr();
}

} // namespace

LwTaskView* LwTaskView::instance(bool create)
{
    if (!s_taskView && create)
        s_taskView = new LwTaskView;
    return s_taskView;
}

LwTaskView::LwTaskView() : QListView(nullptr)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Queued connections copy the arguments and run the slots from the event loop of the view's
    // thread, never inside the emit. The argument types must therefore be registered with Qt's
    // meta-type system.
    connect(client, &QtOrvanClient::LiteWorkSendHasImge, this, &LwTaskView::slotEvent_LiteWorkSendHasImge,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkPostResult, this, &LwTaskView::slotEvent_LiteWorkPostResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkDownloadFirstImgeOk, this,
            &LwTaskView::slotEvent_LiteWorkDownloadFirstImgeOk, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkPullResult, this, &LwTaskView::slotEvent_LiteWorkPullResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkCloseResult, this, &LwTaskView::slotEvent_LiteWorkCloseResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LwReadSyncResult, this, &LwTaskView::slotEvent_LwReadSyncResult,
            Qt::QueuedConnection);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_model = LwTaskModel::instance(true);
    setModel(m_model);
    m_model->loadWorks();
    setItemDelegate(new LwTaskDelegate(this));
    setUpdatesEnabled(true);
    connect(this, &QListView::doubleClicked, this, &LwTaskView::slotDblClicked);
    connect(this, &QListView::clicked, this, &LwTaskView::slotClicked);
    connect(this, &QListView::customContextMenuRequested, this, &LwTaskView::slotContextMenu);

    // slotContextMenu addresses these actions by position, and the separator counts: 0 pin, 1
    // separator, 2 due time, 3 close, 4 delete. Adding or moving an entry means changing the
    // numbers there.
    m_menu = new Menu(this);
    m_menu->setObjectName(QStringLiteral("taskMenu"));
    connect(m_menu->addAction(tr("置顶")), &QAction::triggered, this, &LwTaskView::slotTop);
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("修改时限")), &QAction::triggered, this, &LwTaskView::slotModTime);
    connect(m_menu->addAction(tr("关闭")), &QAction::triggered, this, &LwTaskView::slotClose);
    connect(m_menu->addAction(tr("删除")), &QAction::triggered, this, &LwTaskView::slotDel);

    m_remindTimer = new QTimer(this);
    connect(m_remindTimer, &QTimer::timeout, this, &LwTaskView::TimerProc);
    m_remindTimer->start(kRemindIntervalMs);
}

LwTaskView::~LwTaskView()
{
    // Cleared only by the registered view, so that instance never returns a deleted one.
    if (s_taskView == this)
        s_taskView = nullptr;
}

void LwTaskView::setTab(LwTab* tab)
{
    if (!tab)
        return;
    m_tab = tab;
    // The constructor loaded the works before any tab was known, so the count is handed over now.
    if (m_model)
        m_tab->setTaskCount(m_model->unreadCount());
}

void LwTaskView::updateCaption()
{
    if (m_tab && m_model)
        m_tab->setTaskCount(m_model->unreadCount());
}

void LwTaskView::openWork(qint64 workId)
{
    LwBusiness* lw = lwCore();
    // The room of the task opened before is removed first; m_lastOpened is 0 until a task has been
    // opened, and then there is nothing to remove.
    if (lw && m_lastOpened != 0)
        lw->RemoveChatRoom(m_lastOpened);
    m_lastOpened = workId;
    // The row must be marked before updateCaption, which counts the unread rows.
    m_model->setRead(workId, true);
    openInReader(kTaskWorkKind, workId);
    updateCaption();
}

void LwTaskView::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QListView::enterEvent(event);
}

void LwTaskView::wheelEvent(QWheelEvent* event)
{
    // The list scrolls first; the gesture only decides whether older works are loaded as well.
    QListView::wheelEvent(event);
    if (s_taskWheel.step(event->angleDelta().y(), OHelper::GetTickMs()))
        loadOlderWorks();
}

void LwTaskView::loadOlderWorks()
{
    LwBusiness* lw = lwCore();
    const qint64 oldest = m_model->oldestWorkId();
    if (!lw || oldest == 0)
        return;
    // Older works are first looked for with GetBeforeWorks. When that gives none, a pull is
    // requested and the loop below adds nothing for now. Works already listed do no harm, as
    // addWork skips them.
    std::vector<LWCORE::LW_ARTICLE_DATA> works;
    lw->GetBeforeWorks(oldest, kTaskWorkKind, 1, works);
    if (works.empty())
        lw->PullLiteWork(1, 5, kTaskWorkKind);
    lw->HandleLwData(works);
    for (const LWCORE::LW_ARTICLE_DATA& work : works)
        m_model->addWork(work);
    updateCaption();
}

void LwTaskView::slotDblClicked(const QModelIndex& index)
{
    const qint64 id = index.data(LwTaskModel::WorkIdRole).toLongLong();
    m_lastOpened = id;
    openInReader(kTaskWorkKind, id);
    if (m_model && m_tab) {
        m_model->setRead(id, true);
        updateCaption();
    }
    if (LwBusiness* lw = lwCore()) {
        // The read report names the latest reply known to the core, so it covers the replies and
        // not just the task itself.
        lw->PostRead(id, lw->GetLastestReply(id));
        lw->ReqeustReadDetail(id);
    }
}

void LwTaskView::slotClicked(const QModelIndex&) {}

void LwTaskView::slotTaskTabBtnClicked()
{
    if (!m_tab)
        return;
    // A click on the tab that is already showing moves on to the next unread task. The index has
    // to be read before showTaskPage, which would make the test true for every click.
    if (m_tab->currentIndex() == kTaskWorkKind)
        scrollToNextUnread(this, LwTaskModel::ReadRole, m_unreadCursor);
    m_tab->showTaskPage();
}

void LwTaskView::slotContextMenu(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    const QList<QAction*> actions = m_menu->actions();
    const User* user = User::instance(false);
    // Without a signed-in user nothing counts as own, and the three creator-only actions stay
    // disabled.
    const bool own = user && index.data(LwTaskModel::CreatorIdRole).toUInt() == user->uid;
    const bool closed = index.data(LwTaskModel::ClosedRole).toBool();
    // A closed task can no longer get a new due time or be closed again, but its creator may still
    // delete it.
    actions[2]->setEnabled(own && !closed);
    actions[3]->setEnabled(own && !closed);
    actions[4]->setEnabled(own);
    actions[0]->setEnabled(true);
    // Pin values start at 0, so -1 offers to pin and 0 already offers to unpin.
    actions[0]->setText(index.data(LwTaskModel::TopRole).toInt() < 0 ? tr("置顶") : tr("取消置顶"));
    // Set before exec because the action slots run while the menu is open and read their work from
    // here; reset afterwards so that no slot acts on an old row.
    m_menuTarget = menuTargetOf(index);
    m_menu->exec(mapToGlobal(pos));
    m_menuTarget = LwMenuTarget();
}

void LwTaskView::slotTop()
{
    pinWork(m_model, m_menuTarget, LwTaskModel::TopRole);
}

void LwTaskView::slotHide() {}

void LwTaskView::slotMod() {}

void LwTaskView::slotModTime()
{
    LwBusiness* lw = lwCore();
    // The id is copied, since the code after exec must not depend on the menu target still being
    // set.
    const qint64 id = m_menuTarget.workId;
    if (!lw || id == 0 || rowOfTarget(m_model, m_menuTarget) < 0)
        return;
    LWCORE::LW_ARTICLE_DATA work;
    lw->GetLiteWorkData(id, kTaskWorkKind, work);
    // One window per use, freed once it has answered.
    QPointer<LwTaskTimeWnd> wnd = new LwTaskTimeWnd(this);
    // The controls take their values in init, so both setters have to come before it.
    wnd->setDateTime(QDateTime::fromMSecsSinceEpoch(work.expires));
    wnd->setAdvanceDays(work.advance_time);
    wnd->init();
    const int answer = wnd->exec();
    // The QPointer turns null if the window is deleted while exec runs; nothing of it may be used
    // then.
    if (!wnd)
        return;
    wnd->deleteLater();
    // The task may have left the list behind the window.
    if (answer == 1 && m_model->rowOfWork(id) >= 0)
        lw->ModTaskEndTime(id, wnd->dateTime().toMSecsSinceEpoch(), wnd->advanceDays());
}

void LwTaskView::slotClose()
{
    const qint64 id = m_menuTarget.workId;
    if (id == 0 || rowOfTarget(m_model, m_menuTarget) < 0)
        return;
    // One box per use, freed once it has answered.
    QPointer<LwTaskCloseBox> box = new LwTaskCloseBox(this);
    const int answer = box->exec();
    if (!box)
        return;
    box->deleteLater();
    const std::string comment = box->comment().toStdString();
    // The confirmation is asked only after the box answered 1, and both answers must be 1 for the
    // task to be closed.
    if (answer != 1 || showMsgBox(this, tr("提示"), tr("您确定要关闭该任务吗？"), true) != 1)
        return;
    // No model reset: only the row is painted again, with its stamp. The row
    // is looked up again: the list may have changed behind the dialogs, and a
    // task gone meanwhile is left alone.
    const int row = m_model->rowOfWork(id);
    if (row < 0)
        return;
    // The row is marked before the core has answered; slotEvent_LiteWorkCloseResult marks it
    // again, which changes nothing.
    m_model->setClosed(id);
    update(m_model->index(row));
    if (LwBusiness* lw = lwCore())
        lw->CloseTask(id, comment);
}

void LwTaskView::slotDel()
{
    // Works on the target stored by slotContextMenu, like pinWork in slotTop.
    deleteWork(this, m_model, m_menuTarget);
}
