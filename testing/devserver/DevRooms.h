#pragma once

#include "testing/StateFile.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {

struct DevRoom {
    std::string node;
    std::string name;
    std::string subject;
    std::string description;
    std::string mode = "notice";
    std::string level = "1";
    std::string createTime;
    uint32_t creator = 0;
    std::vector<uint32_t> members; // in the order they joined
};

// Alert switches of one user for one room (or all rooms).
struct DevAlert {
    bool alert = true;
    bool vibrate = true;
};

// The group rooms of the development stack with their members, the order of
// their messages and each member's read mark; and every user's alert settings.
// Every call locks; results are copies.
class DevRooms {
public:
    // A new room holding the creator and the members; returns its node.
    std::string create(const DevRoom& room);
    std::optional<DevRoom> room(const std::string& node) const;
    bool isMember(const std::string& node, uint32_t uid) const;
    std::vector<DevRoom> roomsOf(uint32_t uid) const;
    bool rename(const std::string& node, const std::string& name);
    // Adds the users who are not members yet; returns those.
    std::vector<uint32_t> addMembers(const std::string& node, const std::vector<uint32_t>& uids);
    bool removeMember(const std::string& node, uint32_t uid);

    // Notes a message sent to the room, so read marks can be ordered.
    void noteMessage(const std::string& node, const std::string& msgid);
    // Raises the reader's mark to the newest of the messages; returns the mark
    // when it moved, else empty.
    std::string markRead(const std::string& node, uint32_t reader, const std::vector<std::string>& msgids);
    std::map<uint32_t, std::string> readMarks(const std::string& node) const;

    void setAlert(uint32_t uid, const std::string& jid, bool alert, std::optional<bool> vibrate);
    std::map<std::string, DevAlert> alertsOf(uint32_t uid) const;

    // Keeps rooms, read marks and alert settings in that file from now on: what it
    // holds replaces what is here, else what is here is written.
    void keepIn(const std::string& path);

private:
    // The kept state as JSON, and back (the caller holds the lock).
    Json::Value stateLocked() const;
    void readLocked(const Json::Value& kept);
    // Writes the kept state (the caller holds the lock).
    void saveLocked() const;

    struct Reads {
        std::map<std::string, uint64_t> order; // message id -> sequence
        std::map<uint32_t, std::string> marks; // member -> newest message read
    };

    mutable std::mutex m_mutex;
    std::map<std::string, DevRoom> m_rooms;
    std::map<std::string, Reads> m_reads;
    std::map<uint32_t, std::map<std::string, DevAlert>> m_alerts;
    uint64_t m_sequence = 0;
    int m_nextRoom = 1;
    ovtest::StateFile m_file;
};

} // namespace devserver
