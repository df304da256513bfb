#pragma once

#include "data/statementwatchdog.h"

#include <atomic>

class QSqlDatabase;
class QSqlQuery;

// Bounds every statement on one connection by a number of seconds, on every engine: SQLite
// through a progress handler that interrupts the statement once its time is up; ODBC through the
// statement's query time-out, and a cancel from another thread a little later for drivers that
// ignore it.
class StatementTimer
{
public:
    StatementTimer();
    ~StatementTimer();
    StatementTimer(const StatementTimer &) = delete;
    StatementTimer &operator=(const StatementTimer &) = delete;

    // What a driver that ignores its query time-out gets before it is cancelled.
    static constexpr int CancelMarginSeconds = 1;

    int limitSeconds() const { return m_limitSeconds; }
    void setLimitSeconds(int seconds) { m_limitSeconds = seconds; }

    // Lets statements on an open SQLite connection be interrupted. False when Qt's SQLite is not
    // the library this program links (then its statements run without a limit).
    bool attachSqlite(const QSqlDatabase &database);
    void detachSqlite(const QSqlDatabase &database);

    // Starts the clock for the statement the query is about to run; odbc: on a QODBC connection.
    void start(const QSqlQuery &query, bool odbc);
    // Stops it; true when the statement ran out of time.
    bool stop();

private:
    static int onSqliteProgress(void *timer);

    // Nanoseconds of the steady clock; 0 while no statement runs.
    std::atomic<long long> m_deadline{0};
    std::atomic<bool> m_expired{false};
    StatementWatchdog m_watchdog;
    bool m_watched = false;
    int m_limitSeconds = 10;
};
