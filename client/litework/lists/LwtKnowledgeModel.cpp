/*
 * Keeps one knowledge model for the process, created only when a caller asks for it.
 */
#include "client/litework/lists/LwtKnowledgeModel.h"

namespace {

LwtKnowledgeModel* s_knowledgeModel = nullptr;

} // namespace

LwtKnowledgeModel* LwtKnowledgeModel::instance(bool create)
{
    if (!s_knowledgeModel && create)
        s_knowledgeModel = new LwtKnowledgeModel;
    return s_knowledgeModel;
}

LwtKnowledgeModel::LwtKnowledgeModel() : LwWorkListModel(Kind{0, false, true}) {}

LwtKnowledgeModel::~LwtKnowledgeModel()
{
    // Lets a later instance(true) build a new model instead of returning a deleted one.
    s_knowledgeModel = nullptr;
}
