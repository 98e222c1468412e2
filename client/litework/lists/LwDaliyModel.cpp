#include "client/litework/lists/LwDaliyModel.h"

namespace {

LwDaliyModel* s_dailyModel = nullptr;

} // namespace

LwDaliyModel* LwDaliyModel::instance(bool create)
{
    if (!s_dailyModel && create)
        s_dailyModel = new LwDaliyModel;
    return s_dailyModel;
}

LwDaliyModel::LwDaliyModel() : LwWorkListModel(Kind{2, false, false}) {}

LwDaliyModel::~LwDaliyModel()
{
    s_dailyModel = nullptr;
}

bool LwDaliyModel::isRead(qint64 workId) const
{
    const LwTaskItem* row = findWork(workId);
    return !row || row->read;
}

void LwDaliyModel::clear()
{
    clearRows();
    refresh();
}
