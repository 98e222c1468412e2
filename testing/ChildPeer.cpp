/*
 * Forks the test program and executes it again for the current test, joined to the parent by two
 * pipes carrying lines that end in a newline. The parent talks through ask and read, then ends the
 * child with reap or kill; both close the parent's pipe ends and set m_pid to -1, so a later call
 * of either finds nothing to do. The child reaches its ends through ParentChannel at two fixed
 * descriptor numbers.
 */
#include "testing/ChildPeer.h"
#include "testing/TestTime.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace ovtest {

namespace {

// The child's ends of the channel.
const int kChildIn = 100;
// The numbers are fixed because the child keeps no variables across execve. dup2 makes the copies
// without close-on-exec, so they outlive the original pipe ends.
const int kChildOut = 101;

} // namespace

bool LineChannel::send(const std::string& line)
{
    const std::string text = line + "\n";
    return ::write(m_out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool LineChannel::read(std::string& line, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::milliseconds(timeoutMs));
    // The buffer is searched before the clock, so a line already received is returned even with no
    // time left. Of "ab\ncd" the caller gets "ab" and "cd" waits in m_buffer for the next call.
    for (;;) {
        const size_t at = m_buffer.find('\n');
        if (at != std::string::npos) {
            line = m_buffer.substr(0, at);
            m_buffer.erase(0, at + 1);
            return true;
        }
        // Worked out anew each round, so a line that arrives in pieces cannot stretch the wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{m_in, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = ::read(m_in, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_buffer.append(buf, static_cast<size_t>(n));
    }
}

ChildPeer::ChildPeer(const std::string& envVar)
{
    int toChild[2], fromChild[2];
    // Without O_CLOEXEC the child would keep a copy of toChild's write end and never see end of
    // file on its own input.
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
        return;
    // Everything the child needs before it starts this program again.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string var = envVar + "=1";
    // Built before fork, since a child forked from a program with threads may safely do very
    // little before execve. The entries point into environ and var, which must stay unchanged
    // until then.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(const_cast<char*>(var.c_str()));
    env.push_back(nullptr);
    // Under the parent's name, which selects the test file of a shared program.
    char* argv[] = {program_invocation_name, const_cast<char*>(filter.c_str()), nullptr};
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(toChild[0], kChildIn);
        ::dup2(fromChild[1], kChildOut);
        ::execve("/proc/self/exe", argv, env.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_channel = std::make_unique<LineChannel>(fromChild[0], toChild[1]);
    // LineChannel does not close its descriptors, so they are kept here for reap and kill to
    // close.
    m_in = fromChild[0];
    m_out = toChild[1];
}

ChildPeer::~ChildPeer()
{
    reap(5000);
}

bool ChildPeer::IsPeer(const std::string& envVar)
{
    return std::getenv(envVar.c_str()) != nullptr;
}

LineChannel ChildPeer::ParentChannel()
{
    return LineChannel(kChildIn, kChildOut);
}

std::string ChildPeer::ask(const std::string& command, int timeoutMs)
{
    std::string line;
    if (!m_channel || !m_channel->send(command) || !m_channel->read(line, timeoutMs))
        return std::string();
    return line;
}

std::string ChildPeer::read(int timeoutMs)
{
    std::string line;
    if (!m_channel || !m_channel->read(line, timeoutMs))
        return std::string();
    return line;
}

int ChildPeer::reap(int timeoutMs)
{
    if (m_pid <= 0)
        return m_status;
    ::close(m_out);
    // m_out is closed before the wait so that a child blocked in read gets end of file and can
    // finish by itself.
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + ovtest::scaled(std::chrono::milliseconds(timeoutMs));
    bool ended = false;
    while (!(ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    ::close(m_in);
    m_pid = -1;
    // An exit with 3 gives 3, a failed execve gives 127, and a child killed at the deadline gives
    // -1.
    m_status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_status;
}

void ChildPeer::kill(int signal)
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, signal);
    // This wait has no time limit, so the signal must be one that ends the child.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    ::close(m_out);
    ::close(m_in);
    m_pid = -1;
    m_status = -1;
}

} // namespace ovtest
