/*
 * Gives the tunnel tests a view of what the SDK logs, through a file in a temporary directory, and
 * a builder for endpoint values. The root log is shared by the process, so two RootLog objects
 * should not overlap.
 */
#pragma once

#include "base/log/logger.h"
#include "sdk/p2ptunnel/endpoint.h"
#include "testing/LogReader.h"
#include "testing/TempDir.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace p2ptest {

// Sends the SDK's root log to a file for the test's lifetime.
class RootLog {
public:
    RootLog() { kqwf::log::set_root_rolling(8, m_dir.file("root.log"), 1 << 22, 2); }
    // Runs before m_dir is destroyed, so the logger has let go of the file when its directory
    // goes.
    ~RootLog() { kqwf::log::set_root_console(8); }
    std::vector<std::string> lines() const { return ovtest::readLogLines(m_dir.file("root.log")); }
    bool has(const std::vector<std::string>& pieces) const { return ovtest::logHasLine(lines(), pieces); }
    // Counts matching lines, not occurrences: a line holding the piece twice adds one.
    int count(const std::string& piece) const
    {
        int n = 0;
        for (const std::string& line : lines())
            n += line.find(piece) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    ovtest::TempDir m_dir;
};

inline ov::p2ptunnel::endpoint_type endpoint(const std::string& ip, int port)
{
    ov::p2ptunnel::endpoint_type e;
    std::memset(&e, 0, sizeof(e));
    // An ip too long for the field is cut and still terminated.
    std::snprintf(e.ip, sizeof(e.ip), "%s", ip.c_str());
    e.port = uint16_t(port);
    return e;
}

} // namespace p2ptest
