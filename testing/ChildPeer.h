#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace ovtest {

// Lines over a pair of pipe ends.
class LineChannel {
public:
    LineChannel(int in, int out) : m_in(in), m_out(out) {}
    bool send(const std::string& line);
    // False on end of file or when the time ran out.
    bool read(std::string& line, int timeoutMs);

private:
    int m_in;
    int m_out;
    std::string m_buffer;
};

// The running test program started again as a child process that runs only the
// current test, with the environment variable set and a line channel to the
// parent; the test's body checks IsPeer first and plays the peer's part. Parts of
// the core that are one per process (the IM session, the worker pool) get a
// second instance this way. The child is always reaped, killed when it outstays
// its time.
class ChildPeer {
public:
    explicit ChildPeer(const std::string& envVar);
    ~ChildPeer();
    ChildPeer(const ChildPeer&) = delete;
    ChildPeer& operator=(const ChildPeer&) = delete;

    // In the child: whether this process is the peer, and its channel to the parent.
    static bool IsPeer(const std::string& envVar);
    static LineChannel ParentChannel();

    // The child's reply to one command; "" when it gave none in time.
    std::string ask(const std::string& command, int timeoutMs = 15000);
    // The child's next line, unasked; "" when none came in time.
    std::string read(int timeoutMs);
    // The child's exit code; -1 when it had to be killed or died by a signal.
    int reap(int timeoutMs);
    // Ends the child at once with the signal (a crash, for SIGKILL) and reaps it.
    void kill(int signal);

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_status = -1;
    std::unique_ptr<LineChannel> m_channel;
};

} // namespace ovtest
