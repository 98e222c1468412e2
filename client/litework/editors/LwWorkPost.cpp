#include "client/litework/editors/LwWorkPost.h"

#include "client/litework/lists/LwWorkListModel.h"
#include "core/litework/LwRecords.h"

void postNewWork(const LWCORE::LW_ARTICLE_DATA& work, LwWorkListModel& list)
{
    list.addWork(work);
}
