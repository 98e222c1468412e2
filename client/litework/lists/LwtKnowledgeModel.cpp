#include "client/litework/lists/LwtKnowledgeModel.h"

namespace {

LwtKnowledgeModel* s_instance = nullptr;

} // namespace

LwtKnowledgeModel* LwtKnowledgeModel::instance(bool create)
{
    if (!s_instance && create)
        s_instance = new LwtKnowledgeModel;
    return s_instance;
}

LwtKnowledgeModel::LwtKnowledgeModel() : LwWorkListModel(Kind{0, false, true}) {}

LwtKnowledgeModel::~LwtKnowledgeModel()
{
    s_instance = nullptr;
}
