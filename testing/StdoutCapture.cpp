/*
 * Points a descriptor at an unlinked temporary file and reads back what was written there. peek
 * reads while the capture goes on; take ends it, restores the descriptor and keeps the text for
 * later calls. The destructor calls take too.
 */
#include "testing/StdoutCapture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace ovtest {

StdoutCapture::StdoutCapture(int fd) : m_fd(fd)
{
    // Text still buffered from before belongs to the old target, so it goes out before the switch.
    std::fflush(stdout);
    std::fflush(stderr);
    char name[] = "/tmp/orvan-stdout-XXXXXX";
    m_fileFd = ::mkstemp(name);
    if (m_fileFd < 0)
        throw std::runtime_error("mkstemp failed");
    ::unlink(name);
    m_savedFd = ::dup(m_fd);
    ::dup2(m_fileFd, m_fd);
}

StdoutCapture::~StdoutCapture()
{
    take();
}

std::string StdoutCapture::take()
{
    if (m_savedFd < 0)
        return m_text;
    // Flushed before the descriptor is restored, or buffered text would miss the file.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(m_savedFd, m_fd);
    ::close(m_savedFd);
    m_savedFd = -1;
    ::lseek(m_fileFd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(m_fileFd, buf, sizeof buf)) > 0)
        m_text.append(buf, static_cast<size_t>(n));
    ::close(m_fileFd);
    m_fileFd = -1;
    return m_text;
}

std::string StdoutCapture::peek()
{
    if (m_savedFd < 0)
        return m_text;
    std::fflush(stdout);
    std::fflush(stderr);
    std::string text;
    char buf[4096];
    ssize_t n;
    // pread leaves alone the file offset that m_fd shares, so later output still lands at the end.
    for (off_t at = 0; (n = ::pread(m_fileFd, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, static_cast<size_t>(n));
    return text;
}

} // namespace ovtest
