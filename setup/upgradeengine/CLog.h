#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

// The updater's log file: one line per call,
// "[%Y-%m-%d %H:%M:%S]\t<tag>\t<message>\r\n", flushed at once.
class CLog {
public:
    CLog() = default;
    virtual ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Creates the file anew; false when it cannot be created.
    bool Open(const std::string& path);
    bool IsOpen() const;
    void Write(const char* tag, const char* format, va_list args);

private:
    mutable std::mutex m_mutex;
    FILE* m_file = nullptr;
};
