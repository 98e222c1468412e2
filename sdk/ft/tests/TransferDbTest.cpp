/*
 * Checks what the database remembers of transfers and files, in a new database file for each test.
 * A transfer is found by its id and a file by its digest, and saving a transfer touches both, so
 * the tests save under one key and read back under the other.
 */
#include "sdk/core/database/sdk_database.h"

#include "base/sqlite/sqlite3_query.h"
#include "base/sqlite/sqlite3_row.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace transfer_db_test {

namespace {

class TransferDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.set_path(dir.file("ft.db"));
        // A failed assertion here keeps the test body from running on a closed database.
        ASSERT_TRUE(db.open());
        db.create_tables();
    }

    // Reads the stored expiry straight from the table; -1 means no row for the digest.
    int64_t expiryOf(const std::string& hash)
    {
        kqwf::SQlite3Query query(db.connection());
        query.prepare("select exptime from fileinfo where hashvalue=:h");
        query.bind_text(":h", hash.c_str(), 0);
        kqwf::SQlite3Row row = query.next_row();
        return row.is_valid() ? row.get_int64(0) : -1;
    }

    ovtest::TempDir dir;
    ov::SdkDatabase db;
};

TEST_F(TransferDbTest, keepsTheRecordedFileWhileItExists)
{
    const std::string first = dir.file("a.txt");
    const std::string second = dir.file("b.txt");
    ovtest::writeFile(first, "x");
    ovtest::writeFile(second, "x");

    EXPECT_EQ(db.save_transfer("T1", "H", 1, first, 10, 0, 100), first);
    // The digest already names a file that still exists, so that path is returned, while T2 keeps
    // its own path.
    EXPECT_EQ(db.save_transfer("T2", "H", 1, second, 11, 0, 200), first);
    EXPECT_EQ(db.filepath_by_transid("T2"), second);
    EXPECT_EQ(expiryOf("H"), 200);

    std::remove(first.c_str());
    EXPECT_EQ(db.save_file("H", second, 1, 300), second);
    EXPECT_EQ(db.filepath_by_hash("H"), second);
}

TEST_F(TransferDbTest, anExpiryNeverMovesBack)
{
    ovtest::writeFile(dir.file("a"), "x");
    db.save_file("H1", dir.file("a"), 1, 500);
    // A second row shows that a refresh touches only the digest it is given.
    db.save_file("H2", dir.file("b"), 1, 700);

    db.refresh_expiry("H1", 400);
    EXPECT_EQ(expiryOf("H1"), 500);
    db.refresh_expiry("H1", 600);
    EXPECT_EQ(expiryOf("H1"), 600);
    EXPECT_EQ(expiryOf("H2"), 700);
}

TEST_F(TransferDbTest, anEmptyDigestMatchesNoOtherFile)
{
    ovtest::writeFile(dir.file("a"), "");
    ovtest::writeFile(dir.file("b"), "");
    EXPECT_EQ(db.save_transfer("T1", "", 0, dir.file("a"), 1, 0, 0), dir.file("a"));
    // Matching on the empty digest would have returned the first path, which still exists.
    EXPECT_EQ(db.save_transfer("T2", "", 0, dir.file("b"), 1, 0, 0), dir.file("b"));
}

TEST_F(TransferDbTest, deletesAndRecreates)
{
    ovtest::writeFile(dir.file("a"), "x");
    db.save_transfer("T1", "H", 1, dir.file("a"), 1, 0, 0);
    EXPECT_TRUE(db.delete_transinfo("T1"));
    EXPECT_FALSE(db.delete_transinfo("T1"));
    EXPECT_FALSE(db.delete_by_path(nullptr));
    EXPECT_TRUE(db.delete_by_path(dir.file("a").c_str()));

    db.save_transfer("T3", "H3", 1, dir.file("a"), 1, 0, 0);
    // Creating the tables again discards their rows, so lookups return an empty path.
    db.create_tables();
    EXPECT_EQ(db.filepath_by_hash("H3"), "");
    EXPECT_EQ(db.filepath_by_transid("T3"), "");
}

} // namespace

} // namespace transfer_db_test
