/*
 * Passes one work to the core, if there is one, and then to the list, if one is given.
 */
#include "client/litework/editors/LwWorkPost.h"

#include "client/app/QtOrvanClient.h"
#include "client/litework/lists/LwWorkListModel.h"
#include "core/client/LwBusiness.h"
#include "core/litework/LwRecords.h"

void postNewWork(const LWCORE::LW_ARTICLE_DATA& work, LwWorkListModel* list)
{
    if (LwBusiness* core = QtOrvanClient::instance()->LwMgr())
        core->TryPostLiteWork(work);
    if (list)
        list->addWork(work);
}
