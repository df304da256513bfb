#include "data/dbconnection.h"

#include "data/apperror.h"
#include "data/odbcdriver.h"
#include "data/odbcdrivers.h"
#include "data/regularfile.h"
#include "data/sqlbrowser.h"
#include "data/statementtimer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <atomic>
#include <chrono>
#include <cstring>

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("results-display-%1").arg(++counter);
}

// "(local)" and "." name this machine for Microsoft's drivers; FreeTDS needs an address.
QString serverForDriver(const QString &server, OdbcDriver::Family family)
{
    if (family != OdbcDriver::Family::FreeTds)
        return server;
    const qsizetype instanceAt = server.indexOf(QLatin1Char('\\'));
    const QString host = instanceAt < 0 ? server : server.left(instanceAt);
    if (host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) != 0 &&
        host != QLatin1String("."))
        return server;
    return QStringLiteral("127.0.0.1") + (instanceAt < 0 ? QString() : server.mid(instanceAt));
}

// Which file is at a path: device and inode where there are inodes, else size and time of the
// last change. Empty when there is none.
QString fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
#endif
}

// The SQLSTATE of a failed ODBC statement, read from its handle (Qt's ODBC driver hands it out
// as a void pointer).
QString odbcState(const QSqlQuery &query)
{
    if (!query.result())
        return {};
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return {};
    SQLHANDLE statement = *static_cast<const SQLHANDLE *>(handle.constData());
    if (!statement)
        return {};
#ifdef Q_OS_WIN
    const auto diagnostic = &SQLGetDiagRecA;
#else
    const auto diagnostic = &SQLGetDiagRec;
#endif
    // Warnings (class 01) may come first; the error is the first record that is none.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[8] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(diagnostic(SQL_HANDLE_STMT, statement, record, state, &native, text,
                                      sizeof text, &length)))
            return {};
        const QString code = QString::fromLatin1(reinterpret_cast<const char *>(state));
        if (!code.startsWith(QLatin1String("01")))
            return code;
    }
}

// Whether the driver counts the connection as dead (FreeTDS does after the server's end of the
// socket closed, while the statement's own state is only a warning).
bool odbcConnectionDead(const QSqlDatabase &database)
{
    if (!database.driver())
        return false;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<SQLHANDLE>())
        return false;
    SQLHANDLE connection = *static_cast<const SQLHANDLE *>(handle.constData());
    SQLUINTEGER dead = SQL_CD_FALSE;
    return connection &&
           SQL_SUCCEEDED(
               SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

// SQLite's primary result codes that mean the file itself is gone or is no database any more.
bool sqliteLostFile(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == SQLITE_IOERR || code == SQLITE_CANTOPEN || code == SQLITE_NOTADB);
}

bool needsBraces(const QString &value)
{
    return value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
           value.contains(QLatin1Char('}'));
}

// Another program holds the file locked beyond the busy time-out (or in a way no wait resolves).
bool sqliteBusy(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

// FreeTDS ends a braced value at the first "};" and keeps doubled braces as they are: a value
// goes into braces unchanged, and one holding "};" cannot go at all.
QString freeTdsValue(const QString &value)
{
    if (!needsBraces(value))
        return value;
    return QLatin1Char('{') + value + QLatin1Char('}');
}

// What a value may not hold for the driver to read it as it was written: FreeTDS cannot carry
// "};"; a driver of unknown kind may read braces either way, so a "}" in it cannot go safely.
QString uncarriable(const QString &value, OdbcDriver::Family family)
{
    switch (family) {
    case OdbcDriver::Family::FreeTds:
        return value.contains(QLatin1String("};")) ? QStringLiteral("\"};\"") : QString();
    case OdbcDriver::Family::Microsoft:
        return {};
    case OdbcDriver::Family::Unknown:
        break;
    }
    return value.contains(QLatin1Char('}')) ? QStringLiteral("\"}\"") : QString();
}

// FreeTDS gives up on an unanswered statement at twice its query time-out (the cancel waits as
// long again), so it gets half the limit, rounded up; Microsoft's drivers end it at the limit.
int driverQuerySeconds(int limitSeconds, OdbcDriver::Family family)
{
    if (family == OdbcDriver::Family::FreeTds)
        return std::max(1, (limitSeconds + 1) / 2);
    return limitSeconds;
}

} // namespace

DbConnection::DbConnection(QObject *parent)
    : QObject(parent)
    , m_connectionName(nextConnectionName())
    , m_timer(std::make_unique<StatementTimer>())
{}

DbConnection::~DbConnection()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

bool DbConnection::isConnected() const
{
    return QSqlDatabase::contains(m_connectionName) && sqlDatabase().isOpen();
}

QSqlDatabase DbConnection::sqlDatabase() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void DbConnection::close()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    emit closing();
    QSqlDatabase db = sqlDatabase();
    if (db.isOpen() && m_dialect == SqlDialect::Sqlite)
        m_timer->detachSqlite(db);
    db.close();
    m_openedFile.clear();
}

int DbConnection::statementTimeoutSeconds() const
{
    return m_timer->limitSeconds();
}

void DbConnection::setStatementTimeoutSeconds(int seconds)
{
    m_timer->setLimitSeconds(seconds);
}

bool DbConnection::fileReplaced() const
{
    if (m_openedFile.isEmpty() || !isConnected())
        return false;
    return fileIdentity(m_database) != m_openedFile;
}

std::chrono::milliseconds DbConnection::statementBound() const
{
    const int limit = statementTimeoutSeconds();
    if (m_dialect != SqlDialect::Sqlite && driverFamily() == OdbcDriver::Family::FreeTds)
        return std::chrono::seconds(2 * driverQuerySeconds(limit, OdbcDriver::Family::FreeTds));
    return std::chrono::seconds(limit);
}

CallWatch::Scope DbConnection::watchCall() const
{
    return CallWatch::Scope(m_watch.get(), statementBound(), statementTimeoutSeconds());
}

void DbConnection::startStatement(const QSqlQuery &query)
{
    m_statementWatch.emplace(m_watch.get(), statementBound(), statementTimeoutSeconds());
    if (m_dialect == SqlDialect::Sqlite)
        m_timer->start(query, 0);
    else
        m_timer->start(query, driverQuerySeconds(statementTimeoutSeconds(), driverFamily()));
}

bool DbConnection::stopStatement()
{
    m_statementWatch.reset();
    return m_timer->stop();
}

QString DbConnection::timedOutMessage(int seconds)
{
    return QStringLiteral("ฐานข้อมูลไม่ตอบภายใน %1 วินาที").arg(seconds);
}

QString DbConnection::lockedMessage()
{
    return QStringLiteral("ฐานข้อมูลถูกใช้งานอยู่ (โปรแกรมอื่นล็อกไว้)");
}

DatabaseError DbConnection::statementError(const QSqlQuery &query, bool timedOut) const
{
    const QSqlError error = query.lastError();
    const QString state = m_dialect == SqlDialect::Sqlite ? QString() : odbcState(query);
    // HYT00 and HYT01: the driver's own time-outs, which the statement's limit set (S1T00 as
    // ODBC 2 names it, which unixODBC hands to the narrow functions).
    if (timedOut || state.startsWith(QLatin1String("HYT")) || state == QLatin1String("S1T00"))
        return DatabaseError(timedOutMessage(statementTimeoutSeconds()),
                             DatabaseError::Kind::TimedOut);
    // The driver's "database is locked Unable to fetch row" means nothing at a school screen.
    if (m_dialect == SqlDialect::Sqlite && sqliteBusy(error))
        return DatabaseError(lockedMessage(), DatabaseError::Kind::TimedOut);
    // Class 08 is the connection's: link failure, connection not open, server gone.
    const bool lost =
        !isConnected() || state.startsWith(QLatin1String("08")) ||
        (m_dialect != SqlDialect::Sqlite && odbcConnectionDead(sqlDatabase())) ||
        (m_dialect == SqlDialect::Sqlite && (sqliteLostFile(error) || fileReplaced()));
    return DatabaseError(withoutSecrets(error.text()),
                         lost ? DatabaseError::Kind::ConnectionLost : DatabaseError::Kind::Failed);
}

void DbConnection::open()
{
    close();
    // The login, the driver's own statements after it and the check that the link lives.
    const CallWatch::Scope watched(m_watch.get(),
                                   std::chrono::seconds(m_timeoutSeconds) + 3 * statementBound(),
                                   m_timeoutSeconds);
    if (m_provider == Provider::DatabaseFile) {
        if (isSqliteFile(m_database))
            openSqlite();
        else
            openAccess();
        return;
    }
    refuseUncarriableValues();
    openSqlServer();
}

// The message names the setting, never its value.
void DbConnection::refuseUncarriableValues() const
{
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("ชื่อเซิร์ฟเวอร์"), m_server},
        {QStringLiteral("ชื่อฐานข้อมูล"), m_database},
        {QStringLiteral("ชื่อผู้ใช้"), m_username},
        {QStringLiteral("รหัสผ่าน"), m_password},
    };
    const OdbcDriver::Family family = driverFamily();
    for (const auto &[setting, value] : values) {
        const QString held = uncarriable(value, family);
        if (held.isEmpty())
            continue;
        const QString known = family == OdbcDriver::Family::Unknown
                                  ? QStringLiteral(" (ไม่ทราบว่าไดรเวอร์นี้อ่านวงเล็บปีกกาแบบใด)")
                                  : QString();
        throw DatabaseError(QStringLiteral("%1มี %2 ซึ่งส่งให้ไดรเวอร์ %3 อย่างปลอดภัยไม่ได้%4: "
                                           "ให้เปลี่ยน%1")
                                .arg(setting, held, m_odbcDriver, known));
    }
}

OdbcDriver::Family DbConnection::driverFamily() const
{
    if (!m_family || m_familyOfDriver != m_odbcDriver) {
        m_family = OdbcDriver::familyOf(m_odbcDriver);
        m_familyOfDriver = m_odbcDriver;
    }
    return *m_family;
}

void DbConnection::openSqlite()
{
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_database);
    // Waiting for another writer's lock is part of the statement, and the progress handler does
    // not run while SQLite waits.
    db.setConnectOptions(
        QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(statementTimeoutSeconds() * 1000));
    m_dialect = SqlDialect::Sqlite;
    const QString identity = fileIdentity(m_database);
    if (!db.open())
        fail(db.lastError().text());
    m_openedFile = identity;
    m_timer->attachSqlite(db);
}

// FreeTDS asks the SQL Server Browser for a named instance's port itself and waits far longer
// than the login time-out when nothing answers; asked here, the lookup and the login share the
// connection's time.
void DbConnection::openSqlServer()
{
    const auto started = std::chrono::steady_clock::now();
    QString server = serverForDriver(m_server, driverFamily());
    int loginSeconds = m_timeoutSeconds;
    const qsizetype instanceAt = server.indexOf(QLatin1Char('\\'));
    if (driverFamily() == OdbcDriver::Family::FreeTds && instanceAt > 0 &&
        !server.contains(QLatin1Char(','))) {
        const QString host = server.left(instanceAt);
        const QString instance = server.mid(instanceAt + 1);
        const std::chrono::milliseconds limit = std::chrono::seconds(m_timeoutSeconds);
        const SqlBrowser::Answer answer = SqlBrowser::instancePort(host, instance, limit);
        if (!answer.failure.isEmpty())
            fail(answer.failure);
        if (answer.port != 0)
            server = host + QLatin1Char(',') + QString::number(answer.port);
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        loginSeconds = int(std::max<long long>(1, (limit - spent).count() / 1000));
    }
    openOdbc(sqlServerConnectionString(server, loginSeconds), SqlDialect::SqlServer, loginSeconds);
}

void DbConnection::openAccess()
{
#ifdef Q_OS_WIN
    if (!QFile::exists(m_database))
        fail(QStringLiteral("ไม่พบไฟล์ฐานข้อมูล %1").arg(m_database));
    m_accessDriver = OdbcDrivers::accessDriverFor(m_database, OdbcDrivers::installed());
    if (m_accessDriver.isEmpty())
        fail(OdbcDrivers::missingAccessDriverMessage(m_database, sizeof(void *) == 8));
    openOdbc(accessConnectionString(), SqlDialect::Access);
#else
    if (!QFile::exists(m_database))
        fail(QStringLiteral("ไม่พบไฟล์ฐานข้อมูล %1").arg(m_database));
    fail(QStringLiteral("เปิดไฟล์ %1 ไม่ได้: ไฟล์ Microsoft Access ใช้ได้บน Windows เท่านั้น "
                        "บนระบบนี้ให้ใช้สำเนาฐานข้อมูลแบบ SQLite")
             .arg(m_database));
#endif
}

void DbConnection::openOdbc(const QString &connectionString, SqlDialect dialect)
{
    openOdbc(connectionString, dialect, m_timeoutSeconds);
}

void DbConnection::openOdbc(const QString &connectionString, SqlDialect dialect, int loginSeconds)
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
    db.setDatabaseName(connectionString);
    // Without both, FreeTDS waits for ever on a server that accepts and never answers.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                             .arg(loginSeconds));
    m_dialect = dialect;
    if (!db.isValid())
        fail(db.lastError().text());
    if (!db.open())
        fail(db.lastError().text());
    // Qt counts the open as done even when its own statements after the login timed out: a
    // server that took the login and then answers nothing leaves a dead connection behind.
    if (odbcConnectionDead(db)) {
        close();
        fail(timedOutMessage(statementTimeoutSeconds()));
    }
}

QString DbConnection::odbcValue(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')))
        return value;
    QString escaped = value;
    escaped.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

bool DbConnection::isSqliteFile(const QString &path)
{
    static const QByteArray header("SQLite format 3\0", 16);
    // Opening a FIFO would block for ever, and no driver can use a directory or a device.
    const RegularFile::Contents contents = RegularFile::read(path, header.size());
    if (contents.status == RegularFile::Status::NotRegular)
        throw DatabaseError(
            QStringLiteral("เปิดไฟล์ฐานข้อมูล %1 ไม่ได้: ไม่ใช่ไฟล์ปกติ (เป็นโฟลเดอร์ ไปป์ หรืออุปกรณ์)")
                .arg(path));
    return contents.status == RegularFile::Status::Read && contents.bytes == header;
}

QString DbConnection::sqlServerConnectionString() const
{
    return sqlServerConnectionString(serverForDriver(m_server, driverFamily()), m_timeoutSeconds);
}

QString DbConnection::sqlServerConnectionString(const QString &server, int loginSeconds) const
{
    const bool freeTds = driverFamily() == OdbcDriver::Family::FreeTds;
    const auto value = freeTds ? &freeTdsValue : &odbcValue;
    QString text = QStringLiteral("DRIVER={%1};SERVER=%2;DATABASE=%3;UID=%4;PWD=%5;")
                       .arg(QString(m_odbcDriver).replace(QLatin1String("}"), QLatin1String("}}")),
                            value(server), value(m_database), value(m_username), value(m_password));
    text += timeoutAttributes(loginSeconds);
    return text;
}

// The statements Qt runs right after a login (SET QUOTED_IDENTIFIER ON and others) get no query
// time-out of their own: FreeTDS takes its default for them from Timeout, else it waits for
// ever on a server that took the login and answers nothing more. The login's own limit goes in
// as each driver names it too (ConnectionTimeout: FreeTDS 1.4 on; ConnectTimeout: Microsoft's
// 18.7 on); older drivers ignore the word and keep the connection attribute.
QString DbConnection::timeoutAttributes(int loginSeconds) const
{
    switch (driverFamily()) {
    case OdbcDriver::Family::FreeTds:
        // FreeTDS left to guess the protocol falls back to TDS 5.0 after a timed-out login and
        // then hangs in its disconnect; every SQL Server since 2012 speaks 7.4 and older ones
        // answer with their own version.
        return QStringLiteral("TDS_Version=7.4;Timeout=%1;ConnectionTimeout=%2;")
            .arg(driverQuerySeconds(statementTimeoutSeconds(), OdbcDriver::Family::FreeTds))
            .arg(loginSeconds);
    case OdbcDriver::Family::Microsoft:
        return QStringLiteral("ConnectTimeout=%1;").arg(loginSeconds);
    case OdbcDriver::Family::Unknown:
        break;
    }
    return {};
}

QString DbConnection::accessConnectionString() const
{
    return QStringLiteral("DRIVER={%1};DBQ=%2;PWD=%3;")
        .arg(m_accessDriver.isEmpty() ? OdbcDrivers::AccessEngineDriver : m_accessDriver,
             odbcValue(m_database), odbcValue(m_password));
}

void DbConnection::fail(const QString &message)
{
    throw DatabaseError(withoutSecrets(message));
}

// Replacing the password wherever it occurs would tell where it occurs (a password "p" turned
// "Adaptive" into "Ada***tive"); only the places that hold it go.
QString DbConnection::withoutSecrets(QString text) const
{
    for (const QString &connectionString : {sqlServerConnectionString(), accessConnectionString()})
        text.replace(connectionString, QString());
    // A braced value runs to a closing brace before a semicolon, a blank or the end: with braces
    // doubled inside (the ODBC rule) or not (as FreeTDS reads it); a plain one to the semicolon.
    static const QRegularExpression passwordField(
        QStringLiteral("\\b(?:PWD|PASSWORD)\\s*=\\s*(?:\\{(?:[^}]|\\}\\})*\\}(?=;|\\s|$)|"
                       "\\{.*?\\}(?=;|\\s|$)|[^;]*);?"),
        QRegularExpression::CaseInsensitiveOption);
    text.remove(passwordField);
    return text;
}
