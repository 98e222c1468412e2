/*
 * Holds the one task list model: instance makes it on demand, and the destructor clears the
 * pointer so that a later call can make a new one.
 */
#include "client/litework/lists/LwTaskModel.h"

namespace {

LwTaskModel* s_taskModel = nullptr;

} // namespace

LwTaskModel* LwTaskModel::instance(bool create)
{
    if (!s_taskModel && create)
        s_taskModel = new LwTaskModel;
    return s_taskModel;
}

LwTaskModel::LwTaskModel() : LwWorkListModel(Kind{1, true, true}) {}

LwTaskModel::~LwTaskModel()
{
    s_taskModel = nullptr;
}
