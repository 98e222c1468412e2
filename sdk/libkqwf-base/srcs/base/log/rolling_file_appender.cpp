#include "base/log/rolling_file_appender.h"

#include "base/clock/clock.h"
#include "base/filesystem/operations.h"

#include <cctype>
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
    if (m_stream || open_stream()) {
        if (!write_to(m_stream, header, format, args))
            close_stream();  // dropped; the next message opens the file again
    }
    ++m_count;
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
