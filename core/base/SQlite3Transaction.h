#pragma once

class SQlite3Connection;

// Scope guard: BEGIN on construction; on destruction COMMIT when the
// connection's last result was a success, else ROLLBACK. A COMMIT that fails
// is rolled back, so no transaction is left open.
class SQlite3Transaction {
public:
    explicit SQlite3Transaction(SQlite3Connection* connection);
    ~SQlite3Transaction();
    SQlite3Transaction(const SQlite3Transaction&) = delete;
    SQlite3Transaction& operator=(const SQlite3Transaction&) = delete;

    // Commits now (once); the destructor then does nothing. Returns SQLite's result.
    int commit();

private:
    void end();

    SQlite3Connection* m_connection;
    bool m_begun = false;
    bool m_committed = false;
};
