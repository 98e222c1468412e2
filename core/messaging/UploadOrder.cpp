/*
 * Each room has a line that hands out places and holds the releases that came early. Places 0 and
 * 1 joined, 1 ready first: it is kept since next is 0; when 0 is ready, that thread runs 0 and
 * then 1.
 */
#include "core/messaging/UploadOrder.h"

#include <utility>

uint64_t UploadOrder::Join(const std::string& room)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines[room].joined++;
}

void UploadOrder::Ready(const std::string& room, uint64_t place, Release release)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Line& line = m_lines[room];
    line.ready.emplace(place, std::move(release));
    if (line.running)
        return;
    line.running = true;
    for (auto first = line.ready.begin(); first != line.ready.end() && first->first == line.next;
         first = line.ready.begin()) {
        Release go = std::move(first->second);
        line.ready.erase(first);
        ++line.next;
        // Unlocked so that a release may itself call Join or Ready. The line stays valid
        // meanwhile, as only the thread that set running can get to the erase below.
        lock.unlock();
        if (go)
            go();
        lock.lock();
    }
    line.running = false;
    // No place is outstanding, so the line is dropped and the room's next Join starts again at 0.
    if (line.next == line.joined)
        m_lines.erase(room);
}
