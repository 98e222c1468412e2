#pragma once

#include <memory>
#include <string>

typedef struct _LibmsiDatabase LibmsiDatabase;
typedef struct _LibmsiQuery LibmsiQuery;
typedef struct _LibmsiRecord LibmsiRecord;

namespace setup {

// One row of a query; fields are numbered from 1.
class MsiRow {
public:
    explicit MsiRow(LibmsiRecord* record);
    ~MsiRow();
    MsiRow(MsiRow&& other) noexcept;
    MsiRow& operator=(MsiRow&& other) noexcept;
    MsiRow(const MsiRow&) = delete;
    MsiRow& operator=(const MsiRow&) = delete;

    bool valid() const { return m_record != nullptr; }
    bool isNull(unsigned field) const;
    // False for a null field or one longer than maxLength bytes.
    bool getString(unsigned field, std::string& text, size_t maxLength) const;
    int getInt(unsigned field) const;
    // A stream field's bytes; false when it is no stream or exceeds maxBytes.
    bool getStream(unsigned field, std::string& bytes, size_t maxBytes) const;

private:
    LibmsiRecord* m_record;
};

// A package opened read-only.
class MsiDatabase {
public:
    explicit MsiDatabase(const std::string& path);
    ~MsiDatabase();
    MsiDatabase(const MsiDatabase&) = delete;
    MsiDatabase& operator=(const MsiDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    LibmsiDatabase* handle() const { return m_db; }

private:
    LibmsiDatabase* m_db = nullptr;
};

// A prepared and executed view. Values reach the query only as bound
// parameters ("?" markers), never as part of its text.
class MsiQuery {
public:
    MsiQuery(const MsiDatabase& db, const char* sql);
    MsiQuery(const MsiDatabase& db, const char* sql, const std::string& parameter);
    ~MsiQuery();
    MsiQuery(const MsiQuery&) = delete;
    MsiQuery& operator=(const MsiQuery&) = delete;

    bool ok() const { return m_query != nullptr; }
    // An invalid row at the end or on failure.
    MsiRow fetch();

private:
    void run(const MsiDatabase& db, const char* sql, LibmsiRecord* parameters);

    LibmsiQuery* m_query = nullptr;
};

} // namespace setup
