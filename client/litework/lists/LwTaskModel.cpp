#include "client/litework/lists/LwTaskModel.h"

namespace {

LwTaskModel* s_instance = nullptr;

} // namespace

LwTaskModel* LwTaskModel::instance(bool create)
{
    if (!s_instance && create)
        s_instance = new LwTaskModel;
    return s_instance;
}

LwTaskModel::LwTaskModel() : LwWorkListModel(Kind{1, true, true}) {}

LwTaskModel::~LwTaskModel()
{
    s_instance = nullptr;
}
