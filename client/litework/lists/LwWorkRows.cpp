#include "client/litework/lists/LwWorkRows.h"

#include "client/app/QtOrvanClient.h"
#include "client/litework/lists/LwViewRules.h"
#include "client/litework/lists/LwWorkListModel.h"
#include "core/client/LwBusiness.h"
#include "core/litework/LwRecords.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace {

QModelIndex rowOfLocalId(LwWorkListModel* model, const std::string& localId)
{
    const QString id = QString::fromStdString(localId);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(LwWorkListModel::LocalIdRole).toString() == id)
            return index;
    }
    return QModelIndex();
}

} // namespace

void postWorkWithPictures(LwWorkListModel* model, LWCORE::LW_ARTICLE_DATA work)
{
    const QModelIndex index = rowOfLocalId(model, work.myworkid);
    if (index.isValid() && !work.imgs.empty()) {
        const QString path = QString::fromStdString(work.imgs.front().second);
        const QSize size = QImageReader(path).size();
        model->setData(index, QImage(path), LwWorkListModel::ImageRole);
        model->setData(index, size.width(), LwWorkListModel::ImageWidthRole);
        model->setData(index, size.height(), LwWorkListModel::ImageHeightRole);
        model->refresh();
    }
    work.html = replaceImageIdsByUrls(work.html, work.imgurls);
    if (LwBusiness* lw = QtOrvanClient::instance()->LwMgr())
        lw->PostLiteWork(work);
}

void takePostResult(LwWorkListModel* model, int sendStateRole, const std::string& localId, int64_t workId,
                    int result)
{
    if (result != 0 && result != -1)
        return;
    const QModelIndex index = rowOfLocalId(model, localId);
    if (index.isValid()) {
        if (result == 0)
            model->setData(index, QVariant::fromValue<qint64>(workId), LwWorkListModel::WorkIdRole);
        model->setData(index, result, sendStateRole);
    }
    model->sort(0, Qt::AscendingOrder);
    model->refresh();
    if (result != 0)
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
