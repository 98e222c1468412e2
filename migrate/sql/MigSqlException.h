#pragma once

// The one exception of the migration program's database layer: a SQLite result
// code (or 1000 for the wrapper's own checks) and the message
// "<code name>[<code>]: <detail>". Caught by value.
class MigSqlException {
public:
    static constexpr int kWrapperError = 1000;

    // detail may be null (read as empty); with freeDetail the detail was
    // allocated by SQLite and is freed once the message is made.
    MigSqlException(int errorCode, const char* detail, bool freeDetail = false);
    MigSqlException(const MigSqlException& other);
    MigSqlException& operator=(const MigSqlException&) = delete;
    virtual ~MigSqlException();

    int errorCode() const { return m_code; }
    const char* errorMessage() const { return m_message ? m_message : ""; }

    static const char* errorCodeAsString(int code);

private:
    int m_code;
    char* m_message;
};
