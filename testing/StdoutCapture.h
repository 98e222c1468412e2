#pragma once

#include <string>

namespace ovtest {

// Redirects the process's standard output (file descriptor 1), or the given
// descriptor (2: standard error), into a temporary file until take() or
// destruction; take() restores it and returns the text.
class StdoutCapture {
public:
    explicit StdoutCapture(int fd = 1);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string take();
    // What was written so far, the redirection kept.
    std::string peek();

private:
    int m_fd;
    int m_savedFd = -1;
    int m_fileFd = -1;
    std::string m_text;
};

} // namespace ovtest
