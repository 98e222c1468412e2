#include "base/log/rolling_file_appender.h"

#include "base/clock/clock.h"
#include "base/filesystem/file.h"
#include "base/filesystem/operations.h"

#include <cctype>
#include <cstdarg>
#include <set>
#include <vector>

namespace kqwf {
namespace log {
namespace {

// A switched-out copy is named after the log file, "-" and a stamp in the form
// "YYYY-MM-DD HHMMSS.mmm".
bool isStamp(const std::string& text)
{
    static const char kShape[] = "0000-00-00 000000.000";
    if (text.size() != sizeof(kShape) - 1)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i])
            return false;
    }
    return true;
}

}  // namespace

RollingFileAppender::RollingFileAppender(int level, const std::string& file, uint32_t size_limit,
                                         uint32_t files_kept)
    : BasicAppender(level)
    , m_path(file)
    , m_sizeLimit(size_limit)
    , m_filesKept(files_kept)
{
}

RollingFileAppender::~RollingFileAppender()
{
    close_stream();
}

filesystem::path RollingFileAppender::file_path()
{
    std::lock_guard<std::mutex> guard(lock);
    return m_path;
}

void RollingFileAppender::retire()
{
    std::lock_guard<std::mutex> guard(lock);
    // What waits for room gets a last chance.
    if (!m_backlog.empty() && (m_stream || open_stream()))
        write_backlog();
    close_stream();
    m_retired = true;
}

void RollingFileAppender::write_line(const char* header, const char* format, va_list args)
{
    std::lock_guard<std::mutex> guard(lock);
    if (m_retired)
        return;
    if (m_count % kCheckInterval == 0 && needs_switch())
        switch_file();
    ++m_count;
    std::string line = format_line(header, format, args);
    // A file that cannot be opened moves beside the program; this line is lost.
    if (!m_stream && !open_stream())
        return;
    // Lines that found the disk full wait for room, in order, ahead of this one.
    if (!write_backlog()) {
        keep(std::move(line));
        close_stream();  // the next message opens the file again
        return;
    }
    const size_t whole = line.size();
    if (!write_text(line)) {
        m_begun = line.size() < whole;  // the backlog is empty: this line leads it
        keep(std::move(line));
        close_stream();
    }
}

// Writes what the file takes; the rest of a text cut short stays for later.
bool RollingFileAppender::write_text(std::string& text)
{
    text.erase(0, filesystem::write_all(fileno(m_stream), text.data(), text.size()));
    return text.empty();
}

bool RollingFileAppender::write_backlog()
{
    // The rest of a line the file cut short comes first, before any note.
    if (m_begun && !write_front())
        return false;
    if (m_lost > 0) {
        char stamp[64];
        format_now(stamp, sizeof(stamp), 1, 12, false);
        std::string note = std::string(stamp) + " - " + std::to_string(m_lost)
                           + " log lines lost while the log file could not be written\r\n";
        const size_t whole = note.size();
        const bool written = write_text(note);
        if (written || note.size() < whole)
            m_lost = 0;
        if (!written && note.size() < whole) {
            m_backlogBytes += note.size();
            m_backlog.push_front(std::move(note));
            m_begun = true;
        }
        if (!written)
            return false;
    }
    while (!m_backlog.empty()) {
        if (!write_front())
            return false;
    }
    return true;
}

// Writes the oldest waiting line; one the file cuts short stays first, begun.
bool RollingFileAppender::write_front()
{
    std::string& text = m_backlog.front();
    const size_t before = text.size();
    const bool written = write_text(text);
    m_backlogBytes -= before - text.size();
    if (!written) {
        m_begun = m_begun || text.size() < before;
        return false;
    }
    m_backlog.pop_front();
    m_begun = false;
    return true;
}

// Keeps a line for the next write; the oldest go beyond the limit, counted. A
// line begun in the file is finished, never dropped.
void RollingFileAppender::keep(std::string line)
{
    if (line.empty())
        return;
    m_backlogBytes += line.size();
    m_backlog.push_back(std::move(line));
    const size_t first = m_begun ? 1 : 0;
    while (m_backlogBytes > kBacklogLimit && m_backlog.size() > first + 1) {
        const auto oldest = m_backlog.begin() + static_cast<std::ptrdiff_t>(first);
        m_backlogBytes -= oldest->size();
        m_backlog.erase(oldest);
        ++m_lost;
    }
}

bool RollingFileAppender::needs_switch() const
{
    return filesystem::exists(m_path) && filesystem::is_regular_file(m_path)
           && filesystem::file_size(m_path, true) >= m_sizeLimit;
}

void RollingFileAppender::switch_file()
{
    close_stream();
    char stamp[64];
    format_now(stamp, sizeof(stamp), 1, 15, false);
    filesystem::rename(m_path, filesystem::path(m_path.string() + "-" + stamp));
    remove_old_copies();
}

// Keeps the newest files_kept copies of this log; the active file and other
// files that merely share its name prefix are never touched.
void RollingFileAppender::remove_old_copies() const
{
    filesystem::path folder = m_path.parent_path();
    if (folder.empty() && !m_path.is_absolute())
        folder = filesystem::path(".");
    std::vector<filesystem::path> files;
    filesystem::list_files(folder, files, false);

    const std::string prefix = m_path.filename().string() + "-";
    std::set<std::string> copies;
    for (const filesystem::path& f : files) {
        const std::string name = f.filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && isStamp(name.substr(prefix.size())))
            copies.insert(f.string());
    }
    while (copies.size() > m_filesKept) {
        filesystem::remove(filesystem::path(*copies.begin()));
        copies.erase(copies.begin());
    }
}

bool RollingFileAppender::open_stream()
{
    m_stream = std::fopen(m_path.string().c_str(), "ab+e");
    if (m_stream)
        return true;
    std::printf("fopen %s failed", m_path.string().c_str());
    if (m_path.has_parent_path()) {
        filesystem::path folder = filesystem::executable_path().parent_path();
        folder /= "log";
        filesystem::create_directories(folder);
        m_path = folder / m_path.filename();
    }
    std::printf(" ==> change to %s \r\n", m_path.string().c_str());
    std::fflush(stdout);
    return false;
}

void RollingFileAppender::close_stream()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
}

}  // namespace log
}  // namespace kqwf
