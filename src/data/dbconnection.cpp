#include "data/dbconnection.h"

#include "data/apperror.h"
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

bool isFreeTds(const QString &driver)
{
    return driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive);
}

// "(local)" and "." name this machine for Microsoft's drivers; FreeTDS needs an address.
QString serverForDriver(const QString &server, const QString &driver)
{
    if (!isFreeTds(driver))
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

// FreeTDS ends a braced value at the first "};" and keeps doubled braces as they are: a value
// goes into braces unchanged, and one holding "};" cannot go at all.
QString freeTdsValue(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
        !value.contains(QLatin1Char('}')))
        return value;
    return QLatin1Char('{') + value + QLatin1Char('}');
}

} // namespace

DbConnection::DbConnection(QObject *parent)
    : QObject(parent)
    , m_connectionName(nextConnectionName())
    , m_timer(std::make_unique<StatementTimer>())
{
    setObjectName(QStringLiteral("DBConnection"));
}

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

void DbConnection::startStatement(const QSqlQuery &query)
{
    m_timer->start(query, m_dialect != SqlDialect::Sqlite);
}

bool DbConnection::stopStatement()
{
    return m_timer->stop();
}

QString DbConnection::timedOutMessage(int seconds)
{
    return QStringLiteral("ฐานข้อมูลไม่ตอบภายใน %1 วินาที").arg(seconds);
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
    if (m_providerName == AccessProvider) {
        if (isSqliteFile(m_database))
            openSqlite();
        else
            openAccess();
        return;
    }
    if (isFreeTds(m_odbcDriver)) {
        for (const QString &value : {m_server, m_database, m_username, m_password})
            if (value.contains(QLatin1String("};")))
                fail(QStringLiteral("ค่าที่มี \"};\" ใช้กับไดรเวอร์ %1 ไม่ได้: "
                                    "ให้เปลี่ยนชื่อผู้ใช้ รหัสผ่าน หรือชื่อฐานข้อมูล")
                         .arg(m_odbcDriver));
    }
    openSqlServer();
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
    QString server = serverForDriver(m_server, m_odbcDriver);
    int loginSeconds = m_timeoutSeconds;
    const qsizetype instanceAt = server.indexOf(QLatin1Char('\\'));
    if (isFreeTds(m_odbcDriver) && instanceAt > 0 && !server.contains(QLatin1Char(','))) {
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
    openOdbc(sqlServerConnectionString(server), SqlDialect::SqlServer, loginSeconds);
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
    return sqlServerConnectionString(serverForDriver(m_server, m_odbcDriver));
}

QString DbConnection::sqlServerConnectionString(const QString &server) const
{
    const auto value = isFreeTds(m_odbcDriver) ? &freeTdsValue : &odbcValue;
    QString text = QStringLiteral("DRIVER={%1};SERVER=%2;DATABASE=%3;UID=%4;PWD=%5;")
                       .arg(QString(m_odbcDriver).replace(QLatin1String("}"), QLatin1String("}}")),
                            value(server), value(m_database), value(m_username), value(m_password));
    // FreeTDS left to guess the protocol falls back to TDS 5.0 after a timed-out login and then
    // hangs in its disconnect; every SQL Server since 2012 speaks 7.4 and older ones answer
    // with their own version.
    if (isFreeTds(m_odbcDriver))
        text += QLatin1String("TDS_Version=7.4;");
    return text;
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
