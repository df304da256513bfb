#pragma once

class DbConnection;

// Runs the statements of one lookup in one read transaction: SQLite checks the file once
// instead of at every statement, and every engine reads one state of the data. Only reads run
// inside, so nothing is held once it ends: it commits when it goes out of scope.
class ReadTransaction
{
public:
    explicit ReadTransaction(DbConnection *connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

    bool isActive() const { return m_active; }

private:
    DbConnection *m_connection;
    bool m_active = false;
};
