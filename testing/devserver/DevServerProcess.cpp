#include "testing/devserver/DevServerProcess.h"

#include "testing/TempDir.h"
#include "testing/asyncnet/Polling.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace ovtest {

namespace {

const int kWaitMs = 15000;

} // namespace

DevServerProcess::DevServerProcess(const std::string& stateDir, const std::string& configPath)
    : m_ready(stateDir + "/ready")
{
    const char* binary = std::getenv("ORVAN_TEST_BINARY_DIR");
    const std::string program = std::string(binary ? binary : "..") + "/bin/orvan-devserver";
    const std::string log = stateDir + "/devserver.log";
    m_pid = ::fork();
    if (m_pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execl(program.c_str(), program.c_str(), "--state-dir", stateDir.c_str(), "--write-config",
                configPath.c_str(), "--ready-file", m_ready.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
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
    int status = 0;
    bool reaped = false;
    if (!waitUntil([&] { return reaped || (reaped = ::waitpid(m_pid, &status, WNOHANG) == m_pid); }, kWaitMs)) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        status = -1;
    }
    m_pid = -1;
    m_status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_status;
}

} // namespace ovtest
