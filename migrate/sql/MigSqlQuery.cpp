/*
 * Walks the rows of a statement that was already stepped once, so callers test eof, read fields,
 * then call nextRow. An owning query finalizes its statement, while a borrowing one leaves that to
 * the MigSqlStatement. Moving hands over both the handle and the ownership, and checkVM makes any
 * later read of the emptied source throw.
 */
#include "migrate/sql/MigSqlQuery.h"

#include "migrate/sql/MigSqlException.h"

#include <sqlite3.h>

MigSqlQuery::MigSqlQuery() = default;

MigSqlQuery::MigSqlQuery(sqlite3* db, sqlite3_stmt* vm, bool eof, bool ownVM)
    : m_db(db), m_vm(vm), m_eof(eof), m_cols(sqlite3_column_count(vm)), m_ownVM(ownVM)
{}

MigSqlQuery::MigSqlQuery(MigSqlQuery&& other) noexcept
{
    takeOver(other);
}

MigSqlQuery& MigSqlQuery::operator=(MigSqlQuery&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old statement is released before its handle is overwritten; its error is dropped because
    // this operator is noexcept.
    try {
        finalize();
    } catch (const MigSqlException&) {
    }
    takeOver(other);
    return *this;
}

MigSqlQuery::~MigSqlQuery()
{
    try {
        finalize();
    } catch (const MigSqlException&) {
    }
}

void MigSqlQuery::takeOver(MigSqlQuery& other) noexcept
{
    m_db = other.m_db;
    m_vm = other.m_vm;
    m_eof = other.m_eof;
    m_cols = other.m_cols;
    m_ownVM = other.m_ownVM;
    // Without this the source's destructor would finalize the same statement again.
    other.m_vm = nullptr;
    other.m_eof = true;
    other.m_cols = 0;
    other.m_ownVM = false;
}

bool MigSqlQuery::eof() const
{
    checkVM();
    return m_eof;
}

void MigSqlQuery::nextRow()
{
    checkVM();
    const int rc = sqlite3_step(m_vm);
    if (rc == SQLITE_DONE) {
        m_eof = true;
        return;
    }
    if (rc == SQLITE_ROW)
        return;
    // The query ends here. A statement that is not ours is only reset: its
    // MigSqlStatement still holds it.
    m_eof = true;
    int code;
    // Both calls return the error of the failed step. After finalizing, the null handle keeps the
    // destructor from releasing it twice.
    if (m_ownVM) {
        code = sqlite3_finalize(m_vm);
        m_vm = nullptr;
    } else {
        code = sqlite3_reset(m_vm);
    }
    throw MigSqlException(code, sqlite3_errmsg(m_db));
}

int MigSqlQuery::fieldDataType(int field) const
{
    checkVM();
    // With two columns, fields 0 and 1 pass and 2 throws; SQLite leaves the result for an index
    // out of range undefined.
    if (field < 0 || field > m_cols - 1)
        throw MigSqlException(MigSqlException::kWrapperError, "Invalid field index requested");
    return sqlite3_column_type(m_vm, field);
}

int MigSqlQuery::getIntField(int field, int nullValue) const
{
    // sqlite3_column_int gives 0 for NULL, so the type is tested first to tell it from a stored 0.
    if (fieldDataType(field) == SQLITE_NULL)
        return nullValue;
    return sqlite3_column_int(m_vm, field);
}

const char* MigSqlQuery::getStringField(int field, const char* nullValue) const
{
    if (fieldDataType(field) == SQLITE_NULL)
        return nullValue;
    // The text belongs to the statement and lasts only until the next step, reset or finalize;
    // copy it to keep it.
    return reinterpret_cast<const char*>(sqlite3_column_text(m_vm, field));
}

void MigSqlQuery::finalize()
{
    if (!m_vm || !m_ownVM)
        return;
    const int rc = sqlite3_finalize(m_vm);
    // Cleared before the throw, since sqlite3_finalize frees the statement even when it returns an
    // error.
    m_vm = nullptr;
    if (rc != SQLITE_OK)
        throw MigSqlException(rc, sqlite3_errmsg(m_db));
}

void MigSqlQuery::checkVM() const
{
    if (!m_vm)
        throw MigSqlException(MigSqlException::kWrapperError, "Null Virtual Machine pointer");
}
