// The work-item manager's readers for the GUI: the cache lw.db3 through LwDB
// and the outbox through LwSwapDB, for the signed-in user.
#include "core/client/LwBusiness.h"
#include "core/client/LwWorkKind_p.h"

#include "core/db/OrvanDataModel.h"
#include "core/litework/LwLogTemplates.h"
#include "sdk/litework/ilite_work_module.h"

// 0 means that there is no data model to ask.
uint32_t LwBusiness::MyUid()
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetCurrentUser().uid : 0;
}

// Outbox works are read first, then cached ones, into the same list. The count goes to the cache
// query only and does not limit the outbox works.
void LwBusiness::GetWorkList(int type, int count, std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    if (OrvanDataModel* model = DataModel()) {
        model->GetLwSwapDB().GetSwapWorks(type, works);
        model->GetLwDB().GetWorkList(MyUid(), type, count, works);
    }
}

void LwBusiness::GetBeforeWorks(const int64_t& workid, int type, int count,
                                std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwDB().GetBeforeWorks(MyUid(), workid, type, count, works);
}

void LwBusiness::GetAuthBeforeWorks(unsigned author, const int64_t& workid, int type, int count,
                                    std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwDB().GetAuthBeforeWorks(MyUid(), author, workid, type, count, works);
}

void LwBusiness::QueryLiteWorkByIds(int type, const std::vector<int64_t>& ids,
                                    std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwDB().QueryLiteWorks(MyUid(), ids, type, works);
}

// The record is written only when exactly one work is found; otherwise it stays as it was, so a
// caller must preset it to notice a miss.
void LwBusiness::QueryLiteWorkById(int type, const int64_t& workid, LWCORE::LW_ARTICLE_DATA& work)
{
    std::vector<LWCORE::LW_ARTICLE_DATA> found;
    QueryLiteWorkByIds(type, {workid}, found);
    if (found.size() == 1)
        work = found[0];
}

// Without a data model this gives 0, which is none of the kinds GetLiteWorkData expands.
int LwBusiness::QueryLiteWorkType(const int64_t& workid)
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLwDB().QueryLiteWorkType(workid) : 0;
}

// Unlike the work lists above, this query is not given the user's uid.
void LwBusiness::GetTaskRemindInfos(std::vector<LWCORE::LW_ARTICLE_DATA>& works)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwDB().GetTaskRemindInfos(works);
}

void LwBusiness::GetLogAuthListData(std::vector<LWCORE::LW_DALIY_AUTH_DATA>& authors)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwDB().GetLogAuthListData(authors);
}

void LwBusiness::GetAuthLogs(unsigned author, std::vector<int64_t>& ids, int count)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwDB().GetAuthLogs(author, ids, count);
}

bool LwBusiness::GetAuthReadState(unsigned author)
{
    OrvanDataModel* model = DataModel();
    // Without a data model the author counts as read, in line with the 0 that GetAuthLogsUnReadCnt
    // then returns.
    return model ? model->GetLwDB().GetAuthReadState(author) : true;
}

int LwBusiness::GetAuthLogsUnReadCnt(unsigned author)
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLwDB().GetAuthLogsUnReadCnt(author) : 0;
}

unsigned LwBusiness::GetWorkCreatorid(const int64_t& workid)
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLwDB().GetWorkCreatorid(workid) : 0;
}

int64_t LwBusiness::GetMyRoleValue(const int64_t& workid, unsigned uid)
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLwDB().GetMyRoleValue(workid, uid) : 0;
}

int64_t LwBusiness::GetLastestReply(const int64_t& workid)
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLwDB().GetLastestReply(workid) : 0;
}

bool LwBusiness::GetWorkReadState(const int64_t& workid)
{
    OrvanDataModel* model = DataModel();
    // Read is the default here too, so a missing data model shows no unread marks.
    return model ? model->GetLwDB().GetWorkReadState(workid) : true;
}

// Gives only the ids; the GetReplyData overload without ids passes them on to load the replies
// themselves.
std::vector<int64_t> LwBusiness::GetLiteWorkReply(int64_t workid)
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLwDB().GetLiteWorkReply(workid) : std::vector<int64_t>();
}

int LwBusiness::GetValidReplyCnt(const int64_t& workid)
{
    OrvanDataModel* model = DataModel();
    return model ? model->GetLwDB().GetValidReplyCnt(workid) : 0;
}

// Without a data model the record is left untouched and unconverted. Otherwise it is loaded, its
// organisation is expanded into members, and it is then converted for the GUI.
void LwBusiness::GetLiteWorkData(int64_t workid, int type, LWCORE::LW_ARTICLE_DATA& work)
{
    OrvanDataModel* model = DataModel();
    if (!model)
        return;
    model->GetLwDB().GetLiteWorkData(MyUid(), workid, type, work);
    // A work sent to an organisation gets that organisation's member uids added: for a task to
    // taskuids, for the other two kinds to sendscope. With taskuids {4} and members {6, 8} a task
    // ends with {4, 6, 8}.
    if (work.orgid != 0 && (type == kKnowledge || type == kDailyLog || type == kTask)) {
        std::vector<unsigned> members;
        model->GetUserDB().GetOrgMemberUids(work.orgid, members);
        std::vector<uint32_t>& into = type == kTask ? work.taskuids : work.sendscope;
        into.insert(into.end(), members.begin(), members.end());
    }
    // Last, so that the conversion sees the completed uid lists.
    DbData2UiData(work);
}

void LwBusiness::GetReplyData(int64_t workid, std::vector<LWCORE::LW_REPLY_DATA>& replies)
{
    GetReplyData(workid, GetLiteWorkReply(workid), replies);
}

void LwBusiness::GetReplyData(int64_t workid, const std::vector<int64_t>& ids,
                              std::vector<LWCORE::LW_REPLY_DATA>& replies)
{
    if (OrvanDataModel* model = DataModel())
        model->GetLwDB().GetReplyData(workid, ids, replies);
    // Converts the whole list, including entries the caller had already put in, and runs even
    // without a data model; pass a list that holds no converted replies.
    DbReplyData2UiData(replies);
}

void LwBusiness::GetReplyData(int64_t workid, const int64_t& replyid, LWCORE::LW_REPLY_DATA& reply)
{
    // A reply the cache does not hold leaves the caller's record as it was.
    OrvanDataModel* model = DataModel();
    if (!model)
        return;
    std::vector<LWCORE::LW_REPLY_DATA> found;
    std::vector<bool> held;
    // The flags tell whether the cache holds the reply; the check below goes by them and not by
    // the size of found.
    model->GetLwDB().GetReplyData(workid, std::vector<int64_t>{replyid}, found, &held);
    if (held.empty() || !held[0])
        return;
    DbReplyData2UiData(found);
    // Copied only after the conversion, so the caller never gets a record in its database form.
    reply = found[0];
}

std::vector<LWCORE::DAY_TPL_ITEM> LwBusiness::GetLogTpl()
{
    if (!m_module)
        return {};
    const char* text = m_module->log_templates("");
    // The module may return null, which is turned into an empty text before parsing.
    return ParseLogTemplates(text ? text : "");
}

void LwBusiness::UpdateAttachDb(const LWCORE::LW_ARTICLE_DATA& work)
{
    RecordAttachments(work.files);
}

void LwBusiness::UpdateAttachDb(const LWCORE::LW_REPLY_DATA& reply)
{
    RecordAttachments(reply.files);
}

// Shared by both UpdateAttachDb overloads, for the files of works and of replies.
void LwBusiness::RecordAttachments(const std::vector<Orvan::FileInfo>& files)
{
    OrvanDataModel* model = DataModel();
    if (!model)
        return;
    for (const Orvan::FileInfo& file : files) {
        // The database call gets a copy, so nothing it may write into the record reaches the
        // caller's list.
        Orvan::FileInfo copy = file;
        model->GetMsgDB().AddFileInfoIfNew(copy);
    }
}
