#include "setup/ovupd/tests/UpdaterProgramFixture.h"

#include "testing/LogReader.h"
#include "testing/asyncnet/Polling.h"
#include "testing/upgrade/StandIn.h"
#include "testing/upgrade/ZipBuilder.h"

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

UpdaterProgramFixture::UpdaterProgramFixture()
{
    env.set("XDG_RUNTIME_DIR", runtime.path());
    ovtest::writeFile(ProgramFile("ovupd"), ovtest::readFile(ORVAN_OVUPD));
    ::chmod(ProgramFile("ovupd").c_str(), 0755);
    ovtest::installStandIn(program.path(), "Orvan");
}

UpdaterProgramFixture::~UpdaterProgramFixture()
{
    // Children end before the base class and its folders go.
    for (pid_t pid : m_running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

pid_t UpdaterProgramFixture::Start(const std::vector<std::string>& args)
{
    std::vector<std::string> texts{ProgramFile("ovupd")};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into texts, so texts must not change from here until the spawn.
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    m_running.push_back(pid);
    return pid;
}

pid_t UpdaterProgramFixture::StartWithFileSizeLimit(rlim_t bytes)
{
    rlimit savedSize{};
    rlimit savedCore{};
    if (::getrlimit(RLIMIT_FSIZE, &savedSize) != 0 || ::getrlimit(RLIMIT_CORE, &savedCore) != 0)
        return -1;
    // Only the soft limits change, so they can be put back after the spawn; the child keeps the
    // ones it inherited.
    rlimit size = savedSize;
    size.rlim_cur = bytes;
    rlimit core = savedCore;
    core.rlim_cur = 0;
    if (::setrlimit(RLIMIT_CORE, &core) != 0 || ::setrlimit(RLIMIT_FSIZE, &size) != 0)
        return -1;
    const pid_t pid = Start();
    ::setrlimit(RLIMIT_FSIZE, &savedSize);
    ::setrlimit(RLIMIT_CORE, &savedCore);
    return pid;
}

bool UpdaterProgramFixture::EndedPastFileSize(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || !ovtest::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 60000))
        return false;
    // Once reaped, the pid may be given to another process, which the destructor must not kill.
    // After a timeout it stays listed.
    Forget(pid);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

int UpdaterProgramFixture::Wait(pid_t pid, int timeoutMs)
{
    if (pid <= 0)
        return -1;
    int status = 0;
    bool reaped = false;
    // waitpid reports the ended child only once, so reaped remembers it should the condition be
    // tried again.
    const bool ended = ovtest::waitUntil(
        [&] { return reaped || (reaped = ::waitpid(pid, &status, WNOHANG) == pid); }, timeoutMs);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    m_running.erase(std::remove(m_running.begin(), m_running.end(), pid), m_running.end());
    // The cast gives back negative codes: exit(-2) arrives as 254 and reads as -2. An exit code of
    // 255 thus looks the same as a kill, -1.
    return ended && WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1;
}

bool UpdaterProgramFixture::EndOnceLogged(pid_t pid, const std::vector<std::string>& parts)
{
    // Never -1 or 0: kill would reach every process of the user.
    if (pid <= 0)
        return false;
    // Each try reads the logs again from the start, so a matching line from an earlier run counts
    // too.
    const bool logged = ovtest::waitUntil([&] { return ovtest::logHasLine(RunLogLines(), parts); }, 60000);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    Forget(pid);
    return logged;
}

void UpdaterProgramFixture::Forget(pid_t pid)
{
    m_running.erase(std::remove(m_running.begin(), m_running.end(), pid), m_running.end());
}

std::string UpdaterProgramFixture::PatchArchive()
{
    const std::string zip = home.file("patch.zip");
    // EXPECT rather than ASSERT, which needs a function returning void.
    EXPECT_TRUE(ovtest::writeZip(zip, {{"files\\readme.txt", "patched"}}));
    return ovtest::readFile(zip);
}

std::string UpdaterProgramFixture::ClientArguments(int timeoutMs)
{
    return ovtest::waitForRecord(ProgramFile("Orvan.args"), timeoutMs);
}

std::vector<std::string> UpdaterProgramFixture::RunLogLines() const
{
    const std::string folder = home.path() + "/Documents/orvan/sys/log/";
    std::vector<std::string> lines;
    for (const std::string& name : ovtest::listFolder(folder)) {
        const std::vector<std::string> more = ovtest::readLogLines(folder + name);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}
