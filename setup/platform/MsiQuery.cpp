/*
 * Wraps libmsi's reference-counted objects so that each reference is dropped with its C++ owner. A
 * MsiDatabase is opened first, a MsiQuery prepares and executes its statement on it in the
 * constructor, and fetch then hands out one MsiRow at a time. Nothing throws on a library error: a
 * database that does not open leaves a null handle, the query on it stays empty, and its fetch
 * gives an invalid row.
 */
#include "setup/platform/MsiQuery_p.h"

#include <libmsi.h>

namespace setup {

// Takes over the caller's reference; null makes an invalid row.
MsiRow::MsiRow(LibmsiRecord* record) : m_record(record) {}

MsiRow::~MsiRow()
{
    if (m_record)
        g_object_unref(m_record);
}

MsiRow::MsiRow(MsiRow&& other) noexcept : m_record(other.m_record)
{
    // Without this both rows would drop the same reference.
    other.m_record = nullptr;
}

MsiRow& MsiRow::operator=(MsiRow&& other) noexcept
{
    if (this != &other) {
        if (m_record)
            g_object_unref(m_record);
        m_record = other.m_record;
        other.m_record = nullptr;
    }
    return *this;
}

bool MsiRow::isNull(unsigned field) const
{
    return !m_record || libmsi_record_is_null(m_record, field);
}

bool MsiRow::getString(unsigned field, std::string& text, size_t maxLength) const
{
    if (isNull(field))
        return false;
    gchar* value = libmsi_record_get_string(m_record, field);
    if (!value)
        return false;
    // text is overwritten before the length check, so it holds the long value even when the result
    // is false.
    text = value;
    g_free(value);
    return text.size() <= maxLength;
}

int MsiRow::getInt(unsigned field) const
{
    return m_record ? libmsi_record_get_int(m_record, field) : 0;
}

bool MsiRow::getStream(unsigned field, std::string& bytes, size_t maxBytes) const
{
    if (!m_record)
        return false;
    GError* error = nullptr;
    GInputStream* stream = libmsi_record_get_stream(m_record, field);
    if (!stream)
        return false;
    bytes.clear();
    char block[65536];
    gssize n = 0;
    // The loop stops with n at 0 at the end, negative on an error, and still positive when the
    // block just read would pass maxBytes. Only 0 counts as success, and on failure bytes may hold
    // the blocks before it.
    while ((n = g_input_stream_read(stream, block, sizeof block, nullptr, &error)) > 0 &&
           bytes.size() + static_cast<size_t>(n) <= maxBytes)
        bytes.append(block, static_cast<size_t>(n));
    const bool ok = n == 0 && !error;
    if (error)
        g_error_free(error);
    g_object_unref(stream);
    return ok;
}

MsiDatabase::MsiDatabase(const std::string& path)
{
    GError* error = nullptr;
    m_db = libmsi_database_new(path.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, &error);
    if (error)
        g_error_free(error);
}

MsiDatabase::~MsiDatabase()
{
    if (m_db)
        g_object_unref(m_db);
}

MsiQuery::MsiQuery(const MsiDatabase& db, const char* sql)
{
    run(db, sql, nullptr);
}

MsiQuery::MsiQuery(const MsiDatabase& db, const char* sql, const std::string& parameter)
{
    LibmsiRecord* parameters = libmsi_record_new(1);
    // If the value cannot be bound the statement is not run, and ok() stays false.
    if (parameters && libmsi_record_set_string(parameters, 1, parameter.c_str()))
        run(db, sql, parameters);
    if (parameters)
        g_object_unref(parameters);
}

MsiQuery::~MsiQuery()
{
    if (!m_query)
        return;
    libmsi_query_close(m_query, nullptr);
    g_object_unref(m_query);
}

void MsiQuery::run(const MsiDatabase& db, const char* sql, LibmsiRecord* parameters)
{
    if (!db.isOpen())
        return;
    GError* error = nullptr;
    LibmsiQuery* query = libmsi_query_new(db.handle(), sql, &error);
    // m_query is set only after a successful execute, so a query that is not null can be fetched
    // from.
    if (query && !error && libmsi_query_execute(query, parameters, &error) && !error) {
        m_query = query;
        return;
    }
    if (error)
        g_error_free(error);
    if (query)
        g_object_unref(query);
}

MsiRow MsiQuery::fetch()
{
    if (!m_query)
        return MsiRow(nullptr);
    GError* error = nullptr;
    LibmsiRecord* record = libmsi_query_fetch(m_query, &error);
    if (error) {
        g_error_free(error);
        if (record)
            g_object_unref(record);
        return MsiRow(nullptr);
    }
    // At the end of the rows the record is null without an error, which makes the invalid row that
    // ends the callers' loops.
    return MsiRow(record);
}

} // namespace setup
