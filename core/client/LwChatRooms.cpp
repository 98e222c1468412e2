#include "core/client/LwChatRooms.h"

#include "sdk/litework/chat/ichat_tunnel.h"

void LwChatRooms::Want(int64_t workid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wanted.insert(workid);
}

void LwChatRooms::Add(int64_t workid, Tunnel tunnel)
{
    Tunnel unused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_wanted.count(workid)) {
            unused = tunnel;
        } else {
            Tunnel& kept = m_rooms[workid];
            if (kept.get() != tunnel.get())
                unused = kept;
            kept = tunnel;
        }
    }
    // Outside the lock: the tunnel may report its close back into the registry.
    if (unused)
        unused->stop();
}

LwChatRooms::Tunnel LwChatRooms::Get(int64_t workid) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_rooms.find(workid);
    return it == m_rooms.end() ? Tunnel() : it->second;
}

void LwChatRooms::RemoveAll()
{
    std::map<int64_t, Tunnel> rooms;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted.clear();
        rooms.swap(m_rooms);
    }
    for (auto& [workid, tunnel] : rooms) {
        if (tunnel)
            tunnel->stop();
    }
}

void LwChatRooms::Remove(int64_t workid)
{
    Tunnel tunnel;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wanted.erase(workid);
        auto it = m_rooms.find(workid);
        if (it == m_rooms.end() || !it->second)
            return;
        tunnel = it->second;
        m_rooms.erase(it);
    }
    // Outside the lock: the tunnel may report its close back into the registry.
    tunnel->stop();
}

void LwChatRooms::Closed(int64_t workid, const ov::litework::IChatTunnel* tunnel)
{
    Tunnel closed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_rooms.find(workid);
        if (!tunnel || it == m_rooms.end() || it->second.get() != tunnel)
            return;
        closed = it->second;
        m_rooms.erase(it);
    }
    // Outside the lock, as in Remove; the room stays wanted, so a new tunnel
    // asked for it is kept.
    closed->stop();
}
