#pragma once

namespace kqwf {

class SQlite3Connection;

// Begins a transaction when made; when it goes, commits if the connection's
// most recent result is a success, else rolls back. A failed COMMIT is rolled
// back as well.
class SQlite3Transaction {
public:
    explicit SQlite3Transaction(SQlite3Connection& connection);
    ~SQlite3Transaction();
    SQlite3Transaction(const SQlite3Transaction&) = delete;
    SQlite3Transaction& operator=(const SQlite3Transaction&) = delete;

private:
    void rollback();

    SQlite3Connection& m_connection;
    bool m_begun = false;
};

}  // namespace kqwf
