#include "base/sqlite/sqlite3_transaction.h"

#include "base/sqlite/sqlite3_connection.h"

#include <sqlite3.h>

namespace kqwf {

SQlite3Transaction::SQlite3Transaction(SQlite3Connection& connection)
    : m_connection(connection)
{
    const int rc = connection.is_open()
                       ? sqlite3_exec(connection.handle(), "BEGIN TRANSACTION", nullptr, nullptr, nullptr)
                       : SQLITE_MISUSE;
    connection.log_result(rc);
    m_begun = rc == SQLITE_OK;
}

SQlite3Transaction::~SQlite3Transaction()
{
    // A transaction that did not begin (e.g. inside another one) ends nothing.
    if (!m_begun)
        return;
    // A row read last (100) leaves its code behind without anything having failed.
    const int last = m_connection.errcode();
    const bool succeeded = last == SQLITE_OK || last == SQLITE_ROW || last == SQLITE_DONE;
    if (succeeded && m_connection.execute("COMMIT") == SQLITE_OK)
        return;
    rollback();
}

void SQlite3Transaction::rollback()
{
    const int rc = sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_connection.log_result(rc);
}

}  // namespace kqwf
