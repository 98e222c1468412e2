/*
 * Runs a prosody server as a child process for the lifetime of one object, with all its files in a
 * temporary folder. The constructor prepares the folders and a configuration, registers the
 * accounts with prosodyctl, and only then starts the server and waits for its log to name the
 * client port. The child's process id is the state shared by starting and stopping: whichever of
 * them reaps the child sets it back to -1, so an id that no longer belongs to it is not signalled.
 */
#include "testing/xmpp/ProsodyServer.h"
#include "testing/asyncnet/Polling.h"
#include "testing/net/LoopbackAcceptor.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ovtest {
namespace {

// Runs a program with its output appended to a file; its process id.
pid_t spawn(const std::vector<std::string>& args, const std::string& outFile)
{
    // Taken before the fork so the child can compare it with its own parent. If the parent died
    // before prctl took effect, the child already has another parent and the requested signal
    // would not come.
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // A test process that dies takes its server with it, also one that died
    // before the child could ask for that.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    // Appending lets the prosodyctl runs and every server attempt share one output file, which
    // log() returns.
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    // execvp wants a null-terminated array of pointers. They point into args, which stays alive
    // until the new program replaces this one.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

int runToEnd(const std::vector<std::string>& args, const std::string& outFile)
{
    pid_t pid = spawn(args, outFile);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program that could not be executed gives 127, from the child's _exit; one ended by a
    // signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

struct ProsodyServer::Impl {
    TempDir dir;
    TestCa ca;
    int port = 0;
    // Greater than 0 only while there is a child still to be reaped.
    pid_t pid = -1;
    bool running = false;

    std::string config(const Options& options) const
    {
        const std::string& d = dir.path();
        return "pidfile = \"" + d +
               "/prosody.pid\"\n"
               "data_path = \"" +
               d +
               "/data\"\n"
               "certificates = \"" +
               d +
               "/certs\"\n"
               "run_as_root = true\n"
               "daemonize = false\n"
               "interfaces = { \"127.0.0.1\" }\n"
               "c2s_ports = { " +
               std::to_string(port) +
               " }\n"
               "c2s_interfaces = { \"127.0.0.1\" }\n"
               "modules_enabled = { \"tls\", \"saslauth\", \"disco\", \"ping\", \"roster\" }\n"
               "modules_disabled = { \"s2s\", \"offline\" }\n"
               "authentication = \"internal_plain\"\n"
               "storage = \"internal\"\n"
               "c2s_require_encryption = " +
               (options.requireEncryption ? "true" : "false") +
               "\n"
               "allow_unencrypted_plain_auth = false\n"
               "log = { { levels = { min = \"info\" }, to = \"file\", filename = \"" +
               d +
               "/prosody.log\" } }\n"
               "ssl = { key = \"" +
               ca.server().keyPath + "\", certificate = \"" + ca.server().certPath +
               "\" }\n"
               "VirtualHost \"localhost\"\n"
               "VirtualHost \"anon.localhost\"\n"
               "  authentication = \"anonymous\"\n";
    }

    // The log's text from byte `from` on.
    std::string logSince(size_t from) const
    {
        // Gives empty text when the file does not exist yet or has nothing beyond the offset.
        const std::string path = dir.file("prosody.log");
        if (!fileExists(path))
            return std::string();
        const std::string text = readFile(path);
        return from < text.size() ? text.substr(from) : std::string();
    }

    // Starts prosody on a free port and waits until it says where its client
    // service listens: on that port, or on none when another program took
    // the port between its choice and prosody's bind. Then, or when prosody
    // ends, it is stopped and started again on another port.
    bool start(const Options& options, const std::string& out)
    {
        const std::string activated = "Activated service 'c2s' on ";
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = unusedLoopbackPort();
            writeFile(dir.file("prosody.cfg.lua"), config(options));
            const std::string logPath = dir.file("prosody.log");
            // The log file is kept across attempts, so its size before the launch keeps an earlier
            // attempt's line from being taken for this one's.
            const size_t from = fileExists(logPath) ? readFile(logPath).size() : 0;
            // With -F the server stays in the foreground, so the forked id is the server's own and
            // signals and waitpid reach it.
            pid = spawn({"prosody", "-F", "--config", dir.file("prosody.cfg.lua")}, out);
            if (pid <= 0)
                return false;
            std::string said;
            waitUntil(
                [&] {
                    const std::string text = logSince(from);
                    const size_t at = text.find(activated);
                    // The line must be complete: read halfway through a write, port 40001 could
                    // look like 400 and fail the comparison below.
                    if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
                        said = text.substr(at + activated.size(), text.find('\n', at) - at - activated.size());
                        return true;
                    }
                    // WNOHANG gives 0 while the server runs and its id once it has ended. That
                    // call also reaps it, so the id is cleared, and the wait finishes early with
                    // nothing in said.
                    if (::waitpid(pid, nullptr, WNOHANG) != pid)
                        return false;
                    pid = -1;
                    return true;
                },
                30000);
            if (said == "[127.0.0.1]:" + std::to_string(port))
                return true;
            stop();
            if (said.empty())
                return false; // ended or silent: no other port would help
        }
        return false;
    }

    // Asks with SIGTERM first and falls back to SIGKILL, after which the blocking wait reaps the
    // child. A second call returns at once.
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        const bool ended = waitUntil([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 2000);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

ProsodyServer::ProsodyServer(Options options) : m_impl(std::make_unique<Impl>())
{
    Impl& p = *m_impl;
    ::mkdir((p.dir.path() + "/data").c_str(), 0700);
    ::mkdir((p.dir.path() + "/certs").c_str(), 0700);
    std::string cfg = p.dir.file("prosody.cfg.lua");
    // prosodyctl reads this file to find the account storage. The port in it is still 0; start()
    // rewrites the file with the chosen port before each launch.
    writeFile(cfg, p.config(options));
    std::string out = p.dir.file("output.txt");
    for (const auto& user : options.users)
        runToEnd({"prosodyctl", "--config", cfg, "register", user.first, "localhost", user.second}, out);
    p.running = p.start(options, out);
}

ProsodyServer::~ProsodyServer()
{
    m_impl->stop();
}

bool ProsodyServer::running() const
{
    return m_impl->running;
}

int ProsodyServer::port() const
{
    return m_impl->port;
}

const std::string& ProsodyServer::caFile() const
{
    return m_impl->ca.caCertPath();
}

std::string ProsodyServer::log() const
{
    std::string text;
    for (const char* name : {"output.txt", "prosody.log"})
        if (fileExists(m_impl->dir.file(name)))
            text += readFile(m_impl->dir.file(name));
    return text;
}

} // namespace ovtest
