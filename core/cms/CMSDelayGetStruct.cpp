/*
 * Runs one thread that holds at most one deferred task and passes it to the pool when a delay has
 * run out. Defer swaps the waiting task for the newer one under m_mutex, and Loop takes it out
 * under the same lock. Stop ends the thread, and whatever still waits is then discarded with its
 * request.
 */
#include "core/cms/CMSDelayGetStruct.h"

#include "core/base/ThreadPoolV2.h"
#include "core/cms/CMSGetStructGroupsData.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace {

constexpr int kStepMs = 50;

void Sleep50()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
}

int RandomWholeSecondsMs()
{
    // The engine is shared and not thread-safe, hence the lock. A draw of 7 gives 7000 ms.
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mutex);
    return std::uniform_int_distribution<int>(1, 300)(engine) * 1000;
}

// Adds the pending request's organisations that the newer one lacks.
void MergeOrgs(CMSData* pending, CMSData* newer)
{
    auto* from = dynamic_cast<CMSGetStructGroupsData*>(pending);
    auto* into = dynamic_cast<CMSGetStructGroupsData*>(newer);
    // Requests of different users are not merged; the newer one then simply replaces the older.
    if (!from || !into || from->passport.uid != into->passport.uid)
        return;
    into->orgs.insert(from->orgs.begin(), from->orgs.end());
}

} // namespace

CMSDelayGetStruct& CMSDelayGetStruct::Instance()
{
    static CMSDelayGetStruct worker;
    return worker;
}

CMSDelayGetStruct::~CMSDelayGetStruct()
{
    ClearPending();
    Stop();
}

void CMSDelayGetStruct::Start()
{
    // The old thread has to be joined first, since destroying a joinable std::thread ends the
    // program. m_running is set before the new thread starts, or Loop would leave at once.
    Stop();
    m_running = true;
    m_thread = std::make_unique<std::thread>(&CMSDelayGetStruct::Loop, this);
}

void CMSDelayGetStruct::Stop()
{
    if (!m_thread)
        return;
    m_running = false;
    if (m_thread->joinable())
        m_thread->join();
    m_thread.reset();
}

void CMSDelayGetStruct::Defer(CMSClient::_thread_task* task)
{
    TaskPtr newer(task);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pending)
        MergeOrgs(m_pending->request, newer->request);
    // The replaced task is released here, and its destructor deletes the undelivered request, so
    // its handler is not called.
    m_pending = std::move(newer);
}

void CMSDelayGetStruct::ClearPending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.reset();
}

bool CMSDelayGetStruct::HasPending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending != nullptr;
}

void CMSDelayGetStruct::SetDelayDrawer(std::function<int()> draw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_draw = std::move(draw);
}

int CMSDelayGetStruct::DrawDelay()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Copied so that the function runs without the lock and may itself call Defer or
    // SetDelayDrawer.
    const std::function<int()> draw = m_draw;
    lock.unlock();
    return draw ? draw() : RandomWholeSecondsMs();
}

bool CMSDelayGetStruct::WaitForFirst()
{
    while (m_running) {
        Sleep50();
        if (HasPending())
            return true;
    }
    return false;
}

void CMSDelayGetStruct::HandOver()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pending)
        ThreadPoolV2::Instance().AddTask(m_pending.release());
}

void CMSDelayGetStruct::Loop()
{
    int delay = 0;
    int waited = 0;
    if (WaitForFirst()) {
        while (m_running) {
            if (delay == 0) {
                // Zero means "not drawn yet", so the delay is raised to at least one step. A delay
                // of 120 takes three steps, 150 ms in all.
                delay = std::max(DrawDelay(), kStepMs);
            } else if (waited < delay) {
                waited += kStepMs;
                Sleep50();
            } else {
                HandOver();
                // The next cycle starts at once, even with nothing waiting, so a request deferred
                // during it waits only for the remainder.
                delay = 0;
                waited = 0;
            }
        }
    }
    ClearPending();
}
