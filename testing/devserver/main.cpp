// orvan-devserver: the local development stack that the client runs against.
//   orvan-devserver --state-dir DIR [--write-config FILE] [--ready-file FILE] [--hostile]
//                   [--large-company MEMBERS] [--large-history MESSAGES]
//                   [--offer-update PATCH.zip|PACKAGE.msi --offer-version N.N.N]
//                   [--relay-read-ms MS]
// Prints its servers, writes the ready file (JSON: pid and addresses) once it
// listens, and stops cleanly on SIGINT or SIGTERM. --hostile seeds other
// people's hostile texts as well (DevSeed.h). The large seed adds a company of
// that many people to the organisation and that many messages of history in
// three rooms of the sign-in accounts. --offer-update makes the version check
// offer that patch archive or install package to older clients.
// --relay-read-ms sets the direct-transfer relay's read time-out (30 s by
// default), which a connection waiting for its partner outlives.
#include "testing/TempDir.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevServer.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

struct Arguments {
    std::string stateDir;
    std::string configPath;
    std::string readyFile;
    bool hostile = false;
    std::string largeMembers = "0";
    std::string largeMessages = "0";
    std::string offerUpdate;
    std::string offerVersion;
    std::string relayReadMs = "0";
};

// A count of at most eight decimal digits; -1 for anything else.
int Count(const std::string& text)
{
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(text);
}

bool Parse(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--hostile") {
            args.hostile = true;
            continue;
        }
        std::string* value = flag == "--state-dir"       ? &args.stateDir
                             : flag == "--write-config"  ? &args.configPath
                             : flag == "--ready-file"    ? &args.readyFile
                             : flag == "--large-company" ? &args.largeMembers
                             : flag == "--large-history" ? &args.largeMessages
                             : flag == "--offer-update"  ? &args.offerUpdate
                             : flag == "--offer-version" ? &args.offerVersion
                             : flag == "--relay-read-ms" ? &args.relayReadMs
                                                         : nullptr;
        if (!value || i + 1 >= argc)
            return false;
        *value = argv[++i];
    }
    return !args.stateDir.empty() && Count(args.largeMembers) >= 0 && Count(args.largeMessages) >= 0 &&
           Count(args.relayReadMs) >= 0 &&
           args.offerUpdate.empty() == args.offerVersion.empty();
}

void WriteReadyFile(const std::string& path, const devserver::DevServer& server)
{
    Json::Value ready(Json::objectValue);
    ready["pid"] = static_cast<Json::Int64>(::getpid());
    ready["cms_url"] = server.cmsUrl();
    ready["web_url"] = server.webUrl();
    ready["im_port"] = server.imPort();
    ready["file_port"] = server.filePort();
    ready["stun_port"] = server.stunPort();
    ready["ca_file"] = server.caFile();
    const std::string temporary = path + ".tmp";
    ovtest::writeFile(temporary, ready.toStyledString());
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
}

void PrintAccounts(const devserver::Seed& seed)
{
    std::string accounts;
    for (const devserver::SeedPerson& p : seed.people)
        if (p.password)
            accounts += std::string(accounts.empty() ? "" : ", ") + p.mobile + " " + p.name;
    devserver::Log("accounts: " + accounts + " (password in the README)");
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: %s --state-dir DIR [--write-config FILE] [--ready-file FILE] [--hostile]\n"
                     "       [--large-company MEMBERS] [--large-history MESSAGES]\n"
                     "       [--offer-update PATCH.zip|PACKAGE.msi --offer-version N.N.N]\n"
                     "       [--relay-read-ms MS]\n",
                     argv[0]);
        return 2;
    }
    // Every thread inherits the mask: the signals wait for sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        devserver::DevServer::Options options{args.stateDir, args.configPath};
        options.hostile = args.hostile;
        options.largeMembers = Count(args.largeMembers);
        options.largeMessages = Count(args.largeMessages);
        options.offerUpdate = args.offerUpdate;
        options.offerVersion = args.offerVersion;
        options.relayReadMs = Count(args.relayReadMs);
        if (options.largeMembers > 0 || options.largeMessages > 0)
            devserver::Log("large seed: " + std::to_string(options.largeMembers) + " more people, " +
                           std::to_string(options.largeMessages) + " messages of history");
        // Serves the clients of an earlier run, which reconnect at once, only
        // when whole (DevServer holds its servers' connections until then).
        devserver::DevServer server(options);
        devserver::Log("management server " + server.cmsUrl());
        devserver::Log("IM server 127.0.0.1:" + std::to_string(server.imPort()) + " (domain " +
                       devserver::kDomain + ")");
        devserver::Log("file server https://127.0.0.1:" + std::to_string(server.filePort()));
        devserver::Log("organisation web pages " + server.webUrl());
        devserver::Log("direct-transfer address server 127.0.0.1:" + std::to_string(server.stunPort()));
        devserver::Log("CA certificate " + server.caFile());
        if (!args.configPath.empty())
            devserver::Log("client configuration written to " + args.configPath);
        PrintAccounts(args.hostile ? devserver::HostileSeed() : devserver::DevSeed());
        if (!args.readyFile.empty())
            WriteReadyFile(args.readyFile, server);
        devserver::Log("ready (pid " + std::to_string(::getpid()) + ")");
        int received = 0;
        sigwait(&stopSignals, &received);
        devserver::Log(std::string("stopping on ") + (received == SIGINT ? "SIGINT" : "SIGTERM"));
        server.stop();
        if (!args.readyFile.empty())
            std::remove(args.readyFile.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvan-devserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
