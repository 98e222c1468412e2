/*
 * Runs the client in the test process against fake servers on local ports. SetUp starts the
 * servers, writes a configuration naming the management server and initialises the client; signIn
 * then scripts a login reply that leads the client to the message, file and work servers. Those
 * three are replaced for each later round, while the management server and the folders stay. The
 * server accessors may be used only between SetUp and TearDown, as the pointers behind them are
 * null otherwise.
 */
#include "testing/gui/SignedInClient.h"

#include "client/app/QtOrvanClient.h"
#include "core/client/ProgramDir.h"
#include "core/im/IMClient.h"
#include "core/im/IMDomain.h"
#include "sdk/litework/ilite_work_module.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/TestTime.h"
#include "testing/cms/FakeCmsServer.h"
#include "testing/gui/CoreSignalSpy.h"
#include "testing/gui/ProgramFolder.h"
#include "testing/im/FakeImServer.h"
#include "testing/im/FastImSettings.h"
#include "testing/net/FakeHttpServer.h"
#include "testing/net/FakeWorkServer.h"
#include "testing/net/TestCa.h"

#include <json/json.h>

#include <cstdlib>
#include <sys/stat.h>
#include <utility>

namespace ovtest {

namespace {

// The ports in the allocations are how the client learns of the session's servers, so the reply
// must be built after they have started.
HttpReply loginReply(uint32_t uid, const std::string& name, int imPort, int filePort, int workPort,
                     const std::string& token)
{
    Json::Value reply(Json::objectValue);
    reply["passport"]["uid"] = uid;
    reply["passport"]["token"] = token;
    // The value does not fit in 32 bits, hence the explicit Int64.
    reply["passport"]["expires"] = Json::Int64(1800000000000LL);
    reply["userinfo"]["uid"] = uid;
    reply["userinfo"]["realname"] = name;
    reply["provisioninfo"]["allocations"].append(FakeCmsServer::Allocation("im", imPort, "xmpp"));
    reply["provisioninfo"]["allocations"].append(FakeCmsServer::Allocation("file.https", filePort, "https"));
    reply["provisioninfo"]["allocations"].append(FakeCmsServer::Allocation("litework", workPort, "https"));
    return FakeCmsServer::Json(Json::FastWriter().write(reply));
}

} // namespace

// The servers are held by pointer so that a round can replace them. Members are destroyed in
// reverse order, so servers still there go before the certificates and folders.
struct SignedInClient::Impl {
    TempDir home;
    TempDir program;
    TestCa ca;
    Options options;
    std::string token = "TOKEN";
    std::unique_ptr<FakeCmsServer> cms;
    std::unique_ptr<FakeImServer> im;
    std::unique_ptr<FakeHttpServer> files;
    std::unique_ptr<FakeWorkServer> work;
};

SignedInClient* SignedInClient::install(const std::string& webUrl, const char* file)
{
    return install([webUrl] { return webUrl; }, file);
}

// The function is called in SetUp, not here, so it can name an address that is known only by then.
SignedInClient* SignedInClient::install(std::function<std::string()> webUrl, const char* file)
{
    Options options;
    options.webUrl = std::move(webUrl);
    return install(options, file);
}

SignedInClient* SignedInClient::install(const Options& options, const char* file)
{
    return addEnvironment(new SignedInClient(options), file);
}

SignedInClient::SignedInClient(const Options& options) : m_impl(std::make_unique<Impl>())
{
    m_impl->options = options;
}

SignedInClient::~SignedInClient() = default;

void SignedInClient::SetUp()
{
    // HOME points to the temporary folder before the client starts, and XDG_CONFIG_HOME is unset
    // because it would take precedence over the configuration folder below HOME.
    Impl& d = *m_impl;
    ::setenv("HOME", d.home.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    d.cms = std::make_unique<FakeCmsServer>();
    startSessionServers();

    ::mkdir(d.program.file("config").c_str(), 0755);
    Json::Value config(Json::objectValue);
    config["cms_url"] = d.cms->url();
    config["data_folder_name"] = "Orvan";
    config["tls_ca_file"] = d.ca.caCertPath();
    // An unset function must not be called, as std::function would throw. Unset or returning an
    // empty text, it leaves web_url out of the configuration.
    const std::string webUrl = d.options.webUrl ? d.options.webUrl() : std::string();
    if (!webUrl.empty())
        config["web_url"] = webUrl;
    if (d.options.sdkLogLevel != 0)
        config["sdk_loglevel"] = d.options.sdkLogLevel;
    writeFile(d.program.file("config/app.cfg"), config.toStyledString());
    copyTemplateDatabases(QString::fromStdString(d.program.path()));
    copyPageTemplates(QString::fromStdString(d.program.path()));
    // The configuration file is complete and the program folder set before Init below.
    SetProgramDir(d.program.path());

    IMClientSettings settings = FastImSettings();
    settings.tlsServerName.clear();
    IMClient::Instance()->SetSettings(settings);
    // A failed Init leaves SetUp here, so no restart is registered for later rounds.
    ASSERT_TRUE(QtOrvanClient::instance()->Init(2, 7, 2));
    onEachLaterRound([this] { startAgain(); });
}

// The servers a login's reply sends the client to: new ones have no records.
void SignedInClient::startSessionServers()
{
    Impl& d = *m_impl;
    FakeImServer::Options options;
    options.domain = IMDomain::Service();
    // The certificate names the same domain that the server is told to serve.
    options.cert = std::make_shared<TestCa::ServerCert>(d.ca.issueNaming({IMDomain::Service()}));
    options.route = d.options.route;
    d.im = std::make_unique<FakeImServer>(options);
    d.files =
        std::make_unique<FakeHttpServer>(FakeHttpServer::Tls{d.ca.server().certPath, d.ca.server().keyPath});
    d.work = std::make_unique<FakeWorkServer>(d.ca.server());
}

// A later round of --gtest_repeat starts where the first did: signed out, and
// the session's servers new, without what the last round sent them. The
// management server stays: the client's configuration names its port.
void SignedInClient::startAgain()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    if (ov::litework::ILiteWorkModule* module = client->GetLiteWorkMdl())
        module->wait_idle();
    // Work requests finish and the client signs out while the old servers still exist; only then
    // are they taken away.
    client->logout();
    m_impl->im.reset();
    m_impl->files.reset();
    m_impl->work.reset();
    // The new servers may have other ports, so a login reply scripted in an earlier round does not
    // fit them; references from im(), files() and work() are stale too.
    startSessionServers();
}

void SignedInClient::TearDown()
{
    QtOrvanClient* client = QtOrvanClient::instance();
    // Work requests still under way end before the program does.
    if (ov::litework::ILiteWorkModule* module = client->GetLiteWorkMdl())
        module->wait_idle();
    // The client is stopped and waited for before the servers it talks to are destroyed.
    client->Stop();
    client->Wait();
    SetProgramDir("");
    m_impl->im.reset();
    m_impl->cms.reset();
    m_impl->files.reset();
    m_impl->work.reset();
}

void SignedInClient::scriptLogin(uint32_t uid, const std::string& name)
{
    // Ports and token are read now: a later setLoginToken does not change a reply already
    // scripted.
    m_impl->cms->script(11000, 201,
                        loginReply(uid, name, m_impl->im->port(), m_impl->files->port(), m_impl->work->port(),
                                   m_impl->token));
}

bool SignedInClient::signIn(const std::string& account, uint32_t uid, const std::string& name)
{
    scriptLogin(uid, name);
    QtOrvanClient* client = QtOrvanClient::instance();
    client->setAccount(QString::fromStdString(account));
    // The spy is in place before the login starts, so a signal sent during the call is counted.
    ovtest::CoreSignalSpy login(client, &QtOrvanClient::login);
    client->loginByPassword("orvan123");
    // wait() looks for a further signal, so it is skipped when one has already come.
    if (login.isEmpty() && !login.wait(ovtest::scaled(15000)))
        return false;
    // The first signal decides: a first argument of 0 means signed in, and another value gives
    // false just as a timeout does.
    return login.at(0).at(0).toInt() == 0;
}

void SignedInClient::signOut()
{
    QtOrvanClient::instance()->logout();
}

// Takes effect with the next scriptLogin or signIn and holds for later rounds until set again.
void SignedInClient::setLoginToken(const std::string& token)
{
    m_impl->token = token;
}

FakeCmsServer& SignedInClient::cms()
{
    return *m_impl->cms;
}

// Fetch it anew in each round, since startAgain destroys the server behind the reference.
FakeImServer& SignedInClient::im()
{
    return *m_impl->im;
}

FakeHttpServer& SignedInClient::files()
{
    return *m_impl->files;
}

// Lives as long as this object, so it can be used before SetUp.
TestCa& SignedInClient::ca()
{
    return m_impl->ca;
}

std::string SignedInClient::home() const
{
    return m_impl->home.path();
}

FakeWorkServer& SignedInClient::work()
{
    return *m_impl->work;
}

} // namespace ovtest
