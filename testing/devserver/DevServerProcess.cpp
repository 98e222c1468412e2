/*
 * Runs the server binary as a child process and steers it with signals. Construction starts the
 * child, and waitReady polls for the ready file whose path the child is given. The other methods
 * share m_pid: above zero while a child is not yet reaped, -1 otherwise, so a call in the wrong
 * state does nothing. stop and kill both reap the child, and only then can start launch another on
 * the same folder.
 */
#include "testing/devserver/DevServerProcess.h"

#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace ovtest {

namespace {

// A server that starts beside a whole test suite on a busy machine: its
// certificates and saved state take a while then.
const int kWaitMs = 60000;

} // namespace

DevServerProcess::DevServerProcess(const std::string& stateDir, const std::string& configPath,
                                   std::vector<std::string> arguments)
    : m_stateDir(stateDir), m_config(configPath), m_ready(stateDir + "/ready"), m_arguments(std::move(arguments))
{
    start();
}

void DevServerProcess::start()
{
    if (m_pid > 0)
        return;
    // A killed server leaves its ready file behind.
    std::remove(m_ready.c_str());
    const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
    const std::string program = std::string(binary ? binary : "..") + "/bin/orvan-devserver";
    const std::string log = m_stateDir + "/devserver.log";
    std::vector<std::string> args{program,   "--state-dir",  m_stateDir, "--write-config",
                                  m_config,  "--ready-file", m_ready};
    args.insert(args.end(), m_arguments.begin(), m_arguments.end());
    std::vector<char*> argv;
    // argv only borrows the strings of args, so args must stay unchanged until the fork.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    m_pid = ::fork();
    // The child leaves by execv or _exit, so the test's own exit handlers never run in it.
    if (m_pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

void DevServerProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_status = -1;
}

void DevServerProcess::freeze()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGSTOP);
}

DevServerProcess::~DevServerProcess()
{
    stop();
}

bool DevServerProcess::waitReady() const
{
    return waitUntil([&] { return fileExists(m_ready); }, kWaitMs);
}

int DevServerProcess::stop()
{
    if (m_pid <= 0)
        return m_status;
    ::kill(m_pid, SIGTERM);
    ::kill(m_pid, SIGCONT); // a frozen one takes the signal too
    int status = 0;
    bool reaped = false;
    // reaped remembers the successful waitpid, because a second one for the same pid would fail.
    if (!waitUntil([&] { return reaped || (reaped = ::waitpid(m_pid, &status, WNOHANG) == m_pid); },
                   kWaitMs)) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        status = -1;
    }
    m_pid = -1;
    // A child ended by a signal has no exit code and gives -1 too; a later stop repeats the stored
    // value.
    m_status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_status;
}

} // namespace ovtest
