/*
 * Copies the fields of each incoming record into a plain value and appends it to one list that all
 * handler instances share, tagged with the instance's table name. Run beginnings and ends go to a
 * second shared list. One mutex guards both lists and the hook, and one condition variable wakes
 * the waiting test thread. Because this state is static, it outlives the instances, and a test
 * that needs a fresh start has to call clear.
 */
#pragma once

// A handler of the session tests that records what reaches it, and the waits
// that go with it.

#include "core/im/IMData.h"
#include "core/im/IMDataHandler.h"
#include "core/im/IMMsgRecords.h"
#include "core/im/IMRoomRecords.h"
#include "core/im/IMSysRecords.h"
#include "testing/TestTime.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace imclienttest {

// What a handler saw of one record.
struct Seen {
    int category = 0;
    int subType = 0;
    int errorCode = 0;
    std::string errorText;
    std::string type;
    std::string id;
    uint64_t date = 0;
    // Filled from authentication and connection records; others leave it false.
    bool timedOut = false;
    size_t rooms = 0;
    std::string body;
    std::string table;
};

// A run's beginning or end as a handler was told of it, with the number of
// records seen by then.
struct RunMark {
    std::string table;
    bool begin = false;
    size_t seen = 0;
};

class Recorder : public IMDataHandler {
public:
    explicit Recorder(std::string table) : m_table(std::move(table)) {}
    void BeginDataRun() override { mark(true); }
    void EndDataRun() override { mark(false); }
    bool HandleIMData(IMData* data) override
    {
        Seen seen;
        seen.category = data->category;
        seen.subType = data->subType;
        seen.errorCode = data->errorCode;
        seen.errorText = data->errorText;
        seen.type = data->type;
        seen.id = data->id;
        seen.table = m_table;
        // Fields that belong to one record type are copied only when the cast succeeds, so for
        // other types they keep the defaults of Seen.
        if (auto* auth = dynamic_cast<IMAuthData*>(data)) {
            seen.date = auth->date;
            seen.timedOut = auth->timedOut;
        }
        if (auto* conn = dynamic_cast<IMConnectData*>(data))
            seen.timedOut = conn->timedOut;
        if (auto* list = dynamic_cast<IMRoomListData*>(data))
            seen.rooms = list->rooms.size();
        if (auto* text = dynamic_cast<IMTextMsgData*>(data))
            seen.body = text->body;
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.push_back(seen);
        // Runs while s_mutex is held, so a hook must not call waitFor, all, marks, clear or
        // setHook: each would lock the same non-recursive mutex again.
        if (s_hook)
            s_hook(seen);
        s_cond.notify_all();
        return true;
    }
    // Runs on the dispatch thread for every record.
    static void setHook(std::function<void(const Seen&)> hook)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_hook = std::move(hook);
    }

    // Searches from the oldest record on every wake, so a match that arrived before the call
    // returns at once. On a timeout it returns false and leaves out untouched. The predicate runs
    // under the lock and must not call back into this class.
    static bool waitFor(const std::function<bool(const Seen&)>& match, Seen* out = nullptr, int ms = 15000)
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_cond.wait_for(lock, ovtest::scaled(std::chrono::milliseconds(ms)), [&] {
            for (const Seen& s : s_seen) {
                if (match(s)) {
                    if (out)
                        *out = s;
                    return true;
                }
            }
            return false;
        });
    }
    static std::vector<Seen> all()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_seen;
    }
    static std::vector<RunMark> marks()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_marks;
    }
    // The hook stays installed; setHook with an empty function removes it.
    static void clear()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.clear();
        s_marks.clear();
    }

private:
    void mark(bool begin)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        // The count ties a mark to the record list: a begin mark with seen 3 means that the run's
        // first record will be at index 3.
        s_marks.push_back(RunMark{m_table, begin, s_seen.size()});
        s_cond.notify_all();
    }

    std::string m_table;
    static inline std::vector<RunMark> s_marks;
    static inline std::mutex s_mutex;
    static inline std::condition_variable s_cond;
    static inline std::vector<Seen> s_seen;
    static inline std::function<void(const Seen&)> s_hook;
};

inline std::function<bool(const Seen&)> is(int category, int subType)
{
    // Captures by value because the returned predicate outlives the two parameters.
    return [=](const Seen& s) { return s.category == category && s.subType == subType; };
}

inline bool eventually(const std::function<bool()>& done, int ms = 15000)
{
    return ovtest::eventually(done, ms);
}

} // namespace imclienttest
