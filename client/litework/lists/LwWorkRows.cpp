/*
 * Carries works between the store, the server and a list model, and reports works as read where
 * the rules call for it. A local post enters by its local id in postWorkWithPictures, and
 * takePostResult later settles the same row. Works from the store go through addWorksById into
 * addPulledWorks, which hands them to the model one by one.
 */
#include "client/litework/lists/LwWorkRows.h"

#include "client/app/QtOrvanClient.h"
#include "client/litework/lists/LwViewRules.h"
#include "client/litework/lists/LwWorkListModel.h"
#include "core/client/LwBusiness.h"
#include "core/litework/LwRecords.h"

#include <algorithm>

void postWorkWithPictures(LwWorkListModel* model, LWCORE::LW_ARTICLE_DATA work)
{
    // Without a row or a picture the cover step is skipped, but the work is posted all the same.
    const int row = model->rowOfLocalId(work.myworkid);
    if (row >= 0 && !work.imgs.empty()) {
        model->setCoverPicture(model->index(row), QString::fromStdString(work.imgs.front().second));
        model->refresh();
    }
    // Works on the by-value copy, so the caller's html keeps its picture ids.
    work.html = replaceImageIdsByUrls(work.html, work.imgurls);
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr())
        lw->PostLiteWork(work);
}

void takePostResult(LwWorkListModel* model, const std::string& localId, int64_t workId, int result)
{
    // Every list hears every result: only the one with the row acts on it.
    if (!model->applyPostResult(localId, workId, result) || result != 0)
        return;
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr())
        lw->PostRead(workId, lw->GetLastestReply(workId));
}

void addPulledWorks(LwWorkListModel* model, std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    QtOrvanClient* client = QtOrvanClient::instance();
    LwBusiness* lw = client->LwMgr();
    const uint32_t me = client->GetMyUserId();
    for (LWCORE::LW_ARTICLE_DATA& work : works) {
        // Marked before addWork so that the row enters the list already read; the flag also
        // changes in the caller's vector.
        if (work.creatorid == me) {
            work.isread = true;
            if (lw)
                lw->PostRead(work.workid, lw->GetLastestReply(work.workid));
        }
        model->addWork(work);
    }
}

void addWorksById(LwWorkListModel* model, int workType, std::vector<int64_t> ids)
{
    const std::vector<qint64> listed = model->workIds();
    // With 5 and 7 listed, the ids 5 and 8 shrink to 8; when nothing remains, the store isn't
    // queried.
    ids.erase(std::remove_if(
                  ids.begin(), ids.end(),
                  [&](int64_t id) { return std::find(listed.begin(), listed.end(), id) != listed.end(); }),
              ids.end());
    LwBusiness* lw = QtOrvanClient::instance()->LwMgr();
    if (!lw || ids.empty())
        return;
    std::vector<LWCORE::LW_ARTICLE_DATA> works;
    lw->QueryLiteWorkByIds(workType, ids, works);
    lw->HandleLwData(works);
    addPulledWorks(model, works);
}
