#pragma once

#include "core/db/ModuleDBBase.h"
#include "core/litework/LwRecords.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The work-item outbox lwswap.db3: works posted but not yet accepted by the
// server, each as a work row and the whole work as JSON text (attribute 102),
// keyed by the work's local id. Every operation holds the lock exclusively for
// its whole run and does nothing while the connection is closed.
class ORVANCORE_API LwSwapDB : public ModuleDBBase<LwSwapDB> {
public:
    // Status of a work row.
    static constexpr int32_t kStatusPosting = 1;
    static constexpr int32_t kStatusFailed = -1;
    // The one attribute stored: the work text.
    static constexpr int32_t kAttrWorkText = 102;

    LwSwapDB();
    ~LwSwapDB() override;

    // Stores a work whose post starts, under its myworkid: its row and its
    // text together or neither.
    void AddSwapWork(const LWCORE::LW_ARTICLE_DATA& work);
    // The server accepted the post.
    void RemoveSentWork(const std::string& myworkid);
    // The post failed: the work is kept with the result's code and message.
    void SetSwapWorkFailed(const std::string& myworkid, int32_t error, const std::string& errmsg);
    // Works stored in an earlier session whose post was never answered
    // (status 1, not among busy: those this session is storing or posting)
    // count as failed with that code and message; returns how many.
    int FailUnanswered(const std::set<std::string>& busy, int32_t error, const std::string& errmsg);
    // Appends the failed works, rebuilt from their text, to be posted again,
    // oldest first; a work whose text is missing is not.
    void GetFailedWorks(std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    // Appends the failed works of a kind as list entries (sendstate -1) with
    // their creation time, oldest first; a work whose text is missing or
    // unreadable is left out.
    void GetSwapWorks(int32_t type, std::vector<LWCORE::LW_ARTICLE_DATA>& works);
    // The user drops an unsent work.
    void DeleteSwapWork(const std::string& myworkid);

    // The stored JSON text of a work, with every field its post sends, and a
    // work filled back from it for resending the same request (images turned
    // from their ids into their URLs in the html).
    static std::string BuildWorkText(const LWCORE::LW_ARTICLE_DATA& work);
    static void ParseWorkText(const std::string& text, LWCORE::LW_ARTICLE_DATA& work);

private:
    struct StoredWork {
        std::string myworkid;
        int32_t type = 0;
        int64_t ctime = 0;
    };
    // Rows changed; 0 when the statement failed.
    int InsertWork(const std::string& myworkid, int32_t type, int32_t status, int64_t ctime);
    int InsertAttribute(const std::string& myworkid, int32_t attrid, const std::string& text);
    int ExecuteById(const char* sql, const std::string& myworkid);
    // The works with that status, oldest first.
    std::vector<StoredWork> storedWorks(int32_t status);
};
