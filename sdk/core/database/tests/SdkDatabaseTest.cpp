/*
 * Checks that a failed open leaves an error code and empty lookups, and that the same object can
 * open another path later.
 */
#include "sdk/core/database/sdk_database.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace sdk_database_test {

namespace {

TEST(SdkDatabaseTest, aClosedOrUnopenableDatabaseFindsNothing)
{
    ovtest::TempDir dir;
    ov::SdkDatabase db;
    db.set_path(dir.file("missing/folder/ft.db"));
    EXPECT_FALSE(db.open());
    EXPECT_NE(db.last_error(), 0);
    EXPECT_EQ(db.save_transfer("T", "H", 1, "/x", 1, 0, 0), "");
    EXPECT_EQ(db.filepath_by_hash("H"), "");
    EXPECT_EQ(db.filemtime_by_hash("H"), 0);

    db.set_path(dir.file("ft.db"));
    EXPECT_TRUE(db.open());
    // An open connection stays where it is.
    db.set_path(dir.file("other.db"));
    EXPECT_TRUE(db.open());
    // The second open returned early, so SQLite had no chance to create this file.
    EXPECT_FALSE(ovtest::fileExists(dir.file("other.db")));
}

} // namespace

} // namespace sdk_database_test
