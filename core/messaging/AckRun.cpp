/*
 * Gathers acknowledgements between Begin and Take(true), with one mutex guarding flag and list
 * together.
 */
#include "core/messaging/AckRun.h"

#include <utility>

void AckRun::Begin()
{
    const std::lock_guard<std::mutex> guard(mutex);
    running = true;
}

bool AckRun::Add(const std::string& room_id, const std::string& msg_id)
{
    const std::lock_guard<std::mutex> guard(mutex);
    if (!running)
        return false;
    acks.push_back(Ack{room_id, msg_id});
    return true;
}

size_t AckRun::Size()
{
    const std::lock_guard<std::mutex> guard(mutex);
    return acks.size();
}

std::vector<AckRun::Ack> AckRun::Take(bool end)
{
    const std::lock_guard<std::mutex> guard(mutex);
    // Closing and emptying happen under one lock: a concurrent Add either lands in this batch or
    // returns false.
    if (end)
        running = false;
    return std::exchange(acks, {});
}
