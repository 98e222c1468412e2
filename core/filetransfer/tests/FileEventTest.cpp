/*
 * Checks how a file event is turned into the records the rest of the client reads: a file row, a
 * progress snapshot and a copy of the event. The first three tests start from the same half-way
 * upload built by uploadInProgress, so their expected values are the ones set there. The last one
 * checks how an expiry text becomes a time.
 */
#include "core/filetransfer/FileEvent.h"

#include <gtest/gtest.h>

#include <ctime>

namespace file_event_test {

namespace {

// The figures fit together: 512 of 2048 bytes are 25 percent, 512 bytes in 2 s give 256 per
// second, and the other 1536 need 6 s.
FileEvent uploadInProgress()
{
    FileEvent event;
    event.room_id = "room@conference";
    event.msg_id = "M1";
    event.file_id = 7;
    event.file_name = "plan.doc";
    event.trans_id = "ABCDEF";
    event.local_path = "/home/u/plan.doc";
    event.md5 = "0123";
    event.server_expires = 1557143100000;
    event.mode = 0;
    event.status = 11;
    event.transferred = 512;
    event.file_size = 2048;
    event.percent = 25.0;
    event.elapsed = 2.0;
    event.remaining = 6.0;
    event.speed = 256.0;
    return event;
}

TEST(FileEventTest, fileRowCarriesTheTransferAsAnOfflineFile)
{
    const Orvan::FileInfo info = uploadInProgress().getOfflineFileEventInfo();
    EXPECT_EQ(7, info.id);
    EXPECT_EQ(1, info.offline);
    EXPECT_EQ("plan.doc", info.file_name);
    EXPECT_EQ("0123", info.file_md5);
    EXPECT_EQ("ABCDEF", info.trans_id);
    EXPECT_EQ(1557143100000, info.server_expires);
    EXPECT_EQ("/home/u/plan.doc", info.file_path);
    EXPECT_EQ(2048, info.file_size);
    EXPECT_EQ(11, info.finished);
    EXPECT_EQ(0, info.error_type);
}

TEST(FileEventTest, progressSnapshotCarriesModeStateAndMessage)
{
    const Orvan::FileInfoExt ext = uploadInProgress().getOfflineFileEventInfoExt();
    EXPECT_EQ(0, ext.reserved1);
    EXPECT_EQ(0, ext.mode);
    EXPECT_EQ(11, ext.state);
    EXPECT_EQ(512, ext.transferred);
    EXPECT_DOUBLE_EQ(25.0, ext.percent);
    EXPECT_DOUBLE_EQ(6.0, ext.remaining);
    EXPECT_DOUBLE_EQ(256.0, ext.speed);
    EXPECT_EQ("M1", ext.msg_id);
    EXPECT_EQ("room@conference", ext.room_id);
    EXPECT_EQ("", ext.error_text);
}

TEST(FileEventTest, copyIsAnEventOfTheSameType)
{
    const FileEvent event = uploadInProgress();
    FileEvent* copy = new FileEvent(event);
    EXPECT_EQ(33, copy->Type());
    EXPECT_EQ("plan.doc", copy->file_name);
    // The copy was made with new and is given up through its own Delete, not a delete expression.
    copy->Delete();
}

TEST(FileEventTest, expiryTextIsLocalTimeInMilliseconds)
{
    std::tm local{};
    local.tm_year = 2019 - 1900;
    // tm_mon counts from 0, so 4 is May.
    local.tm_mon = 4;
    local.tm_mday = 6;
    local.tm_hour = 13;
    local.tm_min = 45;
    // With -1 mktime works out daylight saving itself, which keeps the expected value right in any
    // time zone.
    local.tm_isdst = -1;
    const int64_t expected = static_cast<int64_t>(std::mktime(&local)) * 1000;
    EXPECT_EQ(FileEvent::toExpires("2019-05-06 13:45"), expected);
    // The space between date and time may be absent.
    EXPECT_EQ(FileEvent::toExpires("2019-05-0613:45"), expected);
    EXPECT_EQ(FileEvent::toExpires(""), 0);
}

} // namespace

} // namespace file_event_test
