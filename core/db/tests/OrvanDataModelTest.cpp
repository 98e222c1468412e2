/*
 * Runs an OrvanDataModel against real files in a data folder: opening its store, switching
 * accounts, moving through login states, holding the lock file and building account paths. The
 * tests work on the model the fixture provides and pick an account either with SetAccount or by
 * writing the account member directly. Results are read back through the model's getters, from the
 * files on disk, or from a forked process where a lock must be seen from outside. Login states 2
 * to 5 count as in use: they hold the lock and make SetAccount refuse another account, so tests
 * that switch afterwards first go back to 0.
 */
#include "core/db/tests/DataModelFixture.h"

#include "common/util/CSMd5.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

namespace orvan_data_model_test {

namespace {

using namespace storagetest;
using ovtest::fileExists;

class OrvanDataModelTest : public DataModelFixture {
protected:
    // Derives the path from the account's digest without asking the model, so that a test can
    // compare the model's own answer with it or look for the file directly.
    std::string lockPath(const std::string& account) const
    {
        return dataFolder() + "/orvan-" + OHelper::Md5Lower(account) + ".lock";
    }
};

TEST_F(OrvanDataModelTest, initOpensAccountDatabaseOnce)
{
    EXPECT_TRUE(fileExists(dataFolder() + "/1000.db3"));
    EXPECT_TRUE(model->GetAppDB().IsOpen());
    // Init is refused on a model that is already open, and the single version row read below shows
    // that the refused call added none.
    EXPECT_FALSE(model->Init("Orvan"));
    EXPECT_EQ(RawRows(dataFolder() + "/1000.db3", "select version from DataFormat;"),
              std::vector<std::string>{"6"});
}

TEST_F(OrvanDataModelTest, initWithoutBaseFolderFails)
{
    // The folder is emptied before the second model is built, which leaves that model nothing to
    // derive its path from.
    BaseFolder().clear();
    OrvanDataModel other(paths);
    EXPECT_FALSE(other.Init("Orvan"));
    EXPECT_EQ(other.GetOrvanPath(), "");
}

TEST_F(OrvanDataModelTest, accountWithoutRowHasNoPasswordAndOption)
{
    // A leftover password is planted first; without it the check below would pass even if
    // SetAccount left the member untouched.
    model->password = "x";
    ASSERT_TRUE(model->SetAccount("139"));
    EXPECT_EQ(model->account, "139");
    EXPECT_EQ(model->password, "");
    EXPECT_EQ(model->GetLoginOption(), 0);
}

class AccountInUseTest : public DataModelFixture, public ::testing::WithParamInterface<int> {};

TEST_P(AccountInUseTest, setAccountFollowsLoginState)
{
    ASSERT_TRUE(model->SetAccount("139"));
    model->SetLoginState(GetParam());
    // States 2 to 5 refuse the switch and keep "139"; -1, 0 and 1 let "137" replace it.
    const bool refused = GetParam() >= 2;
    EXPECT_EQ(model->SetAccount("137"), !refused);
    EXPECT_EQ(model->account, refused ? "139" : "137");
    model->SetLoginState(0);
}

INSTANTIATE_TEST_SUITE_P(OrvanDataModelTest, AccountInUseTest, ::testing::Values(-1, 0, 1, 2, 3, 4, 5));

TEST_F(OrvanDataModelTest, loginStoresPasswordOnlyWhenRemembered)
{
    ASSERT_TRUE(model->SetAccount("139"));
    CMSData::passport_t passport;
    passport.uid = 42;
    model->SetCurrentUser(passport);
    model->password = "pw";
    model->SetLoginState(3);
    // The option of an account without a row is already 0, so this call returns false; the later
    // change from 0 to 1 returns true.
    EXPECT_FALSE(model->SetLoginOption(0));
    model->SaveAccountLogin(1234);
    // Saving the login moves the state on from 3 to 4 and records the time passed in.
    EXPECT_EQ(model->GetLoginState(), 4);
    EXPECT_EQ(model->GetLoginTime(), 1234);
    Orvan::AccountInfo info;
    ASSERT_TRUE(model->GetAppDB().GetAccountByMobile("139", info));
    // With option 0 the row is still written, uid included, but its password stays empty.
    EXPECT_EQ(info.password, "");
    EXPECT_EQ(info.uid, 42u);
    EXPECT_TRUE(model->SetLoginOption(1));
    model->SaveAccountLogin(2000);
    ASSERT_TRUE(model->GetAppDB().GetAccountByMobile("139", info));
    EXPECT_EQ(info.password, "pw");
    EXPECT_EQ(info.option, 1);
    EXPECT_EQ(ovtest::readFile(dataFolder() + "/1000.db3").find("pw\x01"), std::string::npos);
    // SetAccount would refuse in state 4, so the state goes back first. The password member is
    // cleared so that the "pw" seen afterwards can only have come from the store.
    model->SetLoginState(0);
    model->password.clear();
    ASSERT_TRUE(model->SetAccount("139"));
    EXPECT_EQ(model->password, "pw");
    EXPECT_EQ(model->GetLoginOption(), 1);
    // In state 5 a save leaves the row alone: last_time remains 2000 from the save made in state 4
    // and does not become 3000.
    model->SetLoginState(5);
    model->SaveAccountLogin(3000);
    ASSERT_TRUE(model->GetAppDB().GetAccountByMobile("139", info));
    EXPECT_EQ(info.last_time, 2000);
    model->ClearAccountPassword("139");
    ASSERT_TRUE(model->GetAppDB().GetAccountByMobile("139", info));
    EXPECT_EQ(info.password, "");
}

TEST_F(OrvanDataModelTest, lockFileNameIsDigestOfAccount)
{
    const std::string path = model->GetLockFilePath("139");
    EXPECT_EQ(path, lockPath("139"));
    // Only the part after the last slash is matched; an MD5 digest is 16 bytes, hence 32
    // lower-case hex digits.
    EXPECT_TRUE(std::regex_match(path.substr(path.rfind('/') + 1), std::regex("orvan-[0-9a-f]{32}\\.lock")));
}

TEST_F(OrvanDataModelTest, lockFollowsLoginState)
{
    model->account = "139";
    model->SetLoginState(2);
    EXPECT_TRUE(fileExists(lockPath("139")));
    EXPECT_TRUE(model->IsAccountLocked("139"));
    // The lock held is that of "139", yet while the model is in use it reports "137" as locked
    // too. Once the state drops to 1, the same question gives false.
    EXPECT_TRUE(model->IsAccountLocked("137"));
    model->SetLoginState(5);
    EXPECT_TRUE(fileExists(lockPath("139")));
    model->SetLoginState(1);
    EXPECT_FALSE(fileExists(lockPath("139")));
    EXPECT_FALSE(model->IsAccountLocked("137"));
    // Checked after the query for "137", to show that asking about a free account leaves no lock
    // file behind.
    EXPECT_FALSE(fileExists(lockPath("137")));
}

TEST_F(OrvanDataModelTest, lockQueriedFromWorkerWhileLoginStateMovesEndsHeld)
{
    model->account = "139";
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!done.load())
            (void)model->IsAccountLocked("139");
    });
    // Each round takes and releases the lock while the worker keeps asking about the same account,
    // so queries can fall at any point of the change.
    for (int i = 0; i < 300; ++i) {
        model->SetLoginState(2);
        model->SetLoginState(1);
    }
    // The last state is set while the worker is still asking; the checks come after the join, when
    // no other thread can alter what they see.
    model->SetLoginState(2);
    done.store(true);
    worker.join();
    EXPECT_TRUE(fileExists(lockPath("139")));
    EXPECT_TRUE(model->IsAccountLocked("139"));
    model->SetLoginState(1);
    EXPECT_FALSE(fileExists(lockPath("139")));
    EXPECT_FALSE(model->IsAccountLocked("139"));
}

TEST_F(OrvanDataModelTest, closeAccountReleasesLockAndState)
{
    ASSERT_TRUE(model->SetAccount("139"));
    // The account is closed straight from an in-use state, so CloseAccount itself has to release
    // the lock. It closes the user and message stores but keeps the app store open.
    model->SetLoginState(4);
    model->CloseAccount();
    EXPECT_FALSE(fileExists(lockPath("139")));
    EXPECT_EQ(model->GetLoginState(), 0);
    EXPECT_EQ(model->account, "");
    EXPECT_FALSE(model->GetUserDB().IsOpen());
    EXPECT_FALSE(model->GetMsgDB().IsOpen());
    EXPECT_TRUE(model->GetAppDB().IsOpen());
    EXPECT_FALSE(model->IsAccountLocked("139"));
}

// The child reports through its exit code whether it could take the lock.
int lockInChild(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The child leaves through _exit, which skips the destructors and exit handlers it
        // inherited from the test process, so the fixture's files are left to the parent.
        FileLock lock;
        ::_exit(lock.Lock(path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Gives 0 when the child got the lock, 1 when it was refused and -1 when it did not exit
    // normally, so a crash matches neither expectation.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(OrvanDataModelTest, heldLockKeepsSecondProcessOut)
{
    model->account = "139";
    model->SetLoginState(2);
    EXPECT_EQ(lockInChild(lockPath("139")), 1);
    model->SetLoginState(0);
    EXPECT_EQ(lockInChild(lockPath("139")), 0);
}

TEST_F(OrvanDataModelTest, lockOfSecondProcessIsSeen)
{
    // Two pipes fix the order: the child takes the lock and reports one byte, then waits in its
    // read until the parent has made its query and writes back.
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        FileLock lock;
        const char held = lock.Lock(lockPath("139")) ? 'y' : 'n';
        char go = 0;
        (void)!::write(toParent[1], &held, 1);
        (void)!::read(toChild[0], &go, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(toParent[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');
    EXPECT_TRUE(model->IsAccountLocked("139"));
    (void)!::write(toChild[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // waitpid has returned, so the child is gone and its lock with it; asking earlier would race
    // with its exit.
    EXPECT_FALSE(model->IsAccountLocked("139"));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);
}

TEST_F(OrvanDataModelTest, proxyRoundTripsWithSealedPassword)
{
    Orvan::NetworkProxy proxy;
    proxy.type = 2;
    proxy.ip = "10.0.0.1";
    proxy.port = 1080;
    proxy.user = "u";
    proxy.password = "proxy-secret";
    ASSERT_TRUE(model->SetNetworkProxy(proxy));
    std::string stored;
    ASSERT_TRUE(model->GetAppDB().GetVariable("proxy", stored));
    // The stored text is read past GetNetworkProxy, which would hand back the password already
    // opened.
    EXPECT_EQ(stored.find("proxy-secret"), std::string::npos);
    const Orvan::NetworkProxy read = model->GetNetworkProxy();
    EXPECT_EQ(read.type, 2);
    EXPECT_EQ(read.ip, "10.0.0.1");
    EXPECT_EQ(read.port, 1080);
    EXPECT_EQ(read.user, "u");
    EXPECT_EQ(read.password, "proxy-secret");
}

TEST_F(OrvanDataModelTest, malformedProxyKeepsWellTypedMembers)
{
    // The type is a string and the user a number, so both fall back to their defaults, 0 and "";
    // ip and port have the right types and are kept.
    ASSERT_TRUE(
        model->GetAppDB().SetVariable("proxy", "{\"type\":\"2\",\"ip\":\"h\",\"port\":8080,\"user\":3}"));
    const Orvan::NetworkProxy read = model->GetNetworkProxy();
    EXPECT_EQ(read.type, 0);
    EXPECT_EQ(read.ip, "h");
    EXPECT_EQ(read.port, 8080);
    EXPECT_EQ(read.user, "");
    ASSERT_TRUE(model->GetAppDB().SetVariable("proxy", "not json"));
    EXPECT_EQ(model->GetNetworkProxy().ip, "");
}

TEST_F(OrvanDataModelTest, accountPathsLieInAccountFolder)
{
    EXPECT_EQ(model->GetUserPhotoPath(0), "");
    EXPECT_FALSE(fileExists(dataFolder() + "/139"));
    ASSERT_TRUE(model->SetAccount("139"));
    EXPECT_EQ(model->GetUserPhotoPath(0), accountFile("CustomHead/0.png"));
    // The extension given is replaced, not extended: "clip.wav" becomes "clip.amr".
    EXPECT_EQ(model->GetAudioFilePath("clip.wav"), accountFile("Audio/clip.amr"));
    EXPECT_EQ(model->GetImageFilePath("pic", "jpg"), accountFile("Image/pic.jpg"));
    EXPECT_EQ(model->GetCacheFilePath("c.bin"), accountFile("cache/c.bin"));
    struct stat info {};
    EXPECT_EQ(::stat(accountFile("CustomHead").c_str(), &info), 0);
    // No login has been saved for "139" yet, so there is no uid to name a photo after; after the
    // save with uid 8 the path ends in "8.png".
    EXPECT_EQ(model->GetAccountPhoto("139"), "");
    CMSData::passport_t passport;
    passport.uid = 8;
    model->SetCurrentUser(passport);
    model->SetLoginState(3);
    ASSERT_TRUE(model->SaveAccountLogin(1));
    EXPECT_EQ(model->GetAccountPhoto("139"), accountFile("CustomHead/8.png"));
    model->SetLoginState(0);
}

class UnsafeAccountTest : public DataModelFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeAccountTest, accountTextThatIsNoPlainNameMakesNoFolder)
{
    EXPECT_FALSE(model->SetAccount(GetParam()));
    EXPECT_EQ(model->GetUserPath(), "");
    EXPECT_EQ(model->GetUserDBPath(), "");
    EXPECT_EQ(model->GetAccountFolder(GetParam()), "");
    EXPECT_EQ(model->GetAccountPhoto(GetParam()), "");
    // Names such as ".." and "../escaped" would lead out of the data folder, so the places above
    // it are searched for a database as well.
    EXPECT_FALSE(fileExists(base.path() + "/escaped/1001.db3"));
    EXPECT_FALSE(fileExists(base.path() + "/1001.db3"));
}

INSTANTIATE_TEST_SUITE_P(OrvanDataModelTest, UnsafeAccountTest,
                         ::testing::Values("", ".", "..", "../escaped", "a/b", "..\\escaped", "x\ny"));

TEST_F(OrvanDataModelTest, myNameComesFromFriendsThenUsers)
{
    ASSERT_TRUE(model->SetAccount("139"));
    CMSData::passport_t passport;
    passport.uid = 5;
    model->SetCurrentUser(passport);
    // Uid 5 has no user row yet, so the name is empty until SaveUserInfo adds one.
    EXPECT_EQ(model->GetMyName(), "");
    Orvan::UserInfo me;
    me.uid = 5;
    me.name = "Me";
    model->GetUserDB().SaveUserInfo(me);
    EXPECT_EQ(model->GetMyName(), "Me");
    // Read again after every change of the user table, however often it is asked.
    me.name = "Me too";
    model->GetUserDB().SaveUserInfo(me);
    EXPECT_EQ(model->GetMyName(), "Me too");
    EXPECT_EQ(model->GetMyName(), "Me too");
    model->CloseAccount();
    EXPECT_EQ(model->GetMyName(), "");
}

} // namespace

} // namespace orvan_data_model_test
