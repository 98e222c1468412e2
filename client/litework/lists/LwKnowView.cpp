#include "client/litework/lists/LwKnowView.h"

#include "client/app/QtOrvanClient.h"
#include "client/app/User.h"
#include "client/framework/Menu.h"
#include "client/litework/lists/LwListPaging.h"
#include "client/litework/lists/LwListRowActions.h"
#include "client/litework/lists/LwReader.h"
#include "client/litework/lists/LwTab.h"
#include "client/litework/lists/LwViewRules.h"
#include "client/litework/lists/LwWorkRows.h"
#include "client/litework/lists/LwtKnowledgeDelegate.h"
#include "client/litework/lists/LwtKnowledgeModel.h"
#include "common/util/OHelperTime.h"
#include "core/client/LwBusiness.h"

#include <QWheelEvent>

namespace {

LwWheelGesture s_knowWheel;

} // namespace

LwKnowView::LwKnowView(LwTab* tab) : QListView(nullptr)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::LiteWorkSendHasImge, this, &LwKnowView::slotEvent_LiteWorkSendHasImge,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkPostResult, this, &LwKnowView::slotEvent_LiteWorkPostResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkDownloadFirstImgeOk, this,
            &LwKnowView::slotEvent_LiteWorkDownloadFirstImgeOk, Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkPullResult, this, &LwKnowView::slotEvent_LiteWorkPullResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LwReadSyncResult, this, &LwKnowView::slotEvent_LwReadSyncResult,
            Qt::QueuedConnection);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_model = LwtKnowledgeModel::instance(true);
    m_model->loadWorks();
    m_tab = tab;
    updateCaption();
    setModel(m_model);
    setItemDelegate(new LwtKnowledgeDelegate(this));
    setUpdatesEnabled(true);
    connect(this, &QListView::doubleClicked, this, &LwKnowView::slotDblClicked);
    connect(this, &QListView::customContextMenuRequested, this, &LwKnowView::slotContextMenu);
    m_menu = buildPinDeleteMenu(this, QStringLiteral("knowMenu"));
    connect(m_menu->actions()[0], &QAction::triggered, this, &LwKnowView::slotTop);
    connect(m_menu->actions()[1], &QAction::triggered, this, &LwKnowView::slotDel);
}

LwKnowView::~LwKnowView() = default;

void LwKnowView::updateCaption()
{
    if (m_tab && m_model)
        m_tab->setKnowCount(m_model->unreadCount());
}

void LwKnowView::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QListView::enterEvent(event);
}

void LwKnowView::wheelEvent(QWheelEvent* event)
{
    QListView::wheelEvent(event);
    if (s_knowWheel.step(event->angleDelta().y(), OHelper::GetTickMs()))
        loadOlderWorks();
}

void LwKnowView::loadOlderWorks()
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    const qint64 oldest = m_model->oldestWorkId();
    if (!lw || oldest == 0)
        return;
    std::vector<LWCORE::LW_ARTICLE_DATA> works;
    lw->GetBeforeWorks(oldest, kKnowWorkKind, 1, works);
    if (works.empty())
        lw->PullLiteWork(1, 5, kKnowWorkKind);
    lw->HandleLwData(works);
    for (const LWCORE::LW_ARTICLE_DATA& work : works)
        m_model->addWork(work);
    updateCaption();
}

void LwKnowView::slotDblClicked(const QModelIndex& index)
{
    const qint64 id = index.data(LwtKnowledgeModel::WorkIdRole).toLongLong();
    openInReader(kKnowWorkKind, id);
    if (m_model && m_tab) {
        m_model->setRead(id, true);
        updateCaption();
    }
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr()) {
        lw->PostRead(id, lw->GetLastestReply(id));
        lw->ReqeustReadDetail(id);
    }
}

void LwKnowView::slotKnowTabBtnClicked()
{
    if (!m_tab)
        return;
    if (m_tab->currentIndex() == kKnowWorkKind)
        scrollToNextUnread(this, LwtKnowledgeModel::ReadRole, m_unreadCursor);
    m_tab->showKnowPage();
}

void LwKnowView::slotContextMenu(const QPoint& pos)
{
    execPinDeleteMenu(this, m_menu, pos, LwtKnowledgeModel::TopRole, m_menuTarget);
}

void LwKnowView::slotTop()
{
    pinWork(m_model, m_menuTarget, LwtKnowledgeModel::TopRole);
}

void LwKnowView::slotHide() {}

void LwKnowView::slotMod() {}

void LwKnowView::slotDel()
{
    deleteWork(this, m_model, m_menuTarget);
}

void LwKnowView::slotEvent_LiteWorkSendHasImge(int err, double, LWCORE::LW_ARTICLE_DATA data)
{
    if (data.type != kKnowWorkKind || err != 0)
        return;
    postWorkWithPictures(m_model, std::move(data));
}

void LwKnowView::slotEvent_LiteWorkPostResult(std::string myid, int64_t wkid, int res)
{
    takePostResult(m_model, myid, wkid, res);
}

void LwKnowView::slotEvent_LiteWorkDownloadFirstImgeOk(int64_t llworkid, std::string strimgfilepathname)
{
    m_model->setFirstImage(llworkid, strimgfilepathname);
}

void LwKnowView::slotEvent_LiteWorkPullResult(std::vector<int64_t> newids, std::vector<int64_t>,
                                              std::vector<int64_t>, std::vector<int64_t> delids)
{
    if (!newids.empty())
        addWorksById(m_model, kKnowWorkKind, newids);
    updateCaption();
    for (int64_t id : delids) {
        m_model->removeWork(id);
        updateCaption();
    }
}

void LwKnowView::slotEvent_LwReadSyncResult(int lwtype, int64_t workid, int64_t replyid)
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (lwtype != kKnowWorkKind || !lw || replyid < lw->GetLastestReply(workid))
        return;
    if (readerVisible())
        return;
    m_model->setRead(workid, true);
    m_model->refresh();
    lw->PostRead(workid, replyid);
    updateCaption();
}
