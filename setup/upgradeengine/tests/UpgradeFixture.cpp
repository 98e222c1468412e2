/*
 * Sets up the surroundings of an engine: environment variables, a config file and a fake server,
 * all in place before the engine exists. Engine creates it on first use and routes its callback
 * into events, which the tests then wait on and read.
 */
#include "UpgradeFixture.h"

#include "common/util/CSMd5.h"
#include "testing/LogReader.h"

#include <sys/stat.h>

UpgradeFixture::UpgradeFixture() : server({Ca().server().certPath, Ca().server().keyPath})
{
    env.set("HOME", home.path());
    env.unset("XDG_CONFIG_HOME");
    env.unset("XDG_DATA_HOME");
    env.unset("SUDO_UID");
    env.unset("PKEXEC_UID");
    ::mkdir(program.file("config").c_str(), 0755);
    WriteAppCfg();
}

UpgradeFixture::~UpgradeFixture()
{
    // Ends the engine while the events its callback writes to, and the server, still exist.
    if (engine)
        engine.reset();
}

ovtest::TestCa& UpgradeFixture::Ca()
{
    static ovtest::TestCa ca;
    return ca;
}

void UpgradeFixture::WriteAppCfg(const std::string& extraMembers)
{
    // The extra text goes right behind the last member, so it has to bring its own leading comma,
    // as in ", \"update_start_packages\": false".
    ovtest::writeFile(program.file("config/app.cfg"), "{\"cms_url\": \"" + server.url("/cms") +
                                                          "\", \"tls_ca_file\": \"" + Ca().caCertPath() +
                                                          "\"" + extraMembers + "}\n");
}

void UpgradeFixture::OfferFile(const std::string& name, const std::string& content, bool package)
{
    server.serveFile("/p/" + name, content);
    const std::string url = server.url("/p/" + name);
    const std::string md5 = OHelper::Md5Upper(content);
    // Both URLs, joined by "$$", name the same file, so one digest fits either choice.
    server.setOffer(ovtest::FakeUpgradeServer::Offer(3, 0, 10, package ? 1 : 0, url + "$$" + url, md5, md5));
}

COVUpgrade& UpgradeFixture::Engine()
{
    if (!engine) {
        UpgradeEnv upgradeEnv;
        upgradeEnv.programFolder = program.path() + "/";
        upgradeEnv.selfPath = program.file("ovupd");
        engine = std::make_unique<COVUpgrade>(upgradeEnv);
        engine->SetCallback(
            [this](int type, int value, const std::string& text) { events.Add(type, value, text); });
    }
    return *engine;
}

std::vector<std::string> UpgradeFixture::LogLines()
{
    return ovtest::readLogLines(Engine().LogPath());
}

std::string UpgradeFixture::DataFile(const std::string& relative) const
{
    return home.path() + "/.local/share/" + relative;
}
