// No Qt headers here: the directory store's headers use names that Qt
// defines as macros.
#include "client/litework/lists/tests/LwOutbox.h"

#include "core/client/LwBusiness.h"
#include "core/client/OrvanClient.h"
#include "core/db/LwSwapDB.h"
#include "testing/chat/AccountStores_p.h"

namespace lwtest {

// Stores each given post in the account's swap database and marks it as refused; the destructor
// takes the same posts out again by local id, so the client has to outlive the guard.
OutboxGuard::OutboxGuard(OrvanClient& client, const std::vector<OutboxWork>& works)
    : m_client(client), m_works(works)
{
    // Raised by one millisecond per post, so no two share a creation time.
    int64_t ctime = 1700000000000LL;
    for (const OutboxWork& w : works) {
        LWCORE::LW_ARTICLE_DATA post;
        post.type = w.type;
        post.myworkid = w.localId;
        post.title = w.title;
        post.creatorid = 10001;
        post.ctime = ctime++;
        post.html = "<p>先把上季度的模板合并</p>";
        ovtest::accountLwSwapDB(client).AddSwapWork(post);
        // Comes after the post is stored, as it refers to it by local id.
        client.LwMgr()->SetSwapWorkSendFaild(w.localId, 14001, "refused");
    }
}

OutboxGuard::~OutboxGuard()
{
    for (const OutboxWork& w : m_works)
        m_client.LwMgr()->DeleteReSendFaildLwWorkOK(w.localId);
}

} // namespace lwtest
