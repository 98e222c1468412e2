#include "migrate/strategy/MigrationChain.h"
#include "migrate/tests/MigTestHome.h"
#include "testing/StdoutCapture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace mig_symlink_test {

namespace {

namespace fs = std::filesystem;
using migtest::execSql;

// Everything below a folder: files with their content, folders, links with their target.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink())
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<folder>";
        else
            entries[name] = ovtest::readFile(entry.path().string());
    }
    return entries;
}

std::string picture(const std::string& text)
{
    return std::string("\x89PNG\r\n\x1a\n", 8) + text;
}

struct Place {
    migtest::MigTestHome& home;
    std::string account; // <data root>/13800000000
    std::string outside; // a folder beside the data folder
};

struct LinkCase {
    const char* name;
    int format; // of the account
    std::function<void(Place&)> arrange;
    bool migrated; // the account reaches the current format
    std::function<void(Place&)> check;
};

void addFriendPhoto(Place& p, const std::string& path)
{
    execSql(p.account + "/1002.db3", "INSERT INTO friendcard VALUES (1, 1001, 'Zhang Wei', '" + path + "');");
}

class MigSymlinkTest : public ::testing::TestWithParam<LinkCase> {};

// Nothing outside the data folder is read or written through a link or a
// card's path.
TEST_P(MigSymlinkTest, nothingOutsideTheDataFolderIsReadOrWritten)
{
    migtest::MigTestHome home;
    ovtest::TempDir outsideDir;
    Place place{home, home.makeAccount("13800000000", GetParam().format), outsideDir.path()};
    ovtest::writeFile(place.outside + "/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----");
    ovtest::writeFile(place.outside + "/stolen.png", picture("not ours"));
    ::mkdir((place.outside + "/elsewhere").c_str(), 0700);
    GetParam().arrange(place);
    home.setRootVersion(GetParam().format);
    const auto before = snapshot(place.outside);

    ovtest::StdoutCapture out;
    MigrationChain::Run(GetParam().format, MigrationChain::kLastStrategy, "Orvan");
    const std::string printed = out.take();

    EXPECT_EQ(before, snapshot(place.outside)) << printed;
    if (ovtest::fileExists(place.account + "/1002.db3") &&
        fs::is_regular_file(fs::symlink_status(place.account + "/1002.db3"))) {
        EXPECT_EQ(GetParam().migrated ? "6" : std::to_string(GetParam().format),
                  migtest::dataFormat(place.account + "/1002.db3"))
            << printed;
    }
    if (GetParam().check)
        GetParam().check(place);
}

INSTANTIATE_TEST_SUITE_P(
    MigSymlinkTest, MigSymlinkTest,
    ::testing::Values(
        LinkCase{"accountFolder", 1,
                 [](Place& p) {
                     fs::rename(p.account, p.outside + "/account");
                     fs::create_directory_symlink(p.outside + "/account", p.account);
                 },
                 false, nullptr},
        LinkCase{"messageDatabase", 1,
                 [](Place& p) {
                     fs::rename(p.account + "/1002.db3", p.outside + "/1002.db3");
                     fs::create_symlink(p.outside + "/1002.db3", p.account + "/1002.db3");
                 },
                 false, nullptr},
        LinkCase{"backupFolder", 1,
                 [](Place& p) {
                     fs::remove_all(p.account + "/databasebackup");
                     fs::create_directory_symlink(p.outside + "/elsewhere", p.account + "/databasebackup");
                 },
                 false, nullptr},
        LinkCase{"imageFolder", 1,
                 [](Place& p) {
                     ovtest::writeFile(p.home.dataRoot() + "/face.png", picture("friend"));
                     addFriendPhoto(p, p.home.dataRoot() + "/face.png");
                     fs::create_directory_symlink(p.outside + "/elsewhere", p.account + "/Image");
                 },
                 true, nullptr},
        LinkCase{"iconInImage", 1,
                 [](Place& p) {
                     ovtest::writeFile(p.home.dataRoot() + "/li.png", picture("friend"));
                     addFriendPhoto(p, p.home.dataRoot() + "/li.png");
                     fs::create_directory(p.account + "/Image");
                     fs::create_symlink(p.outside + "/stolen.png", p.account + "/Image/li.png");
                 },
                 true,
                 [](Place& p) {
                     EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p.account + "/Image/li.png")));
                     EXPECT_EQ(picture("friend"), ovtest::readFile(p.account + "/Image/li.png"));
                 }},
        LinkCase{"cardPathsOutside", 1,
                 [](Place& p) {
                     execSql(p.account + "/1002.db3", "INSERT INTO friendcard VALUES (1, 1001, 'a', '" +
                                                          p.outside + "/id_rsa'), (2, 1002, 'b', '" +
                                                          p.outside + "/stolen.png');");
                     fs::create_symlink(p.outside + "/stolen.png", p.home.dataRoot() + "/link.png");
                     execSql(p.account + "/1002.db3", "INSERT INTO orgcard(id, icon_path) VALUES (3, '" +
                                                          p.home.dataRoot() + "/link.png');");
                     // A regular file inside that is no picture.
                     addFriendPhoto(p, p.account + "/1001.db3");
                 },
                 true,
                 [](Place& p) {
                     EXPECT_EQ(std::vector<std::string>{}, ovtest::listFolder(p.account + "/Image"));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace mig_symlink_test
