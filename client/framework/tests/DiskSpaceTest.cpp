#include "client/framework/DiskSpace.h"

#include "testing/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace disk_space_test {

namespace {

// "/" and mount points count as disk roots, ordinary folders and everything
// that is no folder do not; links count as what they point to.
TEST(DiskSpaceTest, diskRootsAreTheRootAndMountPoints)
{
    ovtest::TempDir work;
    const QString home = QString::fromStdString(work.path());
    ovtest::writeFile(work.file("notes.txt"), "x");
    ASSERT_TRUE(QDir(home).mkdir("inner"));
    ASSERT_TRUE(QFile::link("/", home + "/toRoot"));
    ASSERT_TRUE(QFile::link(home + "/inner", home + "/toInner"));

    const struct {
        QString path;
        bool root;
    } cases[] = {
        {"/", true},
        {"//", true},
        {"/proc", true}, // a mounted file system of its own
        {"/proc/", true},
        {"/proc/self", false},
        {home, false},
        {home + "/inner", false},
        {home + "/notes.txt", false},
        {home + "/missing", false},
        {QString(), false},
        {home + "/toRoot", true},
        {home + "/toInner", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.root, isDiskRoot(c.path)) << c.path.toStdString();
}

} // namespace

} // namespace disk_space_test
