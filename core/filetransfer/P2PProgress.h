#pragma once
// Progress of a direct transfer's data phase, counted the same way on both sides.
#include "common/util/OHelperTime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace p2pfile {

struct P2PProgress {
    int64_t bytes = 0;
    double elapsed = 0;
    double speed = 0;
    double percent = 0;
    double filePercent = 0;
    std::string statusText;
};

class P2PProgressCounter {
public:
    explicit P2PProgressCounter(int64_t total) : m_total(total) {}
    void start() { m_start = OHelper::GetTickMs(); }
    // Adds count bytes of a file that now has fileDone of fileSize bytes.
    P2PProgress add(int64_t count, int64_t fileDone, int64_t fileSize, const std::string& name)
    {
        P2PProgress p;
        m_bytes += count;
        p.bytes = m_bytes;
        p.elapsed = (OHelper::GetTickMs() - m_start) / 1000.0;
        p.speed = p.elapsed > 0 ? m_bytes / p.elapsed : 0;
        p.percent = m_total > 0 ? m_bytes * 100.0 / m_total : 100;
        p.filePercent = fileSize > 0 ? fileDone * 100.0 / fileSize : 100;
        p.statusText = name;
        return p;
    }

private:
    int64_t m_total;
    int64_t m_start = 0;
    int64_t m_bytes = 0;
};

using ProgressSink = std::function<void(const P2PProgress&)>;
using CancelCheck = std::function<bool()>;

} // namespace p2pfile
