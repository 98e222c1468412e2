// The cache's writes of work items, replies and their attributes.
#include "sdk/litework/cache/lw_database.h"

#include "sdk/litework/attribute_ids.h"
#include "sdk/litework/cache/lw_records.h"
#include "sdk/litework/cache/lw_statements_p.h"
#include "sdk/litework/lw_round_trip.h"

#include "base/log/logger.h"
#include "base/sqlite/sqlite3_command.h"
#include "base/sqlite/sqlite3_transaction.h"

namespace ov {
namespace litework {
namespace {

// A work or reply row: five values in column order, binding stops at the
// first failure. False when the row was not written.
bool run_row(kqwf::SQlite3Command& command, const int64_t (&values)[5])
{
    // The same prepared command runs once per record in save_work_records(), so it is reset before
    // new values are bound.
    command.reset();
    for (int i = 0; i < 5; ++i) {
        if (!command.bind_int64(i, values[i])) {
            break;
        }
    }
    // execute() reports success as 0; the callers pass the result on to count_failure().
    return command.execute() == 0;
}

// An attribute row through the prepared replace statement; false when it was not written.
bool run_attribute(kqwf::SQlite3Command& command, int64_t cateid, int32_t attrid, int64_t masterid,
                   int64_t slaveid, int64_t value, const char* strval, int64_t ctime, int64_t mtime)
{
    // The positions below follow the column list of kSaveAttribute. The statement replaces, so a
    // row with the same cateid, attrid, masterid and slaveid gives way to this one, including its
    // ctime.
    command.reset();
    command.bind_int64(0, cateid);
    command.bind_int(1, attrid);
    command.bind_int64(2, masterid);
    command.bind_int64(3, slaveid);
    command.bind_int64(4, value);
    command.bind_text(5, strval ? strval : "", 0);
    command.bind_int64(6, ctime);
    command.bind_int64(7, mtime);
    return command.execute() == 0;
}

// Unpacks the attribute for the overload above; the id is narrowed because the statement binds it
// as a 32-bit integer.
bool run_attribute(kqwf::SQlite3Command& command, const IAttribute& attribute)
{
    return run_attribute(command, attribute.cateid(), static_cast<int32_t>(attribute.attrid()),
                         attribute.masterid(), attribute.slaveid(), attribute.value(), attribute.strval(),
                         attribute.ctime(), attribute.mtime());
}

} // namespace

void CLWDatabase::replace_work_row(int64_t workid, int32_t type, int32_t status, int64_t ctime, int64_t mtime)
{
    kqwf::SQlite3Command command(connection(), sql::kSaveWork);
    // The braces widen type and status to 64 bits, so one helper serves both work and reply rows.
    // A failed write shows only in the failure counter.
    count_failure(run_row(command, {workid, type, status, ctime, mtime}));
}

void CLWDatabase::replace_reply_row(int64_t workid, int64_t replyid, int32_t status, int64_t ctime,
                                    int64_t mtime)
{
    kqwf::SQlite3Command command(connection(), sql::kSaveReply);
    count_failure(run_row(command, {workid, replyid, status, ctime, mtime}));
}

void CLWDatabase::save_attribute(int64_t cateid, int32_t attrid, int64_t masterid, int64_t slaveid,
                                 int64_t value, const char* strval, int64_t ctime, int64_t mtime)
{
    kqwf::SQlite3Command command(connection(), sql::kSaveAttribute);
    count_failure(run_attribute(command, cateid, attrid, masterid, slaveid, value, strval, ctime, mtime));
}

void CLWDatabase::save_attribute(const IAttribute* attribute)
{
    if (!attribute) {
        return;
    }
    kqwf::SQlite3Command command(connection(), sql::kSaveAttribute);
    count_failure(run_attribute(command, *attribute));
}

void CLWDatabase::save_attributes(const std::vector<AttributePtr>& attributes)
{
    if (attributes.empty()) {
        return;
    }
    // Prepared once for the whole list; the overload below resets and reuses it for each
    // attribute.
    kqwf::SQlite3Command command(connection(), sql::kSaveAttribute);
    save_attributes(command, attributes);
}

void CLWDatabase::save_attributes(kqwf::SQlite3Command& command, const std::vector<AttributePtr>& attributes)
{
    for (const AttributePtr& attribute : attributes) {
        // A null entry is passed over without counting as a failed write, so it does not hold back
        // the cursors of a pull.
        if (attribute) {
            count_failure(run_attribute(command, *attribute));
        }
    }
}

void CLWDatabase::save_work(int64_t workid, int32_t type, int64_t ctime,
                            const std::vector<AttributePtr>& attributes)
{
    // The transaction lasts as long as this object, so it has to be declared before the first
    // write and stay in scope until the last.
    kqwf::SQlite3Transaction transaction(connection());
    replace_work_row(workid, type, 0, ctime, 0);
    save_attributes(attributes);
}

void CLWDatabase::save_work_records(const std::vector<work_record>& works)
{
    if (works.empty()) {
        return;
    }
    // A pull brings thousands of rows: each statement is prepared once.
    kqwf::SQlite3Command row(connection(), sql::kSaveWork);
    // Shared by the attributes of all works in the list, next to the row statement above.
    kqwf::SQlite3Command attribute(connection(), sql::kSaveAttribute);
    for (const work_record& work : works) {
        // A failed row is counted but does not stop the loop: the work's attributes and the works
        // after it are still written.
        count_failure(run_row(row, {work.workid, work.type, work.status, work.ctime, work.mtime}));
        save_attributes(attribute, work.attributes);
    }
}

void CLWDatabase::save_works(const std::vector<work_record>& works)
{
    kqwf::SQlite3Transaction transaction(connection());
    save_work_records(works);
}

void CLWDatabase::save_work_pull(const std::vector<work_record>& works,
                                 const std::vector<work_record>& changed,
                                 const std::vector<AttributePtr>& personal, const std::function<void()>& then)
{
    const int64_t started = now_ms();
    // The counter is never set back, so the pull compares it with its value at the start. With 4
    // earlier failures, a count still at 4 after saving lets then() run, while 5 skips it.
    const uint64_t failed = m_failedWrites;
    kqwf::SQlite3Transaction transaction(connection());
    save_work_records(works);
    // Saved second on purpose of order: when a work is in both lists, the changed row replaces the
    // pulled one, and so do attributes with the same key. Pulled attributes that the changed
    // record lacks stay.
    save_work_records(changed);
    save_attributes(personal);
    // An empty function must not be called, hence the first test. then() runs while the
    // transaction is open, so what it writes belongs to the same transaction as the rows.
    if (then && m_failedWrites == failed) {
        then();
    }
    // Logged before the transaction object is destroyed, so the time excludes the end of the
    // transaction.
    kqwf::log::get_logger("litework")
        ->log(kqwf::log::LV_INFO, "db.save_work_pull >> used %d millionseconds \r\n",
              static_cast<int>(now_ms() - started));
}

void CLWDatabase::save_replys(const std::vector<reply_record>& replys)
{
    for (const reply_record& reply : replys) {
        // Declared inside the loop, so each transaction ends before the next reply begins. Outside
        // it, all replies would share one.
        kqwf::SQlite3Transaction transaction(connection());
        replace_reply_row(reply.workid, reply.replyid, reply.status, reply.ctime, reply.mtime);
        save_attributes(reply.attributes);
    }
}

void CLWDatabase::save_work_update(int64_t workid, int64_t mtime, const IAttribute* title,
                                   const IAttribute* content, const std::vector<AttributePtr>& attachments,
                                   const std::vector<AttributePtr>& custom)
{
    kqwf::SQlite3Transaction transaction(connection());
    if (title) {
        // The title row's key is the work id as cateid and masterid, with slaveid 0. The content
        // row differs only in its attrid.
        update_attribute_strval(workid, kAttrTitle, workid, 0, mtime, title->strval());
    }
    if (content) {
        update_attribute_strval(workid, kAttrContent, workid, 0, mtime, content->strval());
    }
    // Must come before the new attachments are saved: it withdraws every attachment row of the
    // work whose value is 0 or more and would hit the new ones too. An attachment sent again under
    // the same key then replaces its withdrawn row.
    remove_attachments(workid, mtime);
    save_attributes(custom);
    save_attributes(attachments);
    touch_work(workid, mtime);
}

// The tables are not linked by a foreign key, so the attributes need their own delete. No
// transaction is opened here; a caller that wants both deletes to succeed or fail together has to
// hold one.
void CLWDatabase::delete_work(int64_t workid)
{
    kqwf::SQlite3Command work(connection(), sql::kDeleteWork);
    work.bind_int64(0, workid);
    work.execute();
    kqwf::SQlite3Command attributes(connection(), sql::kDeleteWorkAttributes);
    attributes.bind_int64(0, workid);
    attributes.execute();
}

} // namespace litework
} // namespace ov
