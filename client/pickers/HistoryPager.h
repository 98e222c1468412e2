#pragma once

#include "core/db/msgdb/MsgRecords.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class IMBusinessMngr;

// The page of stored history that the message manager shows: a closed window
// [start, end] moved through one room's messages by place (record pages: time,
// then the order stored, so messages of one millisecond are neither repeated
// nor skipped) or through the hits of a search by time, of every room or of
// one (search pages).
// Every record step reads the oldest and newest times again, so messages
// stored meanwhile extend the range; record pages are laid from both ends
// (the first page holds the 60 oldest messages, the last the 61 newest) and
// never count the room through. A search counts its hits and reads their
// oldest and newest times once. A page holds up to 60 messages or hits and
// shares its boundary with its neighbours. Widget-free; GUI thread.
class HistoryPager {
public:
    enum Step { First, Previous, Next, Last };
    static constexpr int kPageSize = 60;

    // Null: every query answers nothing.
    explicit HistoryPager(IMBusinessMngr* im);

    // Record pages of the room.
    void setRoom(const std::string& roomId);
    const std::string& room() const { return m_room; }
    void recordStep(Step step);
    // A wheel step: up to two older messages, or one newer; false when the
    // page did not move.
    bool growRecord(bool older);
    // The page that ends with the message (its time when it is gone) and
    // holds up to 60 older ones.
    void recordContext(const std::string& msgId, int64_t time);
    std::vector<Orvan::RoomMsg> recordMessages() const;

    // Search pages of the key (UTF-8) within the last scopeDays days (0 or
    // less: all), over every room (empty room id) or one room.
    void setSearch(const std::string& key, int scopeDays, const std::string& roomId);
    const std::string& searchRoom() const { return m_searchRoom; }
    // The number of hits in the scope, counted once per setSearch, which also
    // reads the oldest and newest hit times.
    int searchCount();
    void searchStep(Step step);
    bool growSearch(bool older);
    std::vector<Orvan::MsgSearchItem> searchHits() const;

    // (from, to) of a search in the scope: from local midnight scopeDays
    // days back (0 for none), to the server time now.
    static std::pair<int64_t, int64_t> searchTimeRange(int scopeDays);
    // 30, 90, 365 or 0 days for the scope index 1 to 4 (others: 0).
    static int scopeDays(int scopeIndex);

    // First and previous lead nowhere / next and last lead nowhere.
    bool atOldest() const;
    bool atNewest() const;

private:
    void readRoomEnds();
    // The place count places from from, or none when there is no such message.
    Orvan::MsgPlace shiftedOr(const Orvan::MsgPlace& from, int count, bool forward,
                              const Orvan::MsgPlace& none) const;
    int64_t searchShift(int64_t from, int count, bool forward) const;

    IMBusinessMngr* m_im;
    std::string m_room;
    std::string m_key;
    std::string m_searchRoom;
    int m_scopeDays = 0;
    bool m_counted = false;
    int m_hits = 0;
    // Search pages use the times alone.
    Orvan::MsgPlace m_oldest;
    Orvan::MsgPlace m_newest;
    Orvan::MsgPlace m_start;
    Orvan::MsgPlace m_end;
};
