/*
 * Checks which folder a save dialog starts in: the desktop at first, then the folder of the file
 * remembered last.
 */
#include "client/framework/SaveFolder.h"

#include "client/framework/StandardLocations.h"

#include <gtest/gtest.h>

namespace save_folder_test {

namespace {

TEST(SaveFolderTest, startsOnTheDesktopThenInTheFolderOfTheLastSavedFile)
{
    SaveFolder chatFiles;
    const OHelper::fs::path desktop(desktopLocation());
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop, chatFiles.startFolder());
    // The path is only taken apart: the file name is dropped and /tmp/first remains.
    chatFiles.remember(OHelper::fs::path("/tmp/first/report.docx"));
    EXPECT_EQ(OHelper::fs::path("/tmp/first"), chatFiles.startFolder());
    chatFiles.remember(OHelper::fs::path("/srv/second/photo.png"));
    EXPECT_EQ(OHelper::fs::path("/srv/second"), chatFiles.startFolder());
}

// Two kinds of window, as a chat and a daily-log panel each keep one.
TEST(SaveFolderTest, eachKindOfWindowKeepsItsOwnFolder)
{
    SaveFolder chatFiles;
    SaveFolder dailyLogFiles;
    chatFiles.remember(OHelper::fs::path("/tmp/chat/a.txt"));
    // Still the desktop although the other object has remembered a file, so nothing is shared
    // between the two.
    EXPECT_EQ(OHelper::fs::path(desktopLocation()), dailyLogFiles.startFolder());
    dailyLogFiles.remember(OHelper::fs::path("/tmp/log/b.txt"));
    EXPECT_EQ(OHelper::fs::path("/tmp/chat"), chatFiles.startFolder());
}

} // namespace

} // namespace save_folder_test
