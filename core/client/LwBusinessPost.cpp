// The work-item manager's posts: works through the outbox, replies, task
// changes, deletions, read reports and pins.
#include "core/client/LwBusiness.h"

#include "core/base/ThreadPoolV2.h"
#include "core/client/LwOutboxPosts.h"
#include "core/client/LwPostTasks.h"
#include "core/client/LwWorkKind_p.h"
#include "core/client/OrvanClient.h"
#include "core/client/UserMngr.h"
#include "core/db/OrvanDataModel.h"
#include "core/litework/LwPostDocuments.h"
#include "sdk/litework/actions/ilw_reply_delete.h"
#include "sdk/litework/actions/ilw_reply_read.h"
#include "sdk/litework/actions/ilw_work_delete.h"
#include "sdk/litework/actions/ilw_work_post.h"
#include "sdk/litework/actions/ilw_work_read_detail.h"
#include "sdk/litework/actions/ilw_work_reply.h"
#include "sdk/litework/actions/ilw_work_set_member.h"
#include "sdk/litework/actions/ilw_work_update.h"
#include "sdk/litework/chat/ichat_client_reply_message.h"
#include "sdk/litework/chat/ichat_tunnel.h"
#include "sdk/litework/ilite_work_module.h"

namespace {

// Member roles of a work's audience.
constexpr int kRoleReader = 1;
// Used when a task is posted and when members are added later, so both get the same role.
constexpr int kRoleTaskMember = 3;
// Custom attributes of a task.
constexpr int kAttrTaskStatus = 2100;
// The schedule travels as the attribute's text, with its number left at 0; the status uses the
// number.
constexpr int kAttrTaskSchedule = 2101;
constexpr int kAttrTaskRemind = 2102;

// The module ran no request.
constexpr int kNotExecuted = -1;

// Fills a reply request or a chat reply message alike.
template <typename Target> void fillReply(Target& target, const LWCORE::LW_REPLY_DATA& reply)
{
    // The addressee is set only when both uid and name are known; otherwise the target's reply_to
    // is not touched, so a reused target must be cleared first.
    target.set_content(LwPostDocuments::ReplyContent(reply).c_str());
    if (reply.touid != 0 && !reply.toname.empty())
        target.set_reply_to(reply.touid, reply.toname.c_str());
}

// The sign-in a task is started for; none without a data model.
std::shared_ptr<AccountSession> signInOf(OrvanDataModel* model)
{
    // The shared pointer keeps the session object alive for as long as the task holds it, even
    // after the sign-in ends.
    return model ? model->CurrentSession() : nullptr;
}

} // namespace

void LwBusiness::TryPostLiteWork(const LWCORE::LW_ARTICLE_DATA& work)
{
    OrvanClient* client = Client();
    if (!client)
        return;
    OrvanDataModel* model = DataModel();
    if (!model)
        return;
    // Marked before the task is queued: a task that failed quickly would otherwise call Finished
    // first, and the late mark would keep the work busy.
    m_posts->Storing(work.myworkid);
    // Session and outbox path are taken now, because the account may have changed by the time the
    // uploads end; the task then stores the work in the outbox at this path.
    ThreadPoolV2::Instance().AddTask(new PostWorkHasImgTask(work, client->UploadLiteWorkImageUrl(), this,
                                                            model->CurrentSession(), model->GetLwSwapDBPath()));
}

// Reached for new works and, through LiteWorkFailedReSendTask, for failed ones, so it may run on a
// pool thread.
void LwBusiness::PostLiteWork(const LWCORE::LW_ARTICLE_DATA& work)
{
    if (!m_module || (work.type != kKnowledge && work.type != kTask && work.type != kDailyLog))
        return;
    // Moves the work to Posting, or stops here when an earlier post is still unanswered. From here
    // on the id stays busy until DeleteReSendFaildLwWorkOK or SetSwapWorkSendFaild releases it.
    if (!m_posts->StartPost(work.myworkid))
        return;
    kqwf::SharedPtr<ov::litework::ILWRequestWorkPost> request(m_module->create_work_post());
    // The local id doubles as the request id; the same id keys the outbox row and the busy list.
    request->set_reqid(work.myworkid.c_str());
    request->set_type(work.type);
    request->set_title(work.title.c_str());
    const bool task = work.type == kTask;
    if (task) {
        request->set_custom_attribute(kAttrTaskStatus, work.taskstatus, "");
        request->set_custom_attribute(kAttrTaskSchedule, 0,
                                      LwPostDocuments::TaskSchedule(work.expires, work.advance_time).c_str());
    }
    const int role = task ? kRoleTaskMember : kRoleReader;
    // One audience is chosen, in this order: organisation, group, single members. With orgid 5 and
    // groupid 9 only the organisation is set, and the uid lists are not read.
    if (work.orgid != 0) {
        request->set_orgid(work.orgid);
    } else if (work.groupid != 0) {
        request->set_diffusion2group(work.groupid, 1, role);
    } else {
        // Names are optional: without a client or user manager each uid is still added, with an
        // empty name.
        UserMngr* users = Client() ? Client()->UsrMngr() : nullptr;
        for (uint32_t uid : task ? work.taskuids : work.sendscope) {
            const std::string name = users ? users->GetUserNameFromDB(uid) : std::string();
            request->add_member(role, uid, name.c_str());
        }
    }
    request->set_content(LwPostDocuments::WorkContent(work).c_str());
    // A request that did not run is recorded as failed at once, which also releases the id so that
    // a resend can start it.
    if (m_module->execute(request.get()) != 0)
        SetSwapWorkSendFaild(work.myworkid, kNotExecuted, "");
}

void LwBusiness::DeleteSwapLiteWork(const std::string& myworkid)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwSwapDB().DeleteSwapWork(myworkid);
}

// The queued task first marks unanswered works as failed, then hands each failed work to
// PostLiteWork; works that are being stored or posted are left out of the marking.
void LwBusiness::ResendFailedWorks()
{
    ThreadPoolV2::Instance().AddTask(new LiteWorkFailedReSendTask(this, signInOf(DataModel())));
}

void LwBusiness::PostReply(const LWCORE::LW_REPLY_DATA& reply)
{
    if (!m_module)
        return;
    // An open chat room takes the reply through its tunnel; otherwise it goes out as a plain
    // request. The local pointer holds the tunnel while it is used, even if the room is left
    // meanwhile.
    if (kqwf::SharedPtr<ov::litework::IChatTunnel> tunnel = GetChatRoom(reply.workid)) {
        ov::litework::IChatClientReplyMessage* message = tunnel->reply_message();
        // Needed because fillReply sets the addressee only in some cases, so one from an earlier
        // reply could remain.
        message->clear();
        fillReply(*message, reply);
        tunnel->send_reply(message);
        return;
    }
    ov::litework::ILWRequestWorkReply* request = m_module->create_work_reply();
    request->set_workid(reply.workid);
    fillReply(*request, reply);
    m_module->execute(request);
}

void LwBusiness::UploadReplyImg(const std::string& path)
{
    OrvanClient* client = Client();
    if (!client)
        return;
    ThreadPoolV2::Instance().AddTask(
        new PostReplyImgTask(path, client->UploadLiteWorkImageUrl(), this, signInOf(DataModel())));
}

// The user's own uid is skipped in both lists: with self 7, removed {7, 9} and added {7, 8}, the
// request removes 9 and adds 8.
void LwBusiness::PostWorkSetMember(unsigned self, const int64_t& workid, const std::vector<unsigned>& removed,
                                   const std::map<unsigned, std::string>& added)
{
    if (!m_module)
        return;
    kqwf::SharedPtr<ov::litework::ILWRequestWorkSetMember> request(m_module->create_work_set_member());
    request->set_workid(workid);
    for (unsigned uid : removed) {
        if (uid != self)
            request->add_remove_uid(uid);
    }
    for (const auto& member : added) {
        if (member.first != self)
            request->add_member(kRoleTaskMember, member.first, member.second.c_str());
    }
    m_module->execute(request.get());
}

void LwBusiness::CloseTask(const int64_t& workid, const std::string& text)
{
    if (!m_module)
        return;
    ov::litework::ILWRequestWorkUpdate* request = m_module->create_work_update();
    request->set_workid(workid);
    // Closing is the status attribute set to 1, with the caller's text beside it.
    request->set_custom_attribute(kAttrTaskStatus, 1, text.c_str());
    m_module->execute(request);
}

void LwBusiness::ModTaskEndTime(const int64_t& workid, const int64_t& expires, int advance)
{
    if (!m_module)
        return;
    // End and advance time share one schedule text, so a change of either writes both; the caller
    // must pass the advance time that is to remain.
    const std::string schedule = LwPostDocuments::TaskSchedule(expires, advance);
    ov::litework::ILWRequestWorkUpdate* request = m_module->create_work_update();
    request->set_workid(workid);
    request->set_custom_attribute(kAttrTaskSchedule, 0, schedule.c_str());
    m_module->execute(request);
}

void LwBusiness::UpDateTaskRemindInfos(const int64_t& workid, const int64_t& value)
{
    // Set directly on the module, without a request object; the work id is passed twice, as the
    // first and the third argument.
    if (m_module)
        m_module->set_attribute(workid, kAttrTaskRemind, workid, 0, value, "");
}

void LwBusiness::DeleteLiteWork(int64_t workid)
{
    if (!m_module)
        return;
    ov::litework::ILWRequestWorkDelete* request = m_module->create_work_delete();
    request->set_workid(workid);
    m_module->execute(request);
}

void LwBusiness::PostDelReply(const int64_t& workid, const int64_t& replyid)
{
    if (!m_module)
        return;
    ov::litework::ILWRequestReplyDelete* request = m_module->create_reply_delete();
    request->set_workid(workid);
    request->set_replyid(replyid);
    m_module->execute(request);
}

void LwBusiness::PostRead(int64_t workid, int64_t replyid)
{
    // Work id 0 is ignored, while the reply id is passed on unchecked.
    if (!m_module || workid == 0)
        return;
    ov::litework::ILWRequestReplyRead* request = m_module->create_reply_read();
    request->set_workid(workid);
    request->set_replyid(replyid);
    m_module->execute(request);
}

void LwBusiness::ReqeustReadDetail(const int64_t& workid)
{
    if (!m_module || workid == 0)
        return;
    ov::litework::ILWRequestWorkReadDetail* request = m_module->create_work_read_detail();
    request->set_workid(workid);
    m_module->execute(request);
}

int LwBusiness::SetTop(const int64_t& workid, bool top)
{
    // -1 stands for a missing module; otherwise the module's value is cast to 32 bits.
    return m_module ? static_cast<int32_t>(m_module->local_top_value(workid, top)) : -1;
}
