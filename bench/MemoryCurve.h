#pragma once

// Header-only: the memory of this process sampled on a thread of its own while
// a stretch of work runs, for its peak and for its curve over time.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvanbench {

// A value of /proc/self/<file> ("Anonymous:" in smaps_rollup, "VmRSS:" or
// "VmHWM:" in status) in megabytes; 0 when it cannot be read.
inline double procMB(const char* file, const std::string& key)
{
    std::ifstream in(std::string("/proc/self/") + file);
    std::string word;
    double kb = 0;
    while (in >> word) {
        if (word == key && in >> kb)
            return kb / 1024.0;
    }
    return 0;
}

// Private memory: the process's anonymous pages.
inline double privateMB()
{
    return procMB("smaps_rollup", "Anonymous:");
}

// Samples private and resident memory every `step` from construction until
// stop(): the peaks over every sample, and one point of the curve every
// `every`.
class MemoryCurve {
public:
    struct Point {
        double seconds;
        double privateMB;
        double residentMB;
    };

    explicit MemoryCurve(std::chrono::milliseconds step = std::chrono::milliseconds(50),
                         std::chrono::milliseconds every = std::chrono::milliseconds(500))
        : m_thread([this, step, every] { run(step, every); })
    {}
    ~MemoryCurve() { stop(); }
    MemoryCurve(const MemoryCurve&) = delete;
    MemoryCurve& operator=(const MemoryCurve&) = delete;

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    double peakPrivateMB() const { return m_peakPrivate; }
    // The kernel's high-water mark of the resident set, or the largest sample
    // when more (the kernel updates its mark only now and then).
    double peakResidentMB() const { return std::max<double>(procMB("status", "VmHWM:"), m_peakResident); }
    std::vector<Point> points() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_points;
    }

private:
    void run(std::chrono::milliseconds step, std::chrono::milliseconds every)
    {
        const auto start = std::chrono::steady_clock::now();
        auto next = start;
        while (m_running) {
            const auto now = std::chrono::steady_clock::now();
            const double anonymous = privateMB();
            const double resident = procMB("status", "VmRSS:");
            if (anonymous > m_peakPrivate)
                m_peakPrivate = anonymous;
            if (resident > m_peakResident)
                m_peakResident = resident;
            if (now >= next) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_points.push_back({std::chrono::duration<double>(now - start).count(), anonymous, resident});
                next += every;
            }
            std::this_thread::sleep_for(step);
        }
    }

    std::atomic<bool> m_running{true};
    std::atomic<double> m_peakPrivate{0};
    std::atomic<double> m_peakResident{0};
    mutable std::mutex m_mutex;
    std::vector<Point> m_points;
    std::thread m_thread;
};

} // namespace orvanbench
