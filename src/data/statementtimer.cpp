/*
 * Bounds one statement at a time on a connection. start() turns limitSeconds into a deadline and,
 * for ODBC, gives the driver a query time-out; stop() clears the deadline and reports whether time
 * ran out. On SQLite, attachSqlite() installs onSqliteProgress, which reads the atomic deadline
 * and sets the expired flag while the statement runs; without the attachment, SQLite statements
 * are not interrupted.
 */
#include "data/statementtimer.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstring>

namespace {

// How many virtual machine steps SQLite runs between two looks at the clock.
constexpr int ProgressSteps = 1000;

// Gives the same unit and epoch as m_deadline, so the progress handler compares two plain
// integers.
long long nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               StatementTimer::Clock::now().time_since_epoch())
        .count();
}

sqlite3 *sqliteHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    // Only Qt's SQLite driver reports a handle of type "sqlite3*"; any other driver gives null
    // here.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Qt's ODBC driver hands the statement handle out as a void pointer.
SQLHANDLE odbcStatement(const QSqlQuery &query)
{
    if (!query.result())
        return nullptr;
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return nullptr;
    return *static_cast<const SQLHANDLE *>(handle.constData());
}

} // namespace

StatementTimer::StatementTimer() = default;

StatementTimer::~StatementTimer() = default;

// The handle is only safe to hand to our SQLite when both are the same release: Debian's Qt
// uses the system library, a Qt with its own copy may not.
bool StatementTimer::attachSqlite(const QSqlDatabase &database)
{
    sqlite3 *handle = sqliteHandle(database);
    if (!handle)
        return false;
    QSqlQuery version(database);
    if (!version.exec(QStringLiteral("SELECT sqlite_version()")) || !version.next() ||
        version.value(0).toString() != QLatin1String(sqlite3_libversion()))
        return false;
    // Ends the version query so it does not stay active on the connection.
    version.finish();
    // SQLite calls the handler with this pointer every ProgressSteps steps until it is detached,
    // so the timer must be detached before it is destroyed.
    sqlite3_progress_handler(handle, ProgressSteps, &StatementTimer::onSqliteProgress, this);
    return true;
}

void StatementTimer::detachSqlite(const QSqlDatabase &database)
{
    if (sqlite3 *handle = sqliteHandle(database))
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}

void StatementTimer::start(const QSqlQuery &query, int odbcQuerySeconds)
{
    m_expired = false;
    const auto started = Clock::now();
    // Example: a 10 s limit started at t gives t + 10 s, kept as nanoseconds so the handler can
    // read it from an atomic.
    const auto deadline = started + std::chrono::seconds(m_limitSeconds);
    m_deadline =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    // Zero marks SQLite, where only the progress handler bounds the statement.
    m_odbc = odbcQuerySeconds > 0;
    if (!m_odbc)
        return;
    m_odbcDeadline = started + std::chrono::seconds(odbcQuerySeconds);
    if (SQLHANDLE statement = odbcStatement(query))
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(odbcQuerySeconds)),
                       SQL_IS_UINTEGER);
}

bool StatementTimer::stop()
{
    // The time-out is inferred from elapsed time: 30 s given and 30.2 s elapsed counts as expired.
    if (m_odbc && Clock::now() >= m_odbcDeadline)
        m_expired = true;
    m_odbc = false;
    // A zero deadline makes the handler return 0, so statements run outside start() and stop() are
    // not interrupted.
    m_deadline = 0;
    return m_expired;
}

int StatementTimer::onSqliteProgress(void *timer)
{
    auto *self = static_cast<StatementTimer *>(timer);
    const long long deadline = self->m_deadline;
    // A non-zero return makes SQLite abort the running statement.
    if (deadline == 0 || nowNanoseconds() < deadline)
        return 0;
    self->m_expired = true;
    return 1;
}
