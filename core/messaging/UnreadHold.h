#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Announcements of rooms' unread counts while one thread stores a batch of
// messages: a room's first change in the batch is announced at once, its later
// ones are held and announced once when the batch ends, with the count the
// whole batch left. Other threads announce as always.
class UnreadHold {
public:
    // Starts a batch on the calling thread.
    void Begin();
    // True when the room's announcement is to be made now; false when it is held.
    bool Pass(const std::string& room_id);
    // Ends the batch: the rooms with an announcement held, in the order first held.
    std::vector<std::string> End();

private:
    std::mutex m_mutex;
    bool m_open = false;
    std::thread::id m_thread;
    // Rooms announced in the batch, and whether a later change was held.
    std::map<std::string, bool> m_seen;
    std::vector<std::string> m_held;
};
