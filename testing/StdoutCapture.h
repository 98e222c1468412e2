#pragma once

#include <string>

namespace ovtest {

// Redirects the process's standard output (file descriptor 1) into a temporary
// file until take() or destruction; take() restores it and returns the text.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string take();

private:
    int m_savedFd = -1;
    int m_fileFd = -1;
    std::string m_text;
};

}  // namespace ovtest
