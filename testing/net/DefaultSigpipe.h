#pragma once

// Header-only.

#include <csignal>

namespace ovtest {

// The test main ignores SIGPIPE; for the life of this object the signal ends
// the process again, so a send that raises it fails the test run.
class DefaultSigpipe {
public:
    DefaultSigpipe() : m_previous(std::signal(SIGPIPE, SIG_DFL)) {}
    ~DefaultSigpipe() { std::signal(SIGPIPE, m_previous); }
    DefaultSigpipe(const DefaultSigpipe&) = delete;
    DefaultSigpipe& operator=(const DefaultSigpipe&) = delete;

private:
    void (*m_previous)(int);
};

} // namespace ovtest
