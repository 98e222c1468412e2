// The updater against the development stack, as a newcomer tries it under
// `make run`: orvan-devserver offers a patch archive, and the real ovupd
// checks, downloads it over the stack's TLS, installs it and restarts the
// client.
#include "setup/ovupd/tests/UpdaterProgramFixture.h"

#include "testing/devserver/DevServerProcess.h"

#include <memory>
#include <vector>

namespace updater_dev_server_test {

namespace {

class UpdaterDevServerTest : public UpdaterProgramFixture {
protected:
    UpdaterDevServerTest() { env.set("QT_QPA_PLATFORM", "offscreen"); }
    // The server offering a patch archive of 3.0.10; it writes the program
    // folder's app.cfg (its URL and CA).
    bool StartServer()
    {
        const std::string patch = home.file("offer.zip");
        ovtest::writeFile(patch, PatchArchive());
        server = std::make_unique<ovtest::DevServerProcess>(
            state.path(), ProgramFile("config/app.cfg"),
            std::vector<std::string>{"--offer-update", patch, "--offer-version", "3.0.10"});
        return server->waitReady();
    }

    ovtest::TempDir state;
    std::unique_ptr<ovtest::DevServerProcess> server;
};

TEST_F(UpdaterDevServerTest, theDevelopmentServersOfferIsInstalledAndTheClientStartedAgain)
{
    ASSERT_TRUE(StartServer());

    EXPECT_EQ(Wait(Start({"-v", "3.0.9", "-d", "3.0.10"})), 0);
    std::string log;
    for (const std::string& line : RunLogLines())
        log += line + "\n";
    EXPECT_EQ(ovtest::readFile(ProgramFile("readme.txt")), "patched") << log;
    EXPECT_EQ(ClientArguments(60000), "/noupd\n");
}

TEST_F(UpdaterDevServerTest, aClientAtTheOfferedVersionIsOfferedNothing)
{
    ASSERT_TRUE(StartServer());

    EXPECT_EQ(Wait(Start({"-v", "3.0.10", "-d", "3.0.10"})), 0);
    EXPECT_EQ(ClientArguments(60000), "/noupd\n");
    EXPECT_FALSE(ovtest::fileExists(ProgramFile("readme.txt")));
}

} // namespace

} // namespace updater_dev_server_test
