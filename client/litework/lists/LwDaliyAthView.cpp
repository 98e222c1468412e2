#include "client/litework/lists/LwDaliyAthView.h"

#include "client/app/QtOrvanClient.h"
#include "client/litework/lists/LwDaliyAthDelegate.h"
#include "client/litework/lists/LwDaliyAthModel.h"
#include "client/litework/lists/LwDaliyModel.h"
#include "client/litework/lists/LwListPaging.h"
#include "client/litework/lists/LwReader.h"
#include "client/litework/lists/LwTab.h"
#include "common/util/OHelperTime.h"
#include "core/client/LwBusiness.h"

#include <QWheelEvent>

namespace {

LwWheelGesture s_athWheel;
const int kAuthorLogs = 20;

} // namespace

LwDaliyAthView::LwDaliyAthView(LwTab* tab) : QListView(nullptr), m_tab(tab)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    connect(client, &QtOrvanClient::LiteWorkSendHasImge, this, &LwDaliyAthView::slotEvent_LiteWorkSendHasImge,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkPostResult, this, &LwDaliyAthView::slotEvent_LiteWorkPostResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LiteWorkPullResult, this, &LwDaliyAthView::slotEvent_LiteWorkPullResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LwReadSyncResult, this, &LwDaliyAthView::slotEvent_LwReadSyncResult,
            Qt::QueuedConnection);
    connect(client, &QtOrvanClient::LwPostReadResult, this, &LwDaliyAthView::slotEvent_LwPostReadResult,
            Qt::QueuedConnection);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_model = LwDaliyAthModel::instance(true);
    m_model->load();
    updateCaption();
    setModel(m_model);
    setItemDelegate(new LwDaliyAthDelegate(this));
    setUpdatesEnabled(true);
    connect(this, &QListView::doubleClicked, this, &LwDaliyAthView::slotDblClicked);
}

LwDaliyAthView::~LwDaliyAthView() = default;

void LwDaliyAthView::updateCaption()
{
    if (m_tab)
        m_tab->setDailyCount(m_model->unreadTotal());
}

void LwDaliyAthView::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QListView::enterEvent(event);
}

void LwDaliyAthView::wheelEvent(QWheelEvent* event)
{
    QListView::wheelEvent(event);
    if (!s_athWheel.step(event->angleDelta().y(), OHelper::GetTickMs()))
        return;
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr()) {
        lw->PullLiteWork(0, 5, kDailyWorkKind);
        lw->PullLiteWork(1, 5, kDailyWorkKind);
    }
}

void LwDaliyAthView::slotDblClicked(const QModelIndex& index)
{
    const uint author = index.data(LwDaliyAthModel::AuthorRole).toUInt();
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    std::vector<LWCORE::LW_ARTICLE_DATA> logs;
    if (lw) {
        std::vector<int64_t> ids;
        lw->GetAuthLogs(author, ids, kAuthorLogs);
        lw->QueryLiteWorkByIds(kDailyWorkKind, ids, logs);
        lw->HandleLwData(logs);
    }
    if (!m_tab)
        return;
    m_tab->showUserLogs(true, false, true, index.data(LwDaliyAthModel::NameRole).toString());
    LwDaliyModel* daily = LwDaliyModel::instance(true);
    daily->clear();
    for (const LWCORE::LW_ARTICLE_DATA& log : logs)
        daily->addWork(log);
    daily->authorUid = author;
}

void LwDaliyAthView::slotDaliyTabBtnClicked()
{
    if (!m_tab)
        return;
    if (m_tab->currentIndex() == kDailyWorkKind)
        scrollToNextUnread(this, LwDaliyAthModel::ReadRole, m_unreadCursor);
    m_tab->showDailyPage();
}

void LwDaliyAthView::slotEvent_LiteWorkSendHasImge(int err, double, LWCORE::LW_ARTICLE_DATA data)
{
    if (data.type != kDailyWorkKind || err != 0)
        return;
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr())
        lw->PostLiteWork(data);
}

void LwDaliyAthView::slotEvent_LiteWorkPostResult(std::string, int64_t, int) {}

void LwDaliyAthView::slotEvent_LiteWorkPullResult(std::vector<int64_t> newids, std::vector<int64_t>,
                                                  std::vector<int64_t>, std::vector<int64_t> delids)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    LwBusiness* lw = client->LwMgr();
    if (!lw)
        return;
    LwDaliyModel* daily = LwDaliyModel::instance(true);
    if (!newids.empty()) {
        std::vector<LWCORE::LW_ARTICLE_DATA> logs;
        lw->QueryLiteWorkByIds(kDailyWorkKind, newids, logs);
        lw->HandleLwData(logs);
        const uint32_t me = client->GetMyUserId();
        for (LWCORE::LW_ARTICLE_DATA& log : logs) {
            if (log.creatorid == me) {
                log.isread = true;
                lw->PostRead(log.workid, lw->GetLastestReply(log.workid));
            }
            if (log.creatorid == daily->authorUid)
                daily->addWork(log);
            m_model->addLog(log);
            m_model->refreshReadState(log.creatorid);
        }
        updateCaption();
    }
    if (!delids.empty()) {
        m_model->clear();
        m_model->load();
        for (int64_t id : delids) {
            if (lw->GetWorkCreatorid(id) == daily->authorUid)
                daily->removeWork(id);
        }
        updateCaption();
    }
}

void LwDaliyAthView::slotEvent_LwReadSyncResult(int lwtype, int64_t workid, int64_t replyid)
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (lwtype != kDailyWorkKind || !lw || replyid < lw->GetLastestReply(workid))
        return;
    if (readerVisible())
        return;
    LwDaliyModel* daily = LwDaliyModel::instance(true);
    if (!daily->isRead(workid))
        daily->setRead(workid, true);
    lw->PostRead(workid, replyid);
}

void LwDaliyAthView::slotEvent_LwPostReadResult(int64_t workid, int64_t)
{
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr())
        m_model->refreshReadState(lw->GetWorkCreatorid(workid));
    updateCaption();
}
