// The task list's answers to the core's results and its reminder timer.
#include "client/litework/lists/LwTaskView.h"

#include "client/app/QtOrvanClient.h"
#include "client/litework/lists/LwReader.h"
#include "client/litework/lists/LwRemindBox.h"
#include "client/litework/lists/LwTaskModel.h"
#include "client/litework/lists/LwViewRules.h"
#include "client/litework/lists/LwWorkRows.h"
#include "core/client/LwBusiness.h"

#include <utility>

namespace {


} // namespace

void LwTaskView::slotEvent_LiteWorkSendHasImge(int err, double, LWCORE::LW_ARTICLE_DATA data)
{
    // The signal is shared by all work kinds, so other kinds are passed over, and so is a picture
    // upload that failed.
    if (data.type != kTaskWorkKind || err != 0)
        return;
    postWorkWithPictures(m_model, std::move(data));
}

void LwTaskView::slotEvent_LiteWorkPostResult(std::string myid, int64_t wkid, int res)
{
    takePostResult(m_model, myid, wkid, res);
}

void LwTaskView::slotEvent_LiteWorkDownloadFirstImgeOk(int64_t llworkid, std::string strimgfilepathname)
{
    m_model->setFirstImage(llworkid, strimgfilepathname);
}

// Applies one pull in the order new, deleted, changed. Changed works are removed and then added
// afresh: addWork skips a work that is still listed, so without the removal the row would keep its
// old content.
void LwTaskView::slotEvent_LiteWorkPullResult(std::vector<int64_t> newids, std::vector<int64_t> chgids,
                                              std::vector<int64_t>, std::vector<int64_t> delids)
{
    if (!newids.empty())
        addWorksById(newids);
    for (int64_t id : delids) {
        m_model->removeWork(id);
        updateCaption();
    }
    if (chgids.empty())
        return;
    for (int64_t id : chgids) {
        m_model->removeWork(id);
        updateCaption();
    }
    addWorksById(chgids);
}

// The leading :: picks the free helper function; without it name lookup would stop at this member,
// which takes other arguments.
void LwTaskView::addWorksById(std::vector<int64_t> ids)
{
    ::addWorksById(m_model, kTaskWorkKind, std::move(ids));
    updateCaption();
}

void LwTaskView::slotEvent_LiteWorkCloseResult(int64_t workid)
{
    if (!m_model)
        return;
    // setClosed tells the views nothing, so the refresh is what makes the stamp appear.
    m_model->setClosed(workid);
    m_model->refresh();
}

void LwTaskView::slotEvent_LwReadSyncResult(int lwtype, int64_t workid, int64_t replyid)
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    // A read position behind the latest known reply leaves the task unread: with latest reply 42,
    // a sync for 40 is ignored and one for 42 marks the row.
    if (lwtype != kTaskWorkKind || !lw || replyid < lw->GetLastestReply(workid))
        return;
    // The reader reports what it shows itself when it closes.
    if (readerVisible())
        return;
    m_model->setRead(workid, true);
    m_model->refresh();
    lw->PostRead(workid, replyid);
    updateCaption();
}

// Runs on each tick of the reminder timer. The core supplies the candidate tasks and
// taskReminderText decides, so a tick may open no box or several.
void LwTaskView::TimerProc()
{
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (!lw)
        return;
    std::vector<LWCORE::LW_ARTICLE_DATA> tasks;
    lw->GetTaskRemindInfos(tasks);
    for (const LWCORE::LW_ARTICLE_DATA& task : tasks) {
        // One value of now serves both the decision and the stored reminder time, so midnight
        // cannot fall between them.
        const QDateTime now = QDateTime::currentDateTime();
        const QString text = taskReminderText(task, now);
        if (text.isEmpty())
            continue;
        const QString due = QDateTime::fromMSecsSinceEpoch(task.expires).toString(QStringLiteral("yyyy.M.d"));
        auto* box = new LwRemindBox(this, text, QString::fromStdString(task.title), due);
        box->setWorkId(task.workid);
        // show does not block, so the loop goes on to the remaining tasks while the box is open.
        box->show();
        // Records the reminder time. taskReminderText stays silent for a task reminded today, so
        // without this the same box would come back on the next tick.
        lw->UpDateTaskRemindInfos(task.workid, now.toMSecsSinceEpoch());
    }
}
