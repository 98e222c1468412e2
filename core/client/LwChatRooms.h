#pragma once

#include "base/shared/shared_ptr.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace ov::litework {
class IChatTunnel;
}

// The chat tunnels of the open task chat rooms, by work id, under one lock.
class LwChatRooms {
public:
    using Tunnel = kqwf::SharedPtr<ov::litework::IChatTunnel>;

    // Replaces an entry without stopping the tunnel it held.
    void Add(int64_t workid, Tunnel tunnel);
    // A reference of the caller's own, or an empty pointer.
    Tunnel Get(int64_t workid) const;
    // Stops the work's tunnel and forgets it; nothing without one.
    void Remove(int64_t workid);

private:
    mutable std::mutex m_mutex;
    std::map<int64_t, Tunnel> m_rooms;
};
