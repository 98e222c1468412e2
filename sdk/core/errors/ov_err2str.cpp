/*
 * Turns an SDK error code into a fixed text. ov_err2str answers 0 itself, then finds the range in
 * kRanges that holds the code and searches the table of that range. A code without an entry goes
 * through undefined, which logs it if given a format and returns kUndefined. Tables and texts are
 * constants with static storage, so a returned pointer stays valid while the library is loaded and
 * must not be freed.
 */
#include "sdk/core/errors/ov_error_code.h"

#include "base/log/logger.h"

#include <cstddef>

namespace {

struct Entry {
    int code;
    const char* text;
};

const Entry kNetworkTexts[] = {
    {OV_ERR_NET_SSL_HANDSHAKE, "网络连接安全层握手失败."},
    {OV_ERR_NET_CONNECT_TIMEOUT, "连接远端超时."},
    {OV_ERR_NET_CONNECT_FAILED, "连接远端失败."},
    {OV_ERR_NET_IO_TIMEOUT, "网络读写超时."},
    {OV_ERR_NET_BROKEN, "网络中断"},
};

const Entry kCommonTexts[] = {
    {OV_ERR_PASSPORT_REQUIRED, "通行证必须"},
};

// Only a few statuses have a text. 401, for example, lies within 200 to 698 but has no entry, so
// it is logged and reads as undefined.
const Entry kHttpTexts[] = {
    {OV_ERR_HTTP_BAD_REQUEST, "错误的HTTP请求"},
    {OV_ERR_HTTP_NOT_FOUND, "请求的HTTP资源不存在"},
    {OV_ERR_HTTP_SERVER_ERROR, "HTTP服务器内部错误"},
    {OV_ERR_HTTP_BAD_GATEWAY, "HTTP错误的网关"},
};

// The codes are SQLite's own result codes plus 1000: SQLITE_NOTADB, 26, is 1026 and SQLITE_ROW,
// 100, is 1100. The spaces around most texts are part of what callers receive, and the tests
// compare them exactly.
const Entry kSqliteTexts[] = {
    {OV_ERR_SQLITE_ERROR, " SQL error or missing database "},
    {OV_ERR_SQLITE_INTERNAL, " Internal logic error in SQLite "},
    {OV_ERR_SQLITE_PERM, " Access permission denied "},
    {OV_ERR_SQLITE_ABORT, " Callback routine requested an abort "},
    {OV_ERR_SQLITE_BUSY, " The database file is locked "},
    {OV_ERR_SQLITE_LOCKED, " A table in the database is locked "},
    {OV_ERR_SQLITE_NOMEM, " A malloc() failed "},
    {OV_ERR_SQLITE_READONLY, " Attempt to write a readonly database "},
    {OV_ERR_SQLITE_INTERRUPT, " Operation terminated by sqlite3_interrupt()"},
    {OV_ERR_SQLITE_IOERR, " Some kind of disk I/O error occurred "},
    {OV_ERR_SQLITE_CORRUPT, " The database disk image is malformed "},
    {OV_ERR_SQLITE_NOTFOUND, " Unknown opcode in sqlite3_file_control() "},
    {OV_ERR_SQLITE_FULL, " Insertion failed because database is full "},
    {OV_ERR_SQLITE_CANTOPEN, " Unable to open the database file "},
    {OV_ERR_SQLITE_PROTOCOL, " Database lock protocol error "},
    {OV_ERR_SQLITE_EMPTY, " Database is empty "},
    {OV_ERR_SQLITE_SCHEMA, " The database schema changed "},
    {OV_ERR_SQLITE_TOOBIG, " String or BLOB exceeds size limit "},
    {OV_ERR_SQLITE_CONSTRAINT, " Abort due to constraint violation "},
    {OV_ERR_SQLITE_MISMATCH, " Data type mismatch "},
    {OV_ERR_SQLITE_MISUSE, " Library used incorrectly "},
    {OV_ERR_SQLITE_NOLFS, " Uses OS features not supported on host "},
    {OV_ERR_SQLITE_AUTH, " Authorization denied "},
    {OV_ERR_SQLITE_FORMAT, " Auxiliary database format error "},
    {OV_ERR_SQLITE_RANGE, " 2nd parameter to sqlite3_bind out of range "},
    {OV_ERR_SQLITE_NOTADB, " File opened that is not a database file "},
    {OV_ERR_SQLITE_NOTICE, " Notifications from sqlite3_log() "},
    {OV_ERR_SQLITE_WARNING, " Warnings from sqlite3_log() "},
    {OV_ERR_SQLITE_ROW, "sqlite3_step() has another row ready"},
};

// The trailing space in the text for OV_ERR_FT_NO_SPACE is returned too, and a test expects it.
const Entry kFtTexts[] = {
    {OV_ERR_FT_TRANSID_EMPTY, "transid不能为空"},
    {OV_ERR_FT_FILE_NOT_FOUND, "文件不存在"},
    {OV_ERR_FT_LOCAL_OPEN, "本地文件不能打开"},
    {OV_ERR_FT_FILE_IO, "文件读写错误"},
    {OV_ERR_FT_STOPPED, "手工停止"},
    {OV_ERR_FT_DIGEST_MISMATCH, "文件校验失败"},
    {OV_ERR_FT_PROTOCOL, "传输协议错误"},
    {OV_ERR_FT_EMPTY_CONTENT, "传输内容为空"},
    {OV_ERR_FT_SERVER_INTERNAL, "服务器内部发生错误"},
    {OV_ERR_FT_SERVER_FILE_NOT_FOUND, "服务器上对应的文件不存在"},
    {OV_ERR_FT_PASSPORT, "通行证校验错误"},
    {OV_ERR_FT_EXPIRED, "文件过期"},
    {OV_ERR_FT_NO_SPACE, "个人空间不足 "},
    {OV_ERR_FT_UPLOAD_UNFINISHED, "下载了并没有上传完成的文件"},
};

// Some texts also occur in kFtTexts, so a text alone does not tell which code it came from.
const Entry kTopicTexts[] = {
    {OV_ERR_TOPIC_BAD_REQUEST, "错误的请求"},
    {OV_ERR_TOPIC_FORBIDDEN, "操作或访问受限"},
    {OV_ERR_TOPIC_SERVER_INTERNAL, "服务器内部发生错误"},
    {OV_ERR_TOPIC_CMS_CONNECT, "话题服务器与CMS服务器内部连接错误"},
    {OV_ERR_TOPIC_PASSPORT, "通行证校验错误"},
};

const Entry kScheduleTexts[] = {
    {OV_ERR_SCHEDULE_NOT_MEMBER, "请求者非该日程成员"},
    {OV_ERR_SCHEDULE_UPLOAD_FAILED, "上传文件失败"},
    {OV_ERR_SCHEDULE_PASSPORT, "验证passport失败未授权的访问"},
    {OV_ERR_SCHEDULE_BAD_HTTP, "HTTP请求格式错误！"},
    {OV_ERR_SCHEDULE_NOT_AFFAIR_MEMBER, "不是该事务的有效成员！"},
    {OV_ERR_SCHEDULE_BAD_JSON, "json格式不正确，请仔细检查"},
    {OV_ERR_SCHEDULE_JSON_HEADER, "json头部数据不完整，type、subtype或者passport不存在"},
    {OV_ERR_SCHEDULE_NO_SERVICE, "请求的服务类型不存在"},
    {OV_ERR_SCHEDULE_JSON_TYPE, "json成员数据类型错误"},
    {OV_ERR_SCHEDULE_POST_INCOMPLETE, "POST请求数据不完整，请检查必须项"},
    {OV_ERR_SCHEDULE_PULL_INCOMPLETE, "PULL请求数据不完整，请检查必须项"},
    {OV_ERR_SCHEDULE_READIT_INCOMPLETE, "READIT请求数据不完整，请检查必须项"},
    {OV_ERR_SCHEDULE_REPLY_INCOMPLETE, "REPLY请求数据不完整，请检查必须项"},
    {OV_ERR_SCHEDULE_UPDATE_INCOMPLETE, "UPDATE请求数据不完整，请检查必须项"},
    {OV_ERR_SCHEDULE_UPDATE_NO_ITEM, "UPDATE请求数据项不足，至少提供除ID外的任意数据项"},
    {OV_ERR_SCHEDULE_PULL_BAD_ITEM, "PULL请求中有错误的数据项"},
    {OV_ERR_SCHEDULE_DB_HANDLE, "获取数据库连接句柄失败"},
    {OV_ERR_SCHEDULE_DB_UNKNOWN, "未知的数据库错误"},
    {OV_ERR_SCHEDULE_NOT_FOUND, "没有找到指定的日程"},
    {OV_ERR_SCHEDULE_TOO_FEW_MEMBERS, "日程更新没有足够的成员"},
    {OV_ERR_SCHEDULE_AFFAIR_UPDATE, "事务更新失败，数据库中没有对应的记录"},
    {OV_ERR_SCHEDULE_AFFAIR_CREATE, "事务创建失败，请检查数据库约束条件"},
    {OV_ERR_SCHEDULE_AFFAIR_REPLY, "事务回复失败，请检查数据库约束条件"},
    {OV_ERR_SCHEDULE_AFFAIR_READ, "事务已读状态设置失败"},
    {OV_ERR_SCHEDULE_RPC_EMPTY, "远程调用未返回有效信息"},
    {OV_ERR_SCHEDULE_RPC_FAILED, "远程调用请求异常"},
    {OV_ERR_SCHEDULE_PUSH_FAILED, "消息推送失败"},
};

// One range of codes; a code without an entry is logged unless log_format is null.
struct Range {
    // Both bounds belong to the range. They are unsigned to match the converted code in
    // ov_err2str.
    unsigned low;
    unsigned high;
    // Borrowed pointer to the first entry; the table must outlive the range, as the static tables
    // here do.
    const Entry* entries;
    std::size_t count;
    // Used as a format with the code as its one argument, so it must hold exactly one %d.
    const char* log_format;
};

// Takes the table by reference to an array, so the compiler supplies N and the count cannot drift
// from the table when entries are added or removed.
template <std::size_t N>
constexpr Range range(unsigned low, unsigned high, const Entry (&entries)[N], const char* log_format)
{
    return Range{low, high, entries, N, log_format};
}

// The ranges must not overlap, because the search ends in the first one that holds the code. Codes
// in the gaps, such as 20 or 699, reach the last line of ov_err2str. A new entry whose code lies
// outside the bounds of its range would never be found.
const Range kRanges[] = {
    range(1, 9, kNetworkTexts, "get net_error>> undefined! code=%d"),
    range(51, 99, kCommonTexts, "get common_logic_error>> undefined! code=%d"),
    range(200, 698, kHttpTexts, "get common_logic_error>> undefined! code=%d"),
    range(1000, 1200, kSqliteTexts, nullptr),
    range(10000, 10999, kFtTexts, "get sdk_module_ft_error>> undefined! code=%d"),
    range(11000, 11999, kTopicTexts, "get sdk_module_topic_error>> undefined! code=%d"),
    range(12000, 12999, kScheduleTexts, "get sdk_module_schedule_error>> undefined! code=%d"),
};

const char kUndefined[] = "Undefined error, Please contact developer...";

// Gives the same pointer whether or not it logs, so callers cannot tell the two cases apart by the
// result.
const char* undefined(const char* log_format, int code)
{
    if (log_format) {
        kqwf::log::get_logger("common")->log(kqwf::log::LV_ERROR, log_format, code);
    }
    return kUndefined;
}

} // namespace

const char* ov_err2str(int code)
{
    if (code == 0) {
        return "OK";
    }
    // With a 32-bit unsigned, -1 becomes 4294967295, far above the highest bound of 12999.
    const unsigned value = unsigned(code); // a negative code belongs to no range
    for (const Range& r : kRanges) {
        if (value < r.low || value > r.high) {
            continue;
        }
        for (std::size_t i = 0; i < r.count; ++i) {
            if (r.entries[i].code == code) {
                return r.entries[i].text;
            }
        }
        // The code lies in this range but has no entry. For 1101 the format is null and nothing is
        // logged; for 10000 the ft message is.
        return undefined(r.log_format, code);
    }
    // Reached by negative codes and by those between or above the ranges; this case is always
    // logged.
    return undefined("ov_err2str:: undefined error and range! code=%d", code);
}
