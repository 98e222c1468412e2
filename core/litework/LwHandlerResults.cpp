// Results of single actions: posts, reply read marks and read details.
#include "core/litework/LwHandler.h"

#include "core/client/LwBusiness.h"
#include "core/litework/LwPostResultEvent.h"
#include "core/litework/LwReplyReadResultEvent.h"
#include "core/litework/LwWorReadResultEvent.h"
#include "sdk/litework/actions/ilw_reply_read.h"
#include "sdk/litework/actions/ilw_work_post.h"
#include "sdk/litework/actions/ilw_work_read_detail.h"

namespace {

// A post answered without error but without the new work's id.
const int kNoWorkId = -1;

} // namespace

// The request id of a post is the local id of the work, which links the answer to the entry that
// was sent. Both outcomes raise exactly one event.
void LwHandler::HandlePostResult(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response)
{
    const std::string myworkid = request->reqid() ? request->reqid() : "";
    auto* event = new LwPostResultEvent();
    event->myworkid = myworkid;
    auto* post = dynamic_cast<ov::litework::ILWResponseWorkPost*>(response);
    const int code = response->error_code();
    LwBusiness* business = m_business.load();
    // Accepted only with no error and the new work's id.
    if (code != 0 || !post || post->workid() <= 0) {
        // The business object gets the server's code, or -1 when the code was 0 but no positive
        // work id came back. The event's result is -1 in both cases, so the exact code is not
        // found there.
        if (business)
            business->SetSwapWorkSendFaild(myworkid, code != 0 ? code : kNoWorkId,
                                           response->error_message() ? response->error_message() : "");
        event->result = -1;
    } else {
        // The local entry is cleared under its local id; the event then carries both that id and
        // the server's new one.
        if (business)
            business->DeleteReSendFaildLwWorkOK(myworkid);
        event->workid = post->workid();
        event->result = 0;
    }
    Raise(event);
}

// Both ids are taken from the request; the response only supplies the error code. A failed read
// mark raises nothing.
void LwHandler::HandleReplyReadResult(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response)
{
    auto* read = dynamic_cast<ov::litework::ILWRequestReplyRead*>(request);
    if (response->error_code() != 0 || !read)
        return;
    auto* event = new LwReplyReadResultEvent();
    event->workid = read->workid();
    event->replyid = read->replyid();
    Raise(event);
}

void LwHandler::HandleReadDetailResult(ov::litework::ILWResponse* response)
{
    auto* detail = dynamic_cast<ov::litework::ILWResponseWorkReadDetail*>(response);
    if (response->error_code() != 0 || !detail)
        return;
    auto* event = new LwWorReadResultEvent();
    event->workid = detail->workid();
    // Each attribute's master id is one reader, narrowed to the 32 bits of a uid. A detail without
    // attributes still raises an event, with an empty list.
    for (int i = 0; i < detail->attribute_count(); ++i)
        event->readuids.push_back(static_cast<uint32_t>(detail->masterid_at(i)));
    Raise(event);
}
