#include "core/base/SQlite3Transaction.h"

#include "core/base/SQlite3Connection.h"

#include <sqlite3.h>

namespace {

// A row read last (100) or a finished step (101) leave these codes behind
// without anything having failed.
bool lastStepSucceeded(int code)
{
    return code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE;
}

} // namespace

SQlite3Transaction::SQlite3Transaction(SQlite3Connection* connection) : m_connection(connection)
{
    m_begun = m_connection->execute_cached("BEGIN TRANSACTION") == SQLITE_OK;
}

SQlite3Transaction::~SQlite3Transaction()
{
    if (!m_begun || m_committed)
        return;
    // The error handler may throw on fatal codes; a destructor must not.
    try {
        end();
    } catch (...) {
    }
}

int SQlite3Transaction::commit()
{
    if (!m_begun || m_committed)
        return SQLITE_MISUSE;
    m_committed = true;
    const int rc = m_connection->execute_cached("COMMIT");
    if (rc != SQLITE_OK)
        m_connection->execute_cached("ROLLBACK");
    return rc;
}

void SQlite3Transaction::end()
{
    if (!lastStepSucceeded(m_connection->error_code())) {
        m_connection->execute_cached("ROLLBACK");
        return;
    }
    if (m_connection->execute_cached("COMMIT") != SQLITE_OK)
        m_connection->execute_cached("ROLLBACK");
}
