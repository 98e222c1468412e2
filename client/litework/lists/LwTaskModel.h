#pragma once

#include "client/litework/lists/LwWorkListModel.h"

// The task list of the LiteWork page. Process-wide, made on first use; the
// task list view keeps it in step with the core's results and the user's
// actions, the task editor adds the task it has just sent.
class LwTaskModel : public LwWorkListModel {
    Q_OBJECT
public:
    enum TaskRole {
        ClosedRole = ReadRole + 1,
        TopRole,
        SendStateRole,
    };

    // The model; made without parent when there is none and create is set.
    static LwTaskModel* instance(bool create);
    ~LwTaskModel() override;

    using LwWorkListModel::loadWorks;
    using LwWorkListModel::setClosed;
    using LwWorkListModel::setFirstImage;
    using LwWorkListModel::unreadCount;

private:
    LwTaskModel();
};
