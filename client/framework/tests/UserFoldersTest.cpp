// The per-user folders under a temporary HOME, with the account set on the
// GUI's core client as the login does.
#include "client/framework/UserFolders.h"

#include "client/app/QtOrvanClient.h"
#include "core/client/ProgramDir.h"
#include "testing/FreshProcess.h"
#include "testing/TempDir.h"
#include "testing/TestSelection.h"
#include "testing/cms/FakeCmsServer.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace user_folders_test {

namespace {

// Turns the path into a QString so that results compare directly with the expected strings.
QString text(const OHelper::fs::path& path)
{
    return QString::fromStdString(path.string());
}

// A temporary HOME and the GUI's core client for the whole program; the
// account is set once, as the login does.
class FoldersEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        home = std::make_unique<ovtest::TempDir>();
        program = std::make_unique<ovtest::TempDir>();
        cms = std::make_unique<ovtest::FakeCmsServer>();
        ::setenv("HOME", home->path().c_str(), 1);
        ::unsetenv("XDG_DOCUMENTS_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        // First use of the client, placed after the environment is set. With the XDG variables
        // gone, the documents folder comes out as Documents below the temporary HOME.
        QtOrvanClient::instance();
    }
    void TearDown() override
    {
        // The client is stopped and waited for only if Init succeeded, and before the server and
        // folders it was given are taken away.
        if (signedIn) {
            QtOrvanClient::instance()->Stop();
            QtOrvanClient::instance()->Wait();
        }
        // Cleared while the folder still exists, so the setting does not outlive the directory it
        // names.
        SetProgramDir("");
        cms.reset();
        program.reset();
        home.reset();
    }
    // Called from the SetUp of each signed-in case, but only the first successful call does
    // anything. There is no way back within the process, so a case that needs the state before
    // sign-in has to run elsewhere.
    void signIn()
    {
        if (signedIn)
            return;
        ::mkdir(program->file("config").c_str(), 0755);
        // The configuration, with the fake server's address, has to be in place and the program
        // folder set before Init is called.
        ovtest::writeFile(program->file("config/app.cfg"),
                          R"({"cms_url":")" + cms->url() + R"(","data_folder_name":"Orvan"})");
        SetProgramDir(program->path());
        QtOrvanClient* client = QtOrvanClient::instance();
        signedIn = client->Init(2, 7, 2);
        // On failure this leaves signIn before the account is set. signedIn stays false, so the
        // next case tries again.
        ASSERT_TRUE(signedIn);
        client->setAccount("13800000000");
    }
    QString documents() const { return QString::fromStdString(home->path()) + "/Documents"; }

    std::unique_ptr<ovtest::TempDir> home;
    std::unique_ptr<ovtest::TempDir> program;
    std::unique_ptr<ovtest::FakeCmsServer> cms;
    bool signedIn = false;
};

// Initialised before main runs, so the environment is registered before the tests start. The
// pointer is kept for the cases to reach the shared folders.
FoldersEnvironment* const environment = ovtest::addEnvironment(new FoldersEnvironment);

// Where inFreshProcess returns false the body is skipped and the case passes without checking
// anything. The checks need a process in which no other case has signed in.
TEST(UserFoldersTest, beforeSignInTheAccountFolderIsTheProductFolder)
{
    // Before the cases below sign in.
    if (!ovtest::inFreshProcess())
        return;
    ASSERT_FALSE(environment->signedIn);
    const QString documents = environment->documents();
    ASSERT_FALSE(QDir(documents + "/Orvan").exists());
    EXPECT_EQ(documents + "/Orvan", text(accountDir()));
    EXPECT_TRUE(QDir(documents + "/Orvan").exists());
    EXPECT_EQ(documents + "/Orvan/File", text(fileDir()));
    // With false as the second argument the path is worked out but no folder is made. accountDir()
    // above creates its folder by default.
    EXPECT_EQ(documents + "/Orvan/Audio", text(accountDir("Audio", false)));
    EXPECT_FALSE(QDir(documents + "/Orvan/Audio").exists());
}

TEST(UserFoldersTest, pathExistsOnlyForWhatIsThere)
{
    const QString home = QString::fromStdString(environment->home->path());
    EXPECT_TRUE(pathExists(home));
    EXPECT_FALSE(pathExists(home + "/missing"));
}

struct FolderCase {
    const char* name;
    // Holds plain functions by address as well as lambdas, which supply the arguments for the
    // folder functions that take some.
    std::function<OHelper::fs::path()> folder;
    const char* under; // below the documents folder
};

class UserFoldersSignedInTest : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override { environment->signIn(); }
};

TEST_P(UserFoldersSignedInTest, createsItsFolderOnEveryCall)
{
    const QString expected = environment->documents() + "/" + GetParam().under;
    // Made by an earlier round of this process (--gtest_repeat).
    QDir(expected).removeRecursively();
    ASSERT_FALSE(QDir(expected).exists());
    EXPECT_EQ(expected, text(GetParam().folder()));
    EXPECT_TRUE(QDir(expected).exists());
    EXPECT_TRUE(pathExists(expected));
    // Again: found, nothing new made inside.
    EXPECT_EQ(expected, text(GetParam().folder()));
    // An empty folder shows that the second call did not nest another copy of the path inside the
    // first.
    EXPECT_TRUE(QDir(expected).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// The first three lie directly under the product folder and the rest under the account's number.
// Image exists at both levels: sharedImageDir gives Orvan/Image, imageDir gives
// Orvan/13800000000/Image.
INSTANTIATE_TEST_SUITE_P(
    UserFoldersTest, UserFoldersSignedInTest,
    ::testing::Values(
        FolderCase{"common", &commonDir, "Orvan/Common"},
        FolderCase{"sharedImage", &sharedImageDir, "Orvan/Image"},
        FolderCase{"shortcut", [] { return productSubDir("Shortcut", true); }, "Orvan/Shortcut"},
        FolderCase{"image", &imageDir, "Orvan/13800000000/Image"},
        FolderCase{"audio", &audioDir, "Orvan/13800000000/Audio"},
        FolderCase{"cutPict", &cutPictDir, "Orvan/13800000000/blob/Cut/Pict"},
        FolderCase{"liteworkFileCache", &liteworkFileCacheDir, "Orvan/13800000000/cache/liteworkfile"},
        FolderCase{"accountSub", [] { return accountDir("Notes"); }, "Orvan/13800000000/Notes"},
        FolderCase{"wideSub", [] { return accountSubDir(true, QStringLiteral("接收/文件"), true); },
                   "Orvan/13800000000/接收/文件"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same sign-in for cases without a table row.
class UserFoldersSignedIn : public ::testing::Test {
protected:
    void SetUp() override { environment->signIn(); }
};

TEST_F(UserFoldersSignedIn, accountFolderWithoutCreationIsOnlyAPath)
{
    // The first argument chooses between the account's folder and the product folder. A null name
    // adds nothing, so the result is the folder itself.
    EXPECT_EQ(environment->documents() + "/Orvan/13800000000/File", text(dataPath(true, "File", false)));
    EXPECT_EQ(environment->documents() + "/Orvan", text(dataPath(false, nullptr, false)));
}

} // namespace

} // namespace user_folders_test
