#pragma once

#include "base/shared/shared_ptr.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace ov::litework {
class IChatTunnel;
}

// The chat tunnels of the open task chat rooms, by work id, under one lock.
// Only rooms asked for and not left since are kept: a tunnel that comes up
// after its room was left is stopped at once.
class LwChatRooms {
public:
    using Tunnel = kqwf::SharedPtr<ov::litework::IChatTunnel>;

    // The room of that work was asked for.
    void Want(int64_t workid);
    // Keeps the tunnel of a wanted room, stopping one it replaces; stops it
    // when the room is not wanted.
    void Add(int64_t workid, Tunnel tunnel);
    // A reference of the caller's own, or an empty pointer.
    Tunnel Get(int64_t workid) const;
    // Leaves the room: stops the work's tunnel and forgets it.
    void Remove(int64_t workid);
    // Leaves every room (the account signs out).
    void RemoveAll();
    // That tunnel of the work closed: forgets it when it is the one kept. A
    // tunnel replaced or left before never touches its successor.
    void Closed(int64_t workid, const ov::litework::IChatTunnel* tunnel);

private:
    mutable std::mutex m_mutex;
    std::map<int64_t, Tunnel> m_rooms;
    std::set<int64_t> m_wanted;
};
