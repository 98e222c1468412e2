#pragma once

#include "testing/devserver/DevSeed.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

namespace devserver {

class DevDirectory;

// The work items of the development stack in their wire form: the seeded ones
// and those posted while it runs, each with the users it was sent to, the
// changes made to them since and each user's own marks (read, hidden). Every
// change gets a time later than any given out before, so a client's pull
// cursor finds every change after it. Every call locks; results are copies.
class DevWorkItems {
public:
    DevWorkItems(const DevDirectory& users, const Seed& seed);

    // Stores the work of a "work.post" rawdata by uid under a new id; the
    // answer's rawdata ("workid", "ctime", "attachments"), null when the
    // rawdata names no known kind.
    Json::Value post(uint32_t uid, const Json::Value& rawdata);
    // Whether the work exists, is not deleted and uid is among its audience.
    bool sees(uint32_t uid, int64_t workid) const;
    // The work's kind, -1 for an unknown work.
    int kind(int64_t workid) const;
    // The audience of a work (with its creator); empty for an unknown work.
    std::vector<uint32_t> audience(int64_t workid) const;
    // Keeps uid's read mark of the work (the newest reply id read) and
    // returns it as the personal attribute the client stores; the pulls of
    // uid carry all of uid's marks.
    Json::Value markRead(uint32_t uid, int64_t workid, int64_t replyid);

    // Reads (DevWorkItemReads.cpp).
    // A page of "work.pull": the newest works of the asked kinds above the
    // client's highest id that uid may see and has not hidden; the works it
    // holds changed after its attribute time (only the attributes changed
    // then, or all of a work it was added to since; status -1 for a work
    // deleted or taken from it); uid's read and hide marks.
    Json::Value pull(uint32_t uid, const Json::Value& rawdata) const;
    // "work.user_logs": the daily logs author posted that uid may see, newest first.
    Json::Value userLogs(uint32_t uid, int64_t author) const;
    // "work.read_detail": the read marks of the work's audience but its
    // creator (the reader in "masterid").
    Json::Value readDetail(int64_t workid) const;

    // Changes (DevWorkItemEdits.cpp); each answers the action's rawdata, or
    // null when uid may not: an unknown or deleted work, or, where only the
    // creator may, one uid did not post.
    // "work.update" by the creator: title and content rewritten, the
    // attachments replaced when the request lists any, custom attributes set.
    Json::Value update(uint32_t uid, const Json::Value& rawdata);
    // "work.delete" by the creator: status -1.
    Json::Value remove(uint32_t uid, int64_t workid);
    // "work.set_member" by the creator: the removed members first, then the
    // added ones with their roles; the creator stays.
    Json::Value setMembers(uint32_t uid, const Json::Value& rawdata);
    // "work.like" of the work by a user it was sent to, or its withdrawal.
    Json::Value like(uint32_t uid, int64_t workid, bool liked);
    // "work.hide": uid's hide mark (0 hidden, -1 shown again) as "hide_attr".
    Json::Value hide(uint32_t uid, int64_t workid, bool hidden);

private:
    struct Item {
        Json::Value wire;
        uint32_t creator = 0;
        std::map<uint32_t, int64_t> audience; // user -> since when
        std::map<uint32_t, int64_t> left;     // members taken off -> when
    };
    struct Mark {
        int64_t value;
        int64_t time;
    };
    using MarkKey = std::pair<uint32_t, int64_t>; // user, work

    void addSeeded(const SeedWork& w, int64_t startMs);
    std::vector<uint32_t> groupMembers(const Json::Value& diffusion) const;
    int64_t tick();
    Item* live(int64_t workid);
    Item* ownLive(uint32_t uid, int64_t workid);
    bool hiddenBy(uint32_t uid, int64_t workid) const;
    Json::Value changedRecord(const Item& item, uint32_t uid, int64_t after) const;
    Json::Value nextAttachment(int64_t workid, const Json::Value& requested, int64_t time);
    static void setAttribute(Item& item, const Json::Value& attribute);
    static Json::Value personal(uint32_t uid, int attrid, int64_t workid, const Mark& mark);

    const DevDirectory& m_users;
    int64_t m_orgid;
    std::vector<uint32_t> m_everyone;
    std::map<uint32_t, uint32_t> m_groupOf;  // user -> department
    std::map<uint32_t, uint32_t> m_parentOf; // department -> parent
    mutable std::mutex m_mutex;
    std::map<int64_t, Item> m_items;
    std::map<MarkKey, Mark> m_readMarks;
    std::map<MarkKey, Mark> m_hideMarks;
    int64_t m_nextId = 1;
    int64_t m_nextAttachment = 1;
    int64_t m_clock = 0;
};

} // namespace devserver
