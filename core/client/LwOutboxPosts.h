#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

// The outbox works this session is busy with, by local id: being stored (its
// images uploading) or posted and not yet answered. A work is posted once at
// a time, and only works no session is busy with count as unanswered.
class LwOutboxPosts {
public:
    // The work is being stored; the GUI posts it once it is.
    void Storing(const std::string& myworkid);
    // False when the work is already posted and its answer not in.
    bool StartPost(const std::string& myworkid);
    // The post was answered, or the work was never stored.
    void Finished(const std::string& myworkid);
    // The local ids being stored or posted.
    std::set<std::string> Busy() const;

private:
    enum class State { Storing, Posting };
    mutable std::mutex m_mutex;
    std::map<std::string, State> m_works;
};
