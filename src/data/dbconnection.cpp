#include "data/dbconnection.h"

#include "data/apperror.h"
#include "data/regularfile.h"

#include <QFile>
#include <QSqlError>

#include <atomic>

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

} // namespace

DbConnection::DbConnection(QObject *parent)
    : QObject(parent)
    , m_connectionName(nextConnectionName())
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
    sqlDatabase().close();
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
    openOdbc(sqlServerConnectionString(), SqlDialect::SqlServer);
}

void DbConnection::openSqlite()
{
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_database);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_timeoutSeconds * 1000));
    m_dialect = SqlDialect::Sqlite;
    if (!db.open())
        fail(db.lastError().text());
}

void DbConnection::openAccess()
{
#ifdef Q_OS_WIN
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
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
    db.setDatabaseName(connectionString);
    // Without both, FreeTDS waits for ever on a server that accepts and never answers.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                             .arg(m_timeoutSeconds));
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
    QString text = QStringLiteral("DRIVER={%1};SERVER=%2;DATABASE=%3;UID=%4;PWD=%5;")
                       .arg(QString(m_odbcDriver).replace(QLatin1String("}"), QLatin1String("}}")),
                            odbcValue(serverForDriver(m_server, m_odbcDriver)),
                            odbcValue(m_database), odbcValue(m_username), odbcValue(m_password));
    // FreeTDS left to guess the protocol falls back to TDS 5.0 after a timed-out login and then
    // hangs in its disconnect; every SQL Server since 2012 speaks 7.4 and older ones answer
    // with their own version.
    if (isFreeTds(m_odbcDriver))
        text += QLatin1String("TDS_Version=7.4;");
    return text;
}

QString DbConnection::accessConnectionString() const
{
    return QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=%1;PWD=%2;")
        .arg(odbcValue(m_database), odbcValue(m_password));
}

void DbConnection::fail(const QString &message)
{
    throw DatabaseError(withoutSecrets(message));
}

QString DbConnection::withoutSecrets(QString text) const
{
    if (!m_password.isEmpty()) {
        text.replace(odbcValue(m_password), QLatin1String("***"));
        text.replace(m_password, QLatin1String("***"));
    }
    return text;
}
