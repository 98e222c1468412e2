/*
 * Checks the texts of ov_err2str and the value behaviour of ov_error_code. One table lists codes
 * that have a text and must log nothing; a second lists codes without one, together with the log
 * message expected for each. Both tests capture standard output around the call, because that is
 * where the log lines appear. The plain tests at the end cover the default value, copying,
 * comparison and the identity of the returned strings.
 */
#include "sdk/core/errors/ov_error_code.h"

#include "testing/StdoutCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace error_code_test {
namespace {

// A std::string, so that EXPECT_EQ against the returned pointer compares characters and not
// addresses.
const std::string kUndefined = "Undefined error, Please contact developer...";

struct TextCase {
    const char* name;
    int code;
    const char* text;
};

class ErrorCodeTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorCodeTextTest, givesTheStoredTextWithoutLogging)
{
    // The capture has to start before ov_err2str runs, or a logged line would escape the check
    // below.
    ovtest::StdoutCapture console;
    EXPECT_EQ(std::string(ov_err2str(GetParam().code)), GetParam().text);
    EXPECT_EQ(console.take(), "");
}

// The numbers are written out instead of the OV_ERR_ names, so a changed constant makes a case
// fail.
INSTANTIATE_TEST_SUITE_P(
    ErrorCodeTest, ErrorCodeTextTest,
    ::testing::Values(
        TextCase{"ok", 0, "OK"}, TextCase{"tlsHandshake", 1, "网络连接安全层握手失败."},
        TextCase{"connectTimeout", 2, "连接远端超时."}, TextCase{"connectFailed", 3, "连接远端失败."},
        TextCase{"ioTimeout", 4, "网络读写超时."}, TextCase{"broken", 5, "网络中断"},
        TextCase{"passport", 51, "通行证必须"}, TextCase{"httpBadRequest", 400, "错误的HTTP请求"},
        TextCase{"httpNotFound", 404, "请求的HTTP资源不存在"},
        TextCase{"httpBadGateway", 502, "HTTP错误的网关"},
        TextCase{"sqliteError", 1001, " SQL error or missing database "},
        TextCase{"sqliteInterrupt", 1009, " Operation terminated by sqlite3_interrupt()"},
        TextCase{"sqliteNotADb", 1026, " File opened that is not a database file "},
        TextCase{"sqliteWarning", 1028, " Warnings from sqlite3_log() "},
        TextCase{"sqliteRow", 1100, "sqlite3_step() has another row ready"},
        TextCase{"ftTransid", 10001, "transid不能为空"}, TextCase{"ftDigest", 10006, "文件校验失败"},
        TextCase{"ftNoSpace", 10107, "个人空间不足 "},
        TextCase{"ftUnfinished", 10108, "下载了并没有上传完成的文件"},
        TextCase{"topicInternal", 11500, "服务器内部发生错误"},
        TextCase{"topicPassport", 11600, "通行证校验错误"},
        TextCase{"scheduleMember", 12001, "请求者非该日程成员"},
        TextCase{"scheduleJsonHeader", 12104, "json头部数据不完整，type、subtype或者passport不存在"},
        TextCase{"schedulePush", 12124, "消息推送失败"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UndefinedCase {
    const char* name;
    int code;
    const char* logged; // null: nothing logged
};

class ErrorCodeUndefinedTest : public ::testing::TestWithParam<UndefinedCase> {};

TEST_P(ErrorCodeUndefinedTest, givesUndefinedTextAndLogsItsRange)
{
    ovtest::StdoutCapture console; // "common" writes to the console root before init
    EXPECT_EQ(ov_err2str(GetParam().code), kUndefined);
    const std::string output = console.take();
    // A null message marks a range without a log format; the output must then be completely empty.
    if (!GetParam().logged) {
        EXPECT_EQ(output, "");
        return;
    }
    EXPECT_NE(output.find("[ERROR]"), std::string::npos) << output;
    // The leading " - " and the closing line break pin down the whole message: "code=6" would not
    // be satisfied by a logged "code=60".
    EXPECT_NE(output.find(std::string(" - ") + GetParam().logged + "\r\n"), std::string::npos) << output;
}

// Several cases sit on the edges of ranges: 10000 and 12999 show that both bounds are included,
// and 699 is the first code after the HTTP range. 1000, 1029 and 1101 lie in the SQLite range,
// which logs nothing. 20 and -1 belong to no range and get the general message.
INSTANTIATE_TEST_SUITE_P(
    ErrorCodeTest, ErrorCodeUndefinedTest,
    ::testing::Values(UndefinedCase{"network", 6, "get net_error>> undefined! code=6"},
                      UndefinedCase{"commonLogic", 52, "get common_logic_error>> undefined! code=52"},
                      UndefinedCase{"httpStatus", 401, "get common_logic_error>> undefined! code=401"},
                      UndefinedCase{"sqliteBase", 1000, nullptr},
                      UndefinedCase{"sqliteAfterTable", 1029, nullptr},
                      UndefinedCase{"sqliteAfterRow", 1101, nullptr},
                      UndefinedCase{"afterHttp", 699, "ov_err2str:: undefined error and range! code=699"},
                      UndefinedCase{"ftBase", 10000, "get sdk_module_ft_error>> undefined! code=10000"},
                      UndefinedCase{"topic", 11001, "get sdk_module_topic_error>> undefined! code=11001"},
                      UndefinedCase{"schedule", 12999,
                                    "get sdk_module_schedule_error>> undefined! code=12999"},
                      UndefinedCase{"negative", -1, "ov_err2str:: undefined error and range! code=-1"},
                      UndefinedCase{"betweenRanges", 20, "ov_err2str:: undefined error and range! code=20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorCodeTest, defaultValueIsNoneAndReadsOk)
{
    ov_error_code code;
    EXPECT_TRUE(code.is_none());
    EXPECT_EQ(code.value(), OV_ERR_OK);
    EXPECT_STREQ(code.errmsg(), "OK");
    EXPECT_STREQ(code.errstr(), "OK");
}

TEST(ErrorCodeTest, valueIsSetCopiedAndCompared)
{
    ov_error_code code(OV_ERR_NET_CONNECT_TIMEOUT);
    EXPECT_FALSE(code.is_none());
    EXPECT_TRUE(code == OV_ERR_NET_CONNECT_TIMEOUT);
    // The copy holds a value of its own: giving it another code below must leave the first object
    // unchanged, which the failed comparison proves.
    ov_error_code copy(code);
    EXPECT_TRUE(copy == code);
    copy = OV_ERR_FT_STOPPED;
    EXPECT_FALSE(copy == code);
    EXPECT_STREQ(copy.errmsg(), "手工停止");
    code = copy;
    EXPECT_EQ(code.value(), OV_ERR_FT_STOPPED);
}

TEST(ErrorCodeTest, sameTextIsOneStaticString)
{
    // Two const char pointers are compared by address here, so both calls must return the very
    // same string.
    EXPECT_EQ(ov_err2str(3), ov_err2str(3));
    // These codes have entries in different tables, so just the characters are compared; the
    // addresses may differ.
    EXPECT_STREQ(ov_err2str(11500), ov_err2str(10103));
}

} // namespace
} // namespace error_code_test
