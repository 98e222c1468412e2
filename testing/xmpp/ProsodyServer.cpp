#include "testing/xmpp/ProsodyServer.h"
#include "testing/asyncnet/Polling.h"
#include "testing/net/LoopbackAcceptor.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace ovtest {
namespace {

// Runs a program with its output appended to a file; its process id.
pid_t spawn(const std::vector<std::string>& args, const std::string& outFile)
{
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // A test process that dies takes its server with it, also one that died
    // before the child could ask for that.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

struct ProsodyServer::Impl {
    TempDir dir;
    TestCa ca;
    int port = 0;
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

    bool waitListening()
    {
        bool listening = false;
        waitUntil(
            [&] {
                const int fd = connectLoopback(port);
                if (fd >= 0) {
                    ::close(fd);
                    listening = true;
                    return true;
                }
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid)
                    pid = -1;
                return pid < 0;
            },
            30000);
        return listening;
    }
};

ProsodyServer::ProsodyServer(Options options) : m_impl(std::make_unique<Impl>())
{
    Impl& p = *m_impl;
    ::mkdir((p.dir.path() + "/data").c_str(), 0700);
    ::mkdir((p.dir.path() + "/certs").c_str(), 0700);
    p.port = unusedLoopbackPort();
    std::string cfg = p.dir.file("prosody.cfg.lua");
    writeFile(cfg, p.config(options));
    std::string out = p.dir.file("output.txt");
    for (const auto& user : options.users)
        runToEnd({"prosodyctl", "--config", cfg, "register", user.first, "localhost", user.second}, out);
    p.pid = spawn({"prosody", "-F", "--config", cfg}, out);
    p.running = p.pid > 0 && p.waitListening();
}

ProsodyServer::~ProsodyServer()
{
    Impl& p = *m_impl;
    if (p.pid <= 0)
        return;
    ::kill(p.pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(p.pid, nullptr, WNOHANG) == p.pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(p.pid, SIGKILL);
    ::waitpid(p.pid, nullptr, 0);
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
