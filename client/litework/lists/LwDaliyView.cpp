#include "client/litework/lists/LwDaliyView.h"

#include "client/app/QtOrvanClient.h"
#include "client/framework/Menu.h"
#include "client/litework/lists/LwDaliyAthModel.h"
#include "client/litework/lists/LwDaliyDelegate.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/litework/lists/LwListPaging.h"
#include "client/litework/lists/LwListRowActions.h"
#include "client/litework/lists/LwReader.h"
#include "client/litework/lists/LwTab.h"
#include "client/litework/lists/LwWorkRows.h"
#include "common/util/OHelperTime.h"
#include "core/client/LwBusiness.h"

#include <QWheelEvent>

namespace {

LwWheelGesture s_dailyWheel;

} // namespace

LwDaliyView::LwDaliyView(LwTab* tab) : QListView(nullptr), m_tab(tab)
{
    connect(QtOrvanClient::instance(), &QtOrvanClient::LiteWorkPostResult, this,
            &LwDaliyView::slotEvent_LiteWorkPostResult, Qt::QueuedConnection);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_model = LwDaliyModel::instance(true);
    setModel(m_model);
    setItemDelegate(new LwDaliyDelegate(this));
    setUpdatesEnabled(true);
    connect(this, &QListView::doubleClicked, this, &LwDaliyView::slotDblClicked);
    connect(this, &QListView::customContextMenuRequested, this, &LwDaliyView::slotContextMenu);
    m_menu = buildPinDeleteMenu(this, QStringLiteral("dayMenu"));
    connect(m_menu->actions()[0], &QAction::triggered, this, &LwDaliyView::slotTop);
    connect(m_menu->actions()[1], &QAction::triggered, this, &LwDaliyView::slotDel);
}

LwDaliyView::~LwDaliyView() = default;

void LwDaliyView::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QListView::enterEvent(event);
}

void LwDaliyView::wheelEvent(QWheelEvent* event)
{
    QListView::wheelEvent(event);
    if (s_dailyWheel.step(event->angleDelta().y(), OHelper::GetTickMs()))
        loadOlderWorks();
}

void LwDaliyView::loadOlderWorks()
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    const qint64 oldest = m_model->oldestWorkId();
    if (!lw || oldest == 0)
        return;
    const uint author = m_model->authorUid;
    std::vector<LWCORE::LW_ARTICLE_DATA> works;
    lw->GetAuthBeforeWorks(author, oldest, kDailyWorkKind, 1, works);
    std::vector<LWCORE::LW_ARTICLE_DATA> kept;
    for (const LWCORE::LW_ARTICLE_DATA& work : works) {
        if (work.creatorid == author)
            kept.push_back(work);
    }
    lw->HandleLwData(kept);
    for (const LWCORE::LW_ARTICLE_DATA& work : kept)
        m_model->addWork(work);
    if (m_tab) {
        LwDaliyAthModel* authors = LwDaliyAthModel::instance(true);
        m_tab->setDailyCount(authors->unreadTotal());
        authors->refreshReadState(author);
    }
    if (kept.empty())
        lw->PullLiteWork(1, 5, kDailyWorkKind);
}

void LwDaliyView::slotDblClicked(const QModelIndex& index)
{
    const qint64 id = index.data(LwDaliyModel::WorkIdRole).toLongLong();
    openInReader(kDailyWorkKind, id);
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (m_model && m_tab && lw && index.isValid() && !m_model->isRead(id)) {
        m_model->setRead(id, true);
        LwDaliyAthModel* authors = LwDaliyAthModel::instance(true);
        authors->refreshReadState(m_model->authorUid);
        // The log just opened is not reported read yet.
        m_tab->setDailyCount(authors->unreadTotal() - 1);
        lw->PostRead(id, lw->GetLastestReply(id));
    }
    if (lw)
        lw->ReqeustReadDetail(id);
}

void LwDaliyView::slotDaliyTabBtnClicked()
{
    if (!m_tab)
        return;
    if (m_tab->currentIndex() == kDailyWorkKind)
        scrollToNextUnread(this, LwDaliyModel::ReadRole, m_unreadCursor);
    m_tab->showDailyPage();
}

void LwDaliyView::slotContextMenu(const QPoint& pos)
{
    execPinDeleteMenu(this, m_menu, pos, LwDaliyModel::TopRole, m_menuTarget);
}

void LwDaliyView::slotTop()
{
    pinWork(m_model, m_menuTarget, LwDaliyModel::TopRole);
}

void LwDaliyView::slotHide() {}

void LwDaliyView::slotMod() {}

void LwDaliyView::slotDel()
{
    deleteWork(this, m_model, m_menuTarget);
}

void LwDaliyView::slotEvent_LiteWorkPostResult(std::string myid, int64_t wkid, int res)
{
    takePostResult(m_model, myid, wkid, res);
}
