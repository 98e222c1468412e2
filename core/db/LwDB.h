#pragma once

#include "core/db/ModuleDBBase.h"
#include "core/litework/LwRecords.h"

#include <cstdint>
#include <vector>

class SQlite3Row;

// The core's read side of the work-item cache lw.db3, which the litework
// module creates, writes and owns: lists of works by kind, single works,
// replies, daily-log authors, read states and single values. The core writes
// no row; it only adds the view log_auth_view. Every public read holds the
// module's cache lock (LwCacheLock) for its whole run; the composite lists take
// it part by part. Reads on a closed connection give their defaults.
class ORVANCORE_API LwDB : public ModuleDBBase<LwDB> {
public:
    // GetAuthLogs: every id.
    static constexpr int32_t kAllLogs = -1;

    LwDB();
    ~LwDB() override;

    // Adds the view of daily logs unless it is there.
    void CreateLogAuthView();

    // Works of a kind: the pinned ones first, then the newest count others.
    void GetWorkList(uint32_t uid, int32_t type, int32_t count, std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    void GetTopWorkIds(std::vector<int64_t>& ids);
    void GetLatestWorkIds(int32_t type, int32_t count, const std::vector<int64_t>& excluded,
                          std::vector<int64_t>& ids);
    // Works with a smaller id than workid, newest first, at most count.
    void GetBeforeWorks(uint32_t uid, int64_t workid, int32_t type, int32_t count,
                        std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    void GetBeforeWorkIds(int64_t workid, int32_t type, int32_t count, std::vector<int64_t>& ids);
    // The same for one author's daily logs.
    void GetAuthBeforeWorks(uint32_t uid, uint32_t author, int64_t workid, int32_t type, int32_t count,
                            std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    void GetAuthBeforeWorkIds(uint32_t author, int64_t workid, int32_t count, std::vector<int64_t>& ids);
    // One work; the record is left as it was when none is read.
    void GetLiteWorkData(uint32_t uid, int64_t workid, int32_t type, LWCORE::LW_ARTICLE_DATA& work);
    // Appends a record per id, as read for the user uid; deleted works and
    // works of another kind give none.
    void QueryLiteWorks(uint32_t uid, const std::vector<int64_t>& ids, int32_t type,
                        std::vector<LWCORE::LW_ARTICLE_DATA>& works);

    // -1 when closed or unknown.
    int32_t QueryLiteWorkType(int64_t workid);
    // True when the user's read mark is 0 or more; true when closed.
    bool GetWorkReadState(int64_t workid);
    // The user's read mark: -1 without one, 0 when closed. No lock of its own.
    int64_t GetReadMark(int64_t workid);
    bool IsWorkRead(int64_t workid);
    // The newest reply id; 0 when closed or unknown.
    int64_t GetLastestReply(int64_t workid);
    // 0 when unknown.
    uint32_t GetWorkCreatorid(int64_t workid);
    int64_t GetMyRoleValue(int64_t workid, uint32_t uid);

    // Live reply ids in creation order.
    std::vector<int64_t> GetLiteWorkReply(int64_t workid);
    int32_t GetValidReplyCnt(int64_t workid);
    // Appends a record per reply id, rows or not; held (when given) tells per
    // id whether the cache had rows for it.
    void GetReplyData(int64_t workid, const std::vector<int64_t>& replyids,
                      std::vector<LWCORE::LW_REPLY_DATA>& replies, std::vector<bool>* held = nullptr);

    // Open tasks with title, close state, deadline, advance and reminder value.
    void GetTaskRemindInfos(std::vector<LWCORE::LW_ARTICLE_DATA>& works);

    // The authors of daily logs with their newest log.
    void GetLogAuthListData(std::vector<LWCORE::LW_DALIY_AUTH_DATA>& authors);
    // An author's log ids, newest first, cut to count unless it is kAllLogs.
    void GetAuthLogs(uint32_t author, std::vector<int64_t>& ids, int32_t count);
    // No lock of its own.
    void GetAuthLogIds(uint32_t author, std::vector<int64_t>& ids);
    // Every log of the author read (also when there is none).
    bool GetAuthReadState(uint32_t author);
    int32_t GetAuthLogsUnReadCnt(uint32_t author);

private:
    // Reads one work; false when it is dropped.
    bool readWork(uint32_t uid, int64_t workid, int32_t type, LWCORE::LW_ARTICLE_DATA& work);
    void applyWorkAttribute(const SQlite3Row& row, LWCORE::LW_ARTICLE_DATA& work);
    void readAuthorLog(LWCORE::LW_DALIY_AUTH_DATA& author);
    int32_t countUnreadLogs(uint32_t author, bool stopAtFirst);
};
