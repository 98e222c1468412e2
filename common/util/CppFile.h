#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A stdio file opened from a UTF-8 path.
class CppFile {
public:
    CppFile();
    ~CppFile();
    CppFile(const CppFile&) = delete;
    CppFile& operator=(const CppFile&) = delete;

    // mode as for fopen ("rb", "wb", ...). A file already open is closed first.
    bool Open(const std::string& path, const std::string& mode);
    void Close();
    // Length in bytes; the position is kept.
    int64_t Size();
    // 1 when the bytes were written as one item; 0 otherwise (also when closed
    // or for an empty string).
    int Write(const std::string& data);
    // From the current position to the end, up to the first zero byte; "" when closed.
    std::string ReadAll();
    FILE* GetHandle() const { return m_file; }

private:
    FILE* m_file = nullptr;
};
