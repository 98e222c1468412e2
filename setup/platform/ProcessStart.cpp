/*
 * Starts programs under the caller's own user or, when the process acts for someone else, under
 * that user. The public functions check their input and end in start, which looks up the user,
 * builds the argument and environment lists and picks posix_spawn or a fork that changes the user
 * before the exec. On both paths the child gets its own session, an empty signal mask and default
 * signal handling. The pid is not handed out, so a caller that does not wait learns only that the
 * start succeeded.
 */
#include "setup/platform/ProcessStart.h"

#include "setup/platform/InvokingUser.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace setup {
namespace {

// What names the caller's own user and folders: a child started for another
// user gets that user's instead.
const char* const kCallersOwn[] = {
    "HOME=",          "USER=",           "LOGNAME=",        "XDG_CONFIG_HOME=",
    "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "XDG_STATE_HOME=", "XDG_RUNTIME_DIR="};

bool callersOwn(const std::string& entry)
{
    // The names include "=", so "HOME=" does not match "HOMEPAGE=x".
    for (const char* name : kCallersOwn)
        if (entry.rfind(name, 0) == 0)
            return true;
    return false;
}

// The environment of the child: the caller's, with the user's own names,
// home and folders (the folders under the home by default).
std::vector<std::string> childEnvironment(const InvokingUser& user)
{
    std::vector<std::string> env;
    for (char** it = environ; it && *it; ++it) {
        const std::string entry = *it;
        if (!user.other || !callersOwn(entry))
            env.push_back(entry);
    }
    if (user.other) {
        env.push_back("HOME=" + user.home);
        env.push_back("USER=" + user.name);
        env.push_back("LOGNAME=" + user.name);
        const std::string runtime = "/run/user/" + std::to_string(user.uid);
        struct stat st {};
        // Set only when it is a real folder, not a link, that belongs to the user; otherwise the
        // child gets no XDG_RUNTIME_DIR.
        if (::lstat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == user.uid)
            env.push_back("XDG_RUNTIME_DIR=" + runtime);
    }
    return env;
}

// The result points into texts, which must outlive it and stay unchanged; the closing null is the
// end mark that exec expects.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (std::string& text : texts)
        list.push_back(&text[0]);
    list.push_back(nullptr);
    return list;
}

pid_t spawnPlain(const std::string& application, char* const* argv, char* const* envp)
{
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // A signal mask and ignored signals survive an exec, so both are reset here for the child.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, application.c_str(), nullptr, &attr, argv, envp);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number directly, so rc is tested and not errno.
    return rc == 0 ? pid : -1;
}

// posix_spawn cannot change the user: the child drops root itself before the
// exec and reports a failure of either through a close-on-exec pipe.
pid_t spawnAsUser(const InvokingUser& user, const std::string& application, char* const* argv,
                  char* const* envp)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The calls for SIGKILL and SIGSTOP fail without effect, so the loop needs no exceptions.
        for (int sig = 1; sig < NSIG; ++sig)
            ::signal(sig, SIG_DFL);
        ::setsid();
        // The order matters: setting the groups and the gid needs root, which setuid gives up, so
        // setuid comes last. The ids are then read back, and execve returns only when it failed.
        if (::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setgid(user.gid) == 0 &&
            ::setuid(user.uid) == 0 && ::getuid() == user.uid && ::geteuid() == user.uid)
            ::execve(application.c_str(), argv, envp);
        // Saved first, because write may change errno.
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return -1;
    }
    // The parent's write end is closed by now, so read returns 0 as soon as a successful exec
    // closes the child's copy. A failed start delivers the error number instead, making n
    // positive.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // The failed child is reaped here so that it does not stay behind as a zombie.
    if (n > 0) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

bool start(const std::string& application, const std::vector<std::string>& args, bool dropRoot, bool wait)
{
    if (application.empty())
        return false;
    InvokingUser user;
    // Without dropRoot the lookup is skipped, and the choice of path below rests on the value of
    // other in a newly constructed InvokingUser.
    if (dropRoot && !FindInvokingUser(user))
        return false;
    // The program's path becomes argv[0], so args {"-q"} arrives as argv[1]. Both text lists must
    // be complete before pointers are taken, since adding an entry could move the strings.
    std::vector<std::string> argvTexts{application};
    argvTexts.insert(argvTexts.end(), args.begin(), args.end());
    std::vector<std::string> envTexts = childEnvironment(user);
    std::vector<char*> argv = pointers(argvTexts);
    std::vector<char*> envp = pointers(envTexts);
    const pid_t pid = user.other ? spawnAsUser(user, application, argv.data(), envp.data())
                                 : spawnPlain(application, argv.data(), envp.data());
    if (pid <= 0)
        return false;
    if (!wait)
        return true;
    pid_t done;
    do {
        done = ::waitpid(pid, nullptr, 0);
    } while (done < 0 && errno == EINTR);
    // The exit status is not looked at: a program that ends with an error still gives true.
    return done == pid;
}

} // namespace

bool StartProcessAtIntegrity(int level, const std::string& application, const std::vector<std::string>& args,
                             bool wait)
{
    if (level != kIntegrityLow && level != kIntegrityMedium && level != kIntegrityHigh)
        return false;
    // Low and medium are treated alike; only high skips the change of user.
    return start(application, args, level != kIntegrityHigh, wait);
}

bool ShellRun(const std::string& file, const std::vector<std::string>& args)
{
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Keeps the present permission bits and adds read and execute for the owner: 0644 becomes
    // 0744.
    if (::chmod(file.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IXUSR) != 0)
        return false;
    return start(file, args, true, false);
}

} // namespace setup
