#pragma once

#include <atomic>
#include <chrono>

class QSqlDatabase;
class QSqlQuery;

// Bounds every statement on one connection by a number of seconds, on every engine: SQLite
// through a progress handler that interrupts the statement once its time is up; ODBC through the
// statement's query time-out, which the driver itself keeps. Nothing here calls into a driver
// from another thread: FreeTDS and unixODBC free a statement's diagnostics unlocked while a
// cancel from elsewhere runs.
class StatementTimer
{
public:
    StatementTimer();
    ~StatementTimer();
    StatementTimer(const StatementTimer &) = delete;
    StatementTimer &operator=(const StatementTimer &) = delete;

    using Clock = std::chrono::steady_clock;

    int limitSeconds() const { return m_limitSeconds; }
    void setLimitSeconds(int seconds) { m_limitSeconds = seconds; }

    // Lets statements on an open SQLite connection be interrupted. False when Qt's SQLite is not
    // the library this program links (then its statements run without a limit).
    bool attachSqlite(const QSqlDatabase &database);
    void detachSqlite(const QSqlDatabase &database);

    // Starts the clock for the statement the query is about to run; odbcQuerySeconds: the query
    // time-out an ODBC statement gets (0 on SQLite).
    void start(const QSqlQuery &query, int odbcQuerySeconds);
    // Stops it; true when the statement ran out of time: on ODBC, when it ran as long as the
    // driver was told to wait.
    bool stop();

private:
    static int onSqliteProgress(void *timer);

    // Nanoseconds of the steady clock; 0 while no statement runs.
    std::atomic<long long> m_deadline{0};
    std::atomic<bool> m_expired{false};
    // When the driver's query time-out runs out; unset on SQLite.
    Clock::time_point m_odbcDeadline;
    bool m_odbc = false;
    int m_limitSeconds = 10;
};
