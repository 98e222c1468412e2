#pragma once

#include "base/filesystem/path.h"
#include "base/log/basic_appender.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace kqwf {
namespace log {

// Writes lines to a file that is switched for a fresh one once it has reached
// the size limit; keeps at most files_kept switched-out copies.
class RollingFileAppender : public BasicAppender {
public:
    RollingFileAppender(int level, const std::string& file, uint32_t size_limit, uint32_t files_kept);
    ~RollingFileAppender() override;
    RollingFileAppender(const RollingFileAppender&) = delete;
    RollingFileAppender& operator=(const RollingFileAppender&) = delete;

    bool is_file() const override { return true; }
    // Flushes and closes the file; later messages are dropped and nothing is
    // opened again.
    void retire() override;
    // The current log file (the fallback beside the program after a failed open).
    filesystem::path file_path();

    // How often (in messages) the size is checked.
    static constexpr uint32_t kCheckInterval = 10000;
    // Lines that could not be written (disk full) wait for room up to this many bytes.
    static constexpr size_t kBacklogLimit = 1u << 20;

private:
    void write_line(const char* header, const char* format, va_list args) override;
    bool needs_switch() const;
    void switch_file();
    void remove_old_copies() const;
    bool open_stream();
    void close_stream();
    bool write_text(std::string& text);
    bool write_backlog();
    bool write_front();
    void keep(std::string line);

    FILE* m_stream = nullptr;
    filesystem::path m_path;
    uint32_t m_sizeLimit;
    uint32_t m_filesKept;
    uint32_t m_count = 0;
    bool m_retired = false;
    std::deque<std::string> m_backlog;
    size_t m_backlogBytes = 0;
    uint64_t m_lost = 0;
    bool m_begun = false;  // the first waiting line is partly in the file
};

}  // namespace log
}  // namespace kqwf
