#include "client/litework/lists/LwDaliyModel.h"

namespace {

LwDaliyModel* s_instance = nullptr;

} // namespace

LwDaliyModel* LwDaliyModel::instance(bool create)
{
    if (!s_instance && create)
        s_instance = new LwDaliyModel;
    return s_instance;
}

LwDaliyModel::LwDaliyModel() : LwWorkListModel(Kind{2, false, false}) {}

LwDaliyModel::~LwDaliyModel()
{
    s_instance = nullptr;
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
