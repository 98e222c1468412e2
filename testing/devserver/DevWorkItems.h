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
// and those posted while it runs, each with the users it was sent to. Every
// call locks; results are copies.
class DevWorkItems {
public:
    DevWorkItems(const DevDirectory& users, const Seed& seed);

    // Stores the work of a "work.post" rawdata by uid under a new id; the
    // answer's rawdata ("workid", "ctime", "attachments"), null when the
    // rawdata names no known kind.
    Json::Value post(uint32_t uid, const Json::Value& rawdata);
    // A page of "work.pull": the newest works of the asked kinds above the
    // client's highest id that uid may see.
    Json::Value pull(uint32_t uid, const Json::Value& rawdata) const;
    // Whether the work exists and uid is among its audience.
    bool sees(uint32_t uid, int64_t workid) const;
    // Keeps uid's read mark of the work (the newest reply id read) and
    // returns it as the personal attribute the client stores; the pulls of
    // uid carry all of uid's marks.
    Json::Value markRead(uint32_t uid, int64_t workid, int64_t replyid);
    // The audience of a work (with its creator); empty for an unknown work.
    std::vector<uint32_t> audience(int64_t workid) const;

private:
    struct Item {
        Json::Value wire;
        std::vector<uint32_t> audience;
    };

    void addSeeded(const SeedWork& w, uint64_t startMs);
    static bool contains(const Item& item, uint32_t uid);
    static Json::Value readMark(uint32_t uid, int64_t workid, int64_t replyid);

    const DevDirectory& m_users;
    int64_t m_orgid;
    std::vector<uint32_t> m_everyone;
    mutable std::mutex m_mutex;
    std::map<int64_t, Item> m_items;
    std::map<std::pair<uint32_t, int64_t>, int64_t> m_readMarks;
    int64_t m_nextId = 1;
};

} // namespace devserver
