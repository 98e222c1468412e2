/*
 * Runs the development stack in one process. The servers are started first, on their ports from an
 * earlier run where possible, and hold their clients at one shared gate. The directory,
 * organisation and rooms are then filled from a seed, and state kept in the folder replaces what
 * was seeded. After that the service objects are attached to the servers, with the IM service
 * early because the work and management services send notices through it. The gate opens as the
 * last step, so a client never meets a half-built stack.
 */
#include "testing/devserver/DevServer.h"

#include "testing/StateFile.h"
#include "testing/TempDir.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/devserver/DevCms.h"
#include "testing/devserver/DevDirectory.h"
#include "testing/devserver/DevFiles.h"
#include "testing/devserver/DevIm.h"
#include "testing/devserver/DevJson.h"
#include "testing/devserver/DevLargeSeed.h"
#include "testing/devserver/DevLog.h"
#include "testing/devserver/DevOrg.h"
#include "testing/devserver/DevOrgs.h"
#include "testing/devserver/DevRooms.h"
#include "testing/devserver/DevSeed.h"
#include "testing/devserver/DevStanza.h"
#include "testing/devserver/DevUpdate.h"
#include "testing/devserver/DevWeb.h"
#include "testing/devserver/DevWork.h"
#include "testing/im/FakeImServer.h"
#include "testing/net/FakeChatServer.h"
#include "testing/net/FakeFileServer.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/FakeRelayServer.h"
#include "testing/net/FakeStunServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/LoopbackAcceptor.h"
#include "testing/net/TestCa.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace devserver {

namespace fs = std::filesystem;

namespace {

// Users are added before the friendships and rooms that name them. It runs before the stores are
// tied to their files, so on a later run the kept users and rooms take the place of these.
void Populate(const Seed& seed, DevDirectory& users, DevOrg& org, DevRooms& rooms)
{
    for (const SeedPerson& p : seed.people) {
        DevUser user;
        user.uid = p.uid;
        user.mobile = p.mobile;
        user.name = p.name;
        user.sex = p.sex;
        user.email = std::string(p.handle) + "@xinghe.example";
        user.signature = p.signature;
        // Without a password the digest keeps its default, and the person is in the directory
        // without being able to sign in.
        if (p.password)
            user.passwordDigest = DevDirectory::PasswordDigest(p.password);
        users.addUser(user);
    }
    org.load(seed);
    for (const auto& pair : seed.friends)
        users.befriend(pair.first, pair.second);
    for (const SeedRoom& r : seed.rooms) {
        DevRoom room;
        room.node = r.node;
        room.name = r.name;
        room.creator = r.creator;
        room.members = r.members;
        room.createTime = std::to_string(NowMs());
        rooms.create(room);
    }
}

// The ports of an earlier run in this state folder, so that its clients find the
// servers again; 0 for those not known.
struct Ports {
    int cms = 0;
    int im = 0;
    int files = 0;
    int offlineFiles = 0;
    int work = 0;
    int chat = 0;
    int web = 0;
    int stun = 0;
    int relay = 0;
};

struct PortName {
    const char* name;
    int Ports::*port;
};

// Drives both LoadPorts and SavePorts: a port without a row here would be neither written nor
// found again.
const PortName kPortNames[] = {{"cms", &Ports::cms},     {"im", &Ports::im},
                               {"files", &Ports::files}, {"offlineFiles", &Ports::offlineFiles},
                               {"work", &Ports::work},   {"chat", &Ports::chat},
                               {"web", &Ports::web},     {"stun", &Ports::stun},
                               {"relay", &Ports::relay}};

Ports LoadPorts(const std::string& stateDir)
{
    Ports ports;
    const Json::Value kept = ovtest::StateFile(stateDir + "/ports.json").load();
    // Json::Value::get may be called on an object or null but not on other types, so a file
    // holding something else is caught first. The port then stays 0, which OnPort takes as not
    // known.
    for (const PortName& entry : kPortNames)
        ports.*entry.port = kept.isObject() ? kept.get(entry.name, 0).asInt() : 0;
    return ports;
}

void SavePorts(const std::string& stateDir, const Ports& ports)
{
    Json::Value value(Json::objectValue);
    for (const PortName& entry : kPortNames)
        value[entry.name] = ports.*entry.port;
    // A failed write stops the start, since the next run could not return to these ports and its
    // clients would lose the servers.
    if (!ovtest::StateFile(stateDir + "/ports.json").save(value))
        throw std::runtime_error("cannot write " + stateDir + "/ports.json");
}

// A server on a port of its own, below the system's range of ephemeral ports:
// outgoing connections and servers on port 0 draw from that range, and on a
// busy machine one of them would take a crashed server's port before it is
// back. The system's choice when no such port is free.
template <class Make> auto OnNewPort(Make make) -> decltype(make(0))
{
    // The file holds the lowest and the highest ephemeral port, and the first number is read. If
    // it cannot be opened, the value stays 32768, the usual Linux default.
    int ephemeral = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeral;
    const int lowest = 10000;
    // Random picks need a range worth drawing from. With 32768 they lie between 10000 and 32760;
    // with a lower end of 10500 only 500 ports would be left, and the system chooses instead.
    if (ephemeral - lowest >= 1000) {
        std::mt19937 pick{std::random_device{}()};
        // Room below the range for the work server's six ports in a row.
        std::uniform_int_distribution<int> port(lowest, ephemeral - 8);
        // Each attempt constructs a complete server, so make must be callable repeatedly. A
        // std::runtime_error counts as a taken port; other exceptions leave the function.
        for (int attempt = 0; attempt < 32; ++attempt) {
            try {
                return make(port(pick));
            } catch (const std::runtime_error&) {
                // taken: another one
            }
        }
    }
    return make(0);
}

// A server on the port of the earlier run; on another one, said so, when that is taken.
template <class Make> auto OnPort(int port, const char* what, Make make) -> decltype(make(0))
{
    if (port != 0) {
        try {
            // The result is returned straight from the call, so the server is built in place in
            // the member it initialises and its type need not be movable.
            return make(port);
        } catch (const std::runtime_error&) {
            Log(std::string(what) + ": port " + std::to_string(port) + " is taken, listening on another");
        }
    }
    // Reached with port 0, when no earlier port is known, or after the old port failed.
    return OnNewPort(make);
}

// Makes the folder and returns its full path, which stays right if the working directory changes
// later.
std::string Absolute(const std::string& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // Success here clears an error left by create_directories, so the directory check below is
    // what notices a folder that could not be made or a plain file in its place.
    const fs::path absolute = fs::weakly_canonical(fs::absolute(path), ec);
    if (ec || !fs::is_directory(absolute))
        throw std::runtime_error("cannot make the state folder " + path);
    return absolute.string();
}

} // namespace

struct DevServer::Impl {
    // Brings up the servers without any service behind them. If one cannot start even on a port of
    // the system's choice, the exception ends the construction.
    Impl(const std::string& folder, bool recordIm)
        : stateDir(Absolute(folder)), saved(LoadPorts(stateDir)), ca(stateDir),
          imCert(std::make_shared<ovtest::TestCa::ServerCert>(ca.issueNaming({kDomain}))),
          files(OnPort(saved.files, "file server",
                       [this](int port) { return ovtest::FakeHttpServer(tls(), port, &whole); })),
          im(OnPort(saved.im, "IM server",
                    [&](int port) { return ovtest::FakeImServer(imOptions(imCert, recordIm, port)); })),
          cms(OnPort(saved.cms, "management server",
                     [this](int port) { return ovtest::FakeCmsServer(tls(), port, &whole); })),
          work(OnPort(saved.work, "work server",
                      [this](int port) { return ovtest::FakeWorkServer(ca.server(), port, &whole); })),
          chat(OnPort(saved.chat, "work chat server",
                      [this](int port) { return ovtest::FakeChatServer(chatTls(), port, &whole); })),
          offlineFiles(OnPort(saved.offlineFiles, "offline file server",
                              [this](int port) { return ovtest::FakeFileServer(port, &whole); })),
          web(OnPort(saved.web, "organisation web server",
                     [this](int port) { return ovtest::FakeHttpServer(port, &whole); })),
          relay(OnPort(saved.relay, "direct-transfer relay server",
                       [this](int port) { return ovtest::FakeRelayServer(std::string(), port, &whole); })),
          stun(OnPort(saved.stun, "direct-transfer address server",
                      [this](int port) { return ovtest::FakeStunServer(std::string(), port, &whole); }))
    {
        // The relay's real port is known only once it listens, so the address server learns it
        // here and not in its constructor.
        stun.setTurn("127.0.0.1", relay.port());
        // The values are matched to the fields of Ports by position, so their order must follow
        // the declaration there. They are read from the servers, as a port may differ from the
        // saved one.
        SavePorts(stateDir, Ports{cms.port(), im.port(), files.port(), offlineFiles.port(), work.port(),
                                  chat.port(), web.port(), stun.port(), relay.port()});
    }
    // Stops the servers while the services still exist; the members are destroyed only after this
    // body, and the request handlers point into those services.
    ~Impl() { stop(); }

    ovtest::FakeHttpServer::Tls tls() const { return {ca.server().certPath, ca.server().keyPath}; }
    ovtest::FakeChatServer::Tls chatTls() const { return {ca.server().certPath, ca.server().keyPath}; }
    // The IM server gets a certificate of its own, issued for the service domain, while the other
    // TLS servers share the one from ca.server().
    ovtest::FakeImServer::Options imOptions(std::shared_ptr<ovtest::TestCa::ServerCert> cert, bool record,
                                            int port) const
    {
        ovtest::FakeImServer::Options options;
        options.domain = kDomain;
        options.cert = std::move(cert);
        options.route = true;
        options.record = record;
        options.port = port;
        options.stateDir = stateDir + "/im";
        options.gate = &whole;
        return options;
    }
    // Called by DevServer::stop and again by the destructor, so each server here may be stopped
    // twice. Nothing is destroyed, and the ports and URLs can still be asked for.
    void stop()
    {
        // Going down as a server does: each signed-in client is told its stream ends.
        im.xmpp().endStreams();
        im.xmpp().stop();
        cms.stop();
        web.stop();
        work.stop();
        chat.stop();
        files.stop();
        offlineFiles.http().stop();
        stun.stop();
        relay.stop();
    }

    // Clients of an earlier run reconnect as soon as a port listens: every
    // server waits at this gate until every service and its state is in place.
    ovtest::ConnectionGate whole;
    // Members are built in the order declared here, whatever the order of the initialiser list:
    // the folder before the saved ports and the CA that are read from it or made in it, and those
    // before the servers. Destruction runs backwards, so the gate goes last.
    std::string stateDir;
    Ports saved;
    ovtest::TestCa ca;
    std::shared_ptr<ovtest::TestCa::ServerCert> imCert;
    // The three stores are declared before the servers and services that refer to them, and so
    // outlive them.
    DevDirectory users;
    DevOrgs orgs;
    DevRooms rooms;
    ovtest::FakeHttpServer files;
    ovtest::FakeImServer im;
    ovtest::FakeCmsServer cms;
    ovtest::FakeWorkServer work;
    ovtest::FakeChatServer chat;
    // Offline files travel over plain HTTP, apart from the pictures' HTTPS server.
    ovtest::FakeFileServer offlineFiles;
    // The organisation web pages, over plain HTTP: the embedded browser does
    // not know the stack's CA.
    ovtest::FakeHttpServer web;
    // Direct transfers' address and relay servers; clients learn them at sign-in.
    ovtest::FakeRelayServer relay;
    ovtest::FakeStunServer stun;
    // Outlives the services that serve and offer it.
    std::unique_ptr<DevUpdate> update;
    std::unique_ptr<DevFiles> fileService;
    // Stands before the management and work services, whose notice callbacks hold a plain pointer
    // to it. The web service likewise refers to the management service and is declared after it.
    std::unique_ptr<DevIm> imService;
    std::unique_ptr<DevCms> cmsService;
    std::unique_ptr<DevWork> workService;
    std::unique_ptr<DevWeb> webService;
    std::string caFile;
};

// The servers already listen when this body starts, but the gate is shut, so the steps can rely on
// their ports without a client getting in between. If a step throws, m_impl is destroyed and its
// destructor stops the servers.
DevServer::DevServer(const Options& options)
    : m_impl(std::make_unique<Impl>(options.stateDir, options.recordIm))
{
    Impl& d = *m_impl;
    d.relay.setReadTimeoutMs(options.relayReadMs);
    d.relay.setIdleHook([](const std::string& transid, int side, int waitedMs) {
        Log("direct-transfer relay: " + transid + "/" + std::to_string(side) + " has waited " +
            std::to_string(waitedMs) + " ms for its next packet");
    });
    d.caFile = d.stateDir + "/ca.pem";
    // Puts the CA certificate at a fixed place in the state folder, the path given to the client
    // configuration and returned by caFile().
    ovtest::writeFile(d.caFile, ovtest::readFile(d.ca.caCertPath()));
    // Reading the copy back finds a write that left nothing behind.
    if (ovtest::readFile(d.caFile).empty())
        throw std::runtime_error("cannot write " + d.caFile);
    const std::string uploads = d.stateDir + "/files";
    std::error_code ec;
    fs::create_directories(uploads, ec);
    const Seed& seed = options.hostile ? HostileSeed() : DevSeed();
    Populate(seed, d.users, d.orgs.seeded(), d.rooms);
    // What an earlier run in this folder left replaces the seeded state.
    d.users.keepIn(d.stateDir + "/directory.json");
    d.rooms.keepIn(d.stateDir + "/rooms.json");
    d.offlineFiles.keepIn(d.stateDir + "/offline-files");
    const LargeSeed large{options.largeMembers, options.largeMessages};
    ovtest::FakeHttpServer* files = &d.files;
    // Comes after keepIn: added earlier, these users would be replaced by the kept directory.
    AddLargeCompany(
        large, uploads, [files](const std::string& name) { return files->url("/files/" + name); }, d.users,
        d.orgs.seeded());
    d.fileService = std::make_unique<DevFiles>(d.files, uploads);
    DevDirectory* users = &d.users;
    d.offlineFiles.http().setRecording(false);
    // The offline file server has no accounts of its own; it asks the directory whether the token
    // belongs to that uid.
    d.offlineFiles.setPassportCheck(
        [users](uint32_t uid, const std::string& token) { return users->tokenValid(uid, token); });
    d.imService = std::make_unique<DevIm>(d.im, d.users, d.orgs.seeded(), d.rooms);
    // The history goes into the users' stores once; later runs only learn its times.
    const ovtest::StateFile seeded(d.stateDir + "/seed.json");
    // A missing entry or one of another type counts as a first run.
    const Json::Value seededAt = seeded.load().get("seededAt", Json::Value());
    if (seededAt.isUInt64()) {
        d.imService->seedHistory(seed, seededAt.asUInt64(), false);
    } else {
        // One reading of the clock serves both the history and the file, so later runs count back
        // from the same moment. The file is written after the history: a run that ends between the
        // two seeds again next time.
        const uint64_t now = NowMs();
        d.imService->seedHistory(seed, now, true);
        Json::Value state(Json::objectValue);
        state["seededAt"] = static_cast<Json::UInt64>(now);
        seeded.save(state);
    }
    AddLargeHistory(large, d.rooms, *d.imService);
    // Captured by the callbacks below; imService is not replaced afterwards, so the pointer holds
    // as long as the services do.
    DevIm* im = d.imService.get();
    d.workService =
        std::make_unique<DevWork>(d.work, d.chat, d.users, seed, options.seedWorks,
                                  [im](uint32_t uid, const std::string& body) { im->workNotice(uid, body); });
    // Gets the ports the servers really have in this run. The web server is not among them: its
    // address reaches the client through the configuration file.
    d.cmsService = std::make_unique<DevCms>(
        d.cms, d.users, d.orgs,
        DevCms::Servers{d.im.port(), d.files.port(), d.offlineFiles.port(), d.work.port(), d.stun.port()},
        [im](uint32_t uid, const std::string& body) { im->notice(uid, body); },
        d.stateDir + "/sms-codes.txt");
    d.webService = std::make_unique<DevWeb>(d.users, d.orgs, *d.cmsService);
    DevWeb* web = d.webService.get();
    d.web.setRecording(false);
    d.web.setHandler([web](const ovtest::RecordedRequest& request) { return web->answer(request); });
    // Without an update file there is no DevUpdate and no offer is set. Otherwise the file service
    // serves the file, and the offer hands out the URL under which it does so.
    if (!options.offerUpdate.empty()) {
        d.update = std::make_unique<DevUpdate>(options.offerUpdate, options.offerVersion, d.stateDir);
        d.fileService->serveUpdate(d.update->name(), d.update->path());
        const DevUpdate* update = d.update.get();
        const std::string url = d.fileService->url("/update/" + update->name());
        d.cmsService->setUpdateOffer(
            [update, url](int major, int minor, int patch) { return update->offer(major, minor, patch, url); });
    }
    // A large company's structure takes seconds to write: not while a client waits.
    if (large.members > 0)
        d.cmsService->prepareStructure();
    // Written when the servers already listen but before the gate opens; a client that starts on
    // it at once connects and waits.
    if (!options.configPath.empty())
        WriteClientConfig(options.configPath, cmsUrl(), d.caFile, webUrl());
    d.whole.open();
}

// Defaulted here, where Impl is a complete type, because the unique_ptr must be able to destroy
// it.
DevServer::~DevServer() = default;

std::string DevServer::cmsUrl() const
{
    return m_impl->cms.url();
}

std::string DevServer::webUrl() const
{
    return m_impl->web.url("");
}

int DevServer::imPort() const
{
    return m_impl->im.port();
}

int DevServer::filePort() const
{
    return m_impl->files.port();
}

int DevServer::stunPort() const
{
    return m_impl->stun.port();
}

int DevServer::workPort() const
{
    return m_impl->work.port();
}

std::string DevServer::caFile() const
{
    return m_impl->caFile;
}

void DevServer::stop()
{
    m_impl->stop();
}

// Updates a client's configuration in place: the addresses and the CA file are set anew, and keys
// not mentioned here survive from the existing file.
void WriteClientConfig(const std::string& path, const std::string& cmsUrl, const std::string& caFile,
                       const std::string& webUrl)
{
    Json::Value config(Json::objectValue);
    // A file that does not parse, or holds something other than an object, is given up and started
    // afresh; setting a key on an array or a number would fail.
    if (ovtest::fileExists(path) && (!ParseJson(ovtest::readFile(path), config) || !config.isObject()))
        config = Json::Value(Json::objectValue);
    config["cms_url"] = cmsUrl;
    config["tls_ca_file"] = caFile;
    // A setting left from earlier is dropped, so the CA file is the one TLS choice this function
    // leaves behind.
    config.removeMember("tls_verify");
    config["web_url"] = webUrl;
    // Filled in only when missing, so a folder name chosen by hand is kept.
    if (!config.isMember("data_folder_name"))
        config["data_folder_name"] = "Orvan";
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent, and there is no folder to make. An error here is not
    // checked, as the rename below then fails and reports it.
    if (!parent.empty())
        fs::create_directories(parent, ec);
    // Written beside the target and then renamed over it, so a client reading at that moment finds
    // the old or the new configuration, not half of one. Being in the same folder keeps both on
    // one file system, which the rename needs.
    const std::string temporary = path + ".tmp";
    ovtest::writeFile(temporary, config.toStyledString());
    fs::rename(temporary, path, ec);
    if (ec)
        throw std::runtime_error("cannot write " + path);
}

void DevServer::requestFriend(uint32_t from, uint32_t to, const std::string& reason)
{
    m_impl->users.addRequest(from, to, reason);
}

int DevServer::inviteToGroup(uint32_t from, uint32_t to, uint32_t grpid)
{
    return m_impl->cmsService->inviteMember(from, to, grpid, Json::Value(Json::objectValue));
}

void DevServer::withdrawInvites(uint32_t grpid)
{
    // A group that belongs to no organisation gives null, and the call does nothing.
    if (DevOrg* org = m_impl->orgs.byGroup(grpid))
        org->withdrawInvites(grpid);
}

void DevServer::failNextCms(int type, int subtype)
{
    m_impl->cmsService->failNext(type, subtype);
}

void DevServer::failNextUpload()
{
    m_impl->fileService->failNextUpload();
}

// The reference is to a member of Impl and ends with this DevServer.
ovtest::FakeImServer& DevServer::im()
{
    return m_impl->im;
}

ovtest::FakeCmsServer& DevServer::cms()
{
    return m_impl->cms;
}

} // namespace devserver
