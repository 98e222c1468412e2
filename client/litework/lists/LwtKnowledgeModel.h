#pragma once

#include "client/litework/lists/LwWorkListModel.h"

// The knowledge list of the LiteWork page: the task list's rows without the
// closed flag. Process-wide, made on first use by the knowledge list view.
class LwtKnowledgeModel : public LwWorkListModel {
    Q_OBJECT
public:
    enum KnowledgeRole {
        TopRole = ReadRole + 1,
        SendStateRole,
    };

    static LwtKnowledgeModel* instance(bool create);
    ~LwtKnowledgeModel() override;

    using LwWorkListModel::loadWorks;
    using LwWorkListModel::setFirstImage;
    using LwWorkListModel::unreadCount;

private:
    LwtKnowledgeModel();
};
