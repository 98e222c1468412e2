/*
 * Checks the transfer module and its transfers where no server has to answer: they are created,
 * stopped, or run into a missing file. The tests share one module instance, so an address set by
 * one stays for later ones in the same process. The table of held transfers is the state they
 * watch: a transfer is found there by its id until it is released or its run ends. The static
 * helpers for names, error codes and dates are called directly.
 */
#include "sdk/core/manager/imanager.h"
#include "sdk/ft/file_transfer_impl.h"
#include "sdk/ft/module_impl.h"
#include "sdk/ft/tests/TransferRecorder.h"

#include "testing/FreshProcess.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>

namespace ft_module_test {
namespace {

using ov::ft::FileTransfer;
using ov::ft::FileTransferImpl;
using ov::ft::ModuleImpl;

namespace {

ModuleImpl* module()
{
    return ModuleImpl::instance();
}

TEST(FtModuleTest, createsNoTransferWithoutAServer)
{
    // The module has no server yet.
    if (!ovtest::inFreshProcess())
        return;
    TransferRecorder recorder;
    // Without an address creation itself fails with null, so there is no transfer to start.
    EXPECT_EQ(module()->create_upload("/tmp/x", &recorder), nullptr);
    EXPECT_EQ(module()->create_download_ex("T", "/tmp/x", &recorder), nullptr);
}

TEST(FtModuleTest, isTheManagersFtModule)
{
    EXPECT_EQ(manager()->module("FT"), module());
    EXPECT_EQ(module()->version(), 5);
}

TEST(FtModuleTest, makesUpperCaseTransactionIds)
{
    char shortBuffer[32];
    std::memset(shortBuffer, 'z', sizeof shortBuffer);
    // 32 digits and a terminator need 33 bytes. One byte less yields an empty string and leaves
    // the buffer as it was.
    EXPECT_STREQ(module()->create_transid(shortBuffer, sizeof shortBuffer), "");
    EXPECT_EQ(shortBuffer[0], 'z');

    char a[33] = {};
    char b[40];
    // Filled with 'z' so that the zero in the last byte must have been written by the call.
    std::memset(b, 'z', sizeof b);
    module()->create_transid(a, sizeof a);
    module()->create_transid(b, sizeof b);
    EXPECT_EQ(std::strlen(a), 32u);
    for (char c : std::string(a))
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << a;
    EXPECT_EQ(b[39], '\0'); // padded
    EXPECT_STRNE(a, b);
}

TEST(FtModuleTest, digestsAFileAndLeavesTheBufferOtherwise)
{
    ovtest::TempDir dir;
    ovtest::writeFile(dir.file("abc"), "abc");
    ovtest::writeFile(dir.file("empty"), "");
    char digest[33] = {};
    EXPECT_STREQ(module()->file_md5(dir.file("abc").c_str(), digest, sizeof digest),
                 "900150983CD24FB0D6963F7D28E17F72");

    // The buffer is large enough here, so the file alone is why nothing is written.
    for (const std::string& path : {dir.file("empty"), dir.file("missing")}) {
        char untouched[33] = "kept";
        EXPECT_STREQ(module()->file_md5(path.c_str(), untouched, sizeof untouched), "kept") << path;
    }
    char small[32] = "kept";
    EXPECT_STREQ(module()->file_md5(dir.file("abc").c_str(), small, sizeof small), "kept");
}

TEST(FtModuleTest, stopsOnlyTransfersItHolds)
{
    // Creation needs an address, but nothing connects, as neither transfer is started.
    module()->set_server("127.0.0.1", 9);
    TransferRecorder recorder;
    {
        kqwf::SharedPtr<FileTransfer> first(module()->create_download_ex("SAME", "/tmp/a", &recorder));
        kqwf::SharedPtr<FileTransfer> second(module()->create_download_ex("SAME", "/tmp/b", &recorder));

        EXPECT_EQ(module()->stop("OTHER"), -1);
        EXPECT_TRUE(module()->has_transfer("SAME"));
        EXPECT_EQ(module()->stop("SAME"), 0);
        // The result is 0 here and also below with nothing held, so it does not tell whether a
        // transfer was stopped.
        EXPECT_EQ(module()->stop_all(), 0);
    }
    // Released without a run, they left the table: stopping finds nothing.
    EXPECT_FALSE(module()->has_transfer("SAME"));
    EXPECT_EQ(module()->stop("SAME"), -1);
    EXPECT_EQ(module()->stop_all(), 0);
}

TEST(FtModuleTest, aTransferLeavesTheTableWhenItsRunEnds)
{
    module()->set_server("127.0.0.1", 9);
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(module()->create_upload("/nonexistent/file", &recorder));
    // Setting the id is enough for the table to find the transfer, before any start.
    transfer->set_transid("GONE");
    EXPECT_TRUE(module()->has_transfer("GONE"));

    EXPECT_EQ(transfer->start(false), -1);

    EXPECT_EQ(recorder.error(), 10002);
    EXPECT_FALSE(module()->has_transfer("GONE"));
    EXPECT_EQ(transfer->start(false), -1); // runs once
}

TEST(FtModuleTest, reportsFiguresAndNames)
{
    EXPECT_STREQ(FileTransferImpl::state_name_of(7), "transfering");
    EXPECT_STREQ(FileTransferImpl::state_name_of(11), "undefined status");
    EXPECT_STREQ(FileTransferImpl::state_name_of(-1), "undefined status");
    // A negative status is taken from 10100: 10100 + 5 = 10105. For INT_MIN that sum would not fit
    // an int.
    EXPECT_EQ(FileTransferImpl::status_to_error(-5), 10105);
    EXPECT_EQ(FileTransferImpl::status_to_error(0), 0);
    EXPECT_EQ(FileTransferImpl::status_to_error(INT_MIN), 10101); // beyond every code: a protocol error

    module()->set_server("files.example", 8080);
    TransferRecorder recorder;
    kqwf::SharedPtr<FileTransfer> transfer(module()->create_upload("/tmp/x", &recorder));
    EXPECT_EQ(transfer->progress(), 0.0);
    EXPECT_EQ(transfer->speed(), 0.0);
    EXPECT_STREQ(transfer->url(), "http://files.example:8080/transid/");
    // An id set after the url was read does not change the url.
    transfer->set_transid("LATER");
    EXPECT_STREQ(transfer->url(), "http://files.example:8080/transid/");
    transfer->set_user_text("abcdef", 3);
    EXPECT_STREQ(transfer->user_text(), "abc");
    // Length 0 takes the text up to its terminator.
    transfer->set_user_text("abcdef", 0);
    EXPECT_STREQ(transfer->user_text(), "abcdef");
}

TEST(FtModuleTest, expiresAtLocalMidnightOfTheDate)
{
    // Years count from 1900 and months from 0, so 9 is October; -1 lets mktime settle daylight
    // saving. The 18:30 is ignored.
    std::tm midnight{};
    midnight.tm_year = 2018 - 1900;
    midnight.tm_mon = 9;
    midnight.tm_mday = 25;
    midnight.tm_isdst = -1;
    EXPECT_EQ(FileTransferImpl::expiry_time("2018-10-25 18:30"),
              static_cast<int64_t>(std::mktime(&midnight)));
    EXPECT_EQ(FileTransferImpl::expiry_time(""), 0);
}

} // namespace

} // namespace
} // namespace ft_module_test
