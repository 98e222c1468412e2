// Pull results: every pulled work and reply is read back from the cache,
// converted with its images fetched, recorded with its attachments, then
// announced.
#include "core/litework/LwHandler.h"

#include "core/client/LwBusiness.h"
#include "core/litework/PullLiteWorkCloseEvent.h"
#include "core/litework/PullLiteWorkEvent.h"
#include "core/litework/PullReplyEvent.h"
#include "sdk/litework/iattribute.h"
#include "sdk/litework/pulls/ilw_reply_pull.h"
#include "sdk/litework/pulls/ilw_work_pull.h"

#include "common/util/OHelperFile.h"

#include <algorithm>
#include <memory>

namespace {

// The task's close state.
const int kAttrTaskClose = 2100;

} // namespace

// A failed response or one of another type raises nothing. The four groups are announced in a
// fixed order: pulled, changed, removed, hidden.
void LwHandler::HandlePullResult(ov::litework::ILWResponse* response)
{
    auto* pull = dynamic_cast<ov::litework::ILWResponseWorkPull*>(response);
    if (response->error_code() != 0 || !pull)
        return;
    HandlePulledWorks(pull);
    HandleChangedWorks(pull);
    HandleRemovedWorks(pull);
    HandleHiddenWorks(pull);
}

void LwHandler::HandlePulledWorks(ov::litework::ILWResponseWorkPull* pull)
{
    // The ids are copied out first, so the slower loop below, which prepares each work, no longer
    // reads the pull.
    std::vector<int64_t> ids;
    for (int i = 0; i < pull->work_count(); ++i)
        ids.push_back(pull->workid_at(i));
    for (int64_t id : ids) {
        // Preparation comes before the event, so a receiver that reads the work finds its images
        // and attachments already handled. Three pulled works give three events with one id each.
        PrepareWork(id);
        auto* event = new PullLiteWorkEvent();
        event->works.push_back(id);
        Raise(event);
    }
}

void LwHandler::HandleChangedWorks(ov::litework::ILWResponseWorkPull* pull)
{
    for (int i = 0; i < pull->changed_count(); ++i) {
        const int64_t id = pull->changed_workid_at(i);
        // A pure close change gets its own event and skips PrepareWork, so no images are fetched
        // for it.
        if (IsTaskCloseChange(pull, i)) {
            auto* event = new PullLiteWorkCloseEvent();
            event->workid = id;
            Raise(event);
            continue;
        }
        PrepareWork(id);
        auto* event = new PullLiteWorkEvent();
        event->changedworks.push_back(id);
        Raise(event);
    }
}

bool LwHandler::IsTaskCloseChange(ov::litework::ILWResponseWorkPull* pull, int index)
{
    // A work whose close state changed together with another attribute has a count of 2 and is
    // treated as an ordinary change, so the other attribute is not lost to the GUI.
    if (pull->changed_attr_count(index) != 1)
        return false;
    const ov::litework::IAttribute* attribute = pull->changed_attr_at(index, 0);
    return attribute && attribute->attrid() == kAttrTaskClose;
}

void LwHandler::HandleRemovedWorks(ov::litework::ILWResponseWorkPull* pull)
{
    // The unique pointer frees the event when nothing was removed; otherwise release hands it to
    // Raise, which takes over its ownership.
    auto event = std::make_unique<PullLiteWorkEvent>();
    for (int i = 0; i < pull->deleted_count(); ++i)
        event->removedworks.push_back(pull->deleted_workid_at(i));
    if (!event->removedworks.empty())
        Raise(event.release());
}

void LwHandler::HandleHiddenWorks(ov::litework::ILWResponseWorkPull* pull)
{
    // The ids come from the slave ids of the personal attributes. As with removed works, one event
    // carries them all, and an empty list raises none.
    auto event = std::make_unique<PullLiteWorkEvent>();
    for (int i = 0; i < pull->personal_attr_count(); ++i)
        event->hiddenworks.push_back(pull->personal_attr_slaveid_at(i));
    if (!event->hiddenworks.empty())
        Raise(event.release());
}

// Reads the work from the cache (a default record when it has none),
// converts it with its images fetched now and records its attachments.
void LwHandler::PrepareWork(int64_t workid)
{
    LwBusiness* business = m_business.load();
    if (!business)
        return;
    LWCORE::LW_ARTICLE_DATA work;
    // Only types 0 to 2 are queried. For another value, such as -1, the record keeps its defaults
    // but still passes through the conversion and the attachment update.
    const int type = business->QueryLiteWorkType(workid);
    if (type >= 0 && type <= 2)
        business->QueryLiteWorkById(type, workid, work);
    business->DbData2UiDataSync(work);
    business->UpdateAttachDb(work);
}

void LwHandler::HandleReplyPullResult(ov::litework::ILWRequest* request, ov::litework::ILWResponse* response)
{
    // The work id and pull type are read from the request, so they are known even when the
    // response is an error.
    auto* asked = dynamic_cast<ov::litework::ILWRequestReplyPull*>(request);
    if (!asked)
        return;
    const int64_t workid = asked->workid();
    // A std::string must not be built from a null pointer, so a missing request id becomes an
    // empty one.
    const std::string reqid = request->reqid() ? request->reqid() : "";
    const int pulltype = asked->pull_type();
    // A failed pull still raises an event with the work, pull type and request id, which lets the
    // receiver match the error to its request.
    if (response->error_code() != 0) {
        auto* event = new PullReplyEvent();
        event->SetError(static_cast<Orvan::ERROR_CODE>(response->error_code()));
        event->workid = workid;
        event->pulltype = pulltype;
        event->reqid = reqid;
        Raise(event);
        return;
    }
    auto* pull = dynamic_cast<ov::litework::ILWResponseReplyPull*>(response);
    if (pull)
        HandleRemovedReplies(workid, pull);
    std::vector<int64_t> ids;
    for (int i = 0; pull && i < pull->reply_count(); ++i)
        ids.push_back(pull->replyid_at(i));
    // This runs even when no reply was pulled or the response has another type; the event then
    // carries an empty id list.
    NotifyPulledReplies(workid, pulltype, reqid, ids);
}

void LwHandler::HandleRemovedReplies(int64_t workid, ov::litework::ILWResponseReplyPull* pull)
{
    // Removed replies travel in an event of their own, raised before the one for the pulled
    // replies. Its pull type and request id are left at their defaults.
    auto event = std::make_unique<PullReplyEvent>();
    event->workid = workid;
    for (int i = 0; i < pull->deleted_count(); ++i)
        event->removedreplyids.push_back(pull->deleted_replyid_at(i));
    if (!event->removedreplyids.empty())
        Raise(event.release());
}

// The ids are taken by value, so they can be sorted here and moved into the event at the end: 9,
// 3, 5 are handled and announced as 3, 5, 9.
void LwHandler::NotifyPulledReplies(int64_t workid, int pulltype, const std::string& reqid,
                                    std::vector<int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    if (LwBusiness* business = m_business.load()) {
        for (int64_t id : ids) {
            std::vector<LWCORE::LW_REPLY_DATA> replies;
            // Asking for one id at a time means that the first record belongs to this id. A reply
            // that yields no record is skipped here, but its id stays in the event.
            business->GetReplyData(workid, std::vector<int64_t>{id}, replies);
            if (replies.empty())
                continue;
            for (const std::string& url : replies[0].imgs) {
                const std::string path = business->GetImgCacheFilePath(url);
                // Only images without a cache file are downloaded, so pulling a reply again does
                // not fetch them twice.
                if (!OHelper::IsFileExist(path))
                    business->DownBigImg(url, path);
            }
            business->UpdateAttachDb(replies[0]);
        }
    }
    auto* event = new PullReplyEvent();
    event->workid = workid;
    event->pulltype = pulltype;
    event->reqid = reqid;
    event->replyids = std::move(ids);
    Raise(event);
}
