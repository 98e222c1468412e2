#pragma once

#include <cstdint>
#include <string>

// The message database's in-memory state of one room: a mirror of its roomstat
// row and the counters of the offline-message exchange.
struct RoomCacheEntry {
    int32_t type = 0;
    int32_t active = 0;
    int32_t detail_tries = 0;
    int32_t offline_msg_count = 0;
    int32_t offline_unread_count = 0;
    int32_t offline_recved_count = 0;
    int32_t load_limit = 0;
    int64_t last_time = 0;
    int64_t recv_last_time = 0;
    std::string recv_last_id;
    int64_t last_recved_read = 0;
    int32_t unread_count = 0;
    int64_t offline_mark = 0;
    // The room's row is known to be in the room table.
    bool stored = false;
};
