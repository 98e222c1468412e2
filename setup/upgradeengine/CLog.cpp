/*
 * Keeps one log file behind a mutex so that several threads can write through the same object
 * without mixing their lines. Write leaves a line only after a successful Open; without a file it
 * formats the message and drops it.
 */
#include "setup/upgradeengine/CLog.h"

#include <ctime>
#include <fcntl.h>
#include <vector>

CLog::~CLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

bool CLog::Open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file)
        std::fclose(m_file);
    // Readable by its user only: the lines name the user's folders and servers.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    return m_file != nullptr;
}

bool CLog::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_file != nullptr;
}

void CLog::Write(const char* tag, const char* format, va_list args)
{
    if (!tag || !format)
        return;
    va_list measure;
    // The arguments are walked twice, to measure and to print, and a va_list is spent by its first
    // use, so the measuring pass gets a copy.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    // The measured length leaves out the terminating zero: "abc" measures 3 and needs 4 bytes.
    std::vector<char> message(static_cast<size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), format, args);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "[%Y-%m-%d %H:%M:%S]\t", &local);
    // Locked only once the line is formatted, so other threads wait for the file output alone.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file)
        return;
    std::fprintf(m_file, "%s%s\t%s\r\n", stamp, tag, message.data());
    std::fflush(m_file);
}
