#pragma once

#include "data/apperror.h"
#include "data/callwatch.h"
#include "data/odbcdriver.h"
#include "data/statements.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class QSqlQuery;
class StatementTimer;

// The one connection to the school's database. Its properties survive between configurations:
// a property that is not set again keeps what it last held.
class DbConnection : public QObject
{
    Q_OBJECT

public:
    explicit DbConnection(QObject *parent = nullptr);
    ~DbConnection() override;

    // A database file (Access, or an SQLite copy) or SQL Server; Config.ini names them
    // (DisplaySettings::AccessProvider).
    enum class Provider { DatabaseFile, SqlServer };
    Q_ENUM(Provider)

    static constexpr int DefaultTimeoutSeconds = 10;

    Provider provider() const { return m_provider; }
    void setProvider(Provider value) { m_provider = value; }
    QString databaseName() const { return m_database; }
    void setDatabaseName(const QString &value) { m_database = value; }
    QString server() const { return m_server; }
    void setServer(const QString &value) { m_server = value; }
    QString username() const { return m_username; }
    void setUsername(const QString &value) { m_username = value; }
    QString password() const { return m_password; }
    void setPassword(const QString &value) { m_password = value; }
    QString odbcDriver() const { return m_odbcDriver; }
    void setOdbcDriver(const QString &value) { m_odbcDriver = value; }
    // Bounds the whole connection attempt, a named instance's port lookup included.
    int timeoutSeconds() const { return m_timeoutSeconds; }
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
    // Bounds every statement, a wait for another writer's lock included.
    int statementTimeoutSeconds() const;
    void setStatementTimeoutSeconds(int seconds);

    bool isConnected() const;
    // Opens with the engine the properties select; throws DatabaseError with the driver's reason
    // (never holding the password).
    void open();
    void close();
    // Opens an ODBC connection string directly, for engines reached only through ODBC.
    void openOdbc(const QString &connectionString, SqlDialect dialect);

    QSqlDatabase sqlDatabase() const;
    SqlDialect dialect() const { return m_dialect; }

    // An SQLite connection whose file is no longer at its path: deleted, or replaced by another
    // file (a nightly copy moved over it) while the old one stays open.
    bool fileReplaced() const;

    // Around every statement: the time-out starts with startStatement; stopStatement says
    // whether the statement ran out of time.
    void startStatement(const QSqlQuery &query);
    bool stopStatement();
    // The error a failed statement raises: what the driver said, without secrets, and whether
    // the connection is gone or the time ran out.
    DatabaseError statementError(const QSqlQuery &query, bool timedOut) const;
    static QString timedOutMessage(int seconds);
    // Marks every call that may wait on the database (the open and each statement), so that
    // another thread can see one overrun its bound; none by default.
    void setCallWatch(std::shared_ptr<CallWatch> watch) { m_watch = std::move(watch); }
    // Marks a call outside a statement's run that may wait on the database as well (a prepare,
    // which reads the schema, or a transaction's start or end).
    CallWatch::Scope watchCall() const;
    // What an SQLite file another program holds locked says, in Thai like every other message.
    static QString lockedMessage();

    // A driver's text as a message may show it: without the connection string and without any
    // password field; the rest of its words stay as they are.
    QString withoutSecrets(QString text) const;

    // A value as it goes into an ODBC connection string: braced when it could end or open an
    // attribute, so no value can add one.
    static QString odbcValue(const QString &value);
    // Whether the file starts with the SQLite header; throws DatabaseError naming the file when
    // it exists but is not a regular file.
    static bool isSqliteFile(const QString &path);
    QString sqlServerConnectionString() const;
    QString accessConnectionString() const;
    // What the driver named by odbcDriver() is, by the library it loads.
    OdbcDriver::Family driverFamily() const;

signals:
    // Queries drop their prepared statements before the driver goes away.
    void closing();

private:
    void openSqlite();
    void openAccess();
    void openSqlServer();
    void openOdbc(const QString &connectionString, SqlDialect dialect, int loginSeconds);
    QString sqlServerConnectionString(const QString &server, int loginSeconds) const;
    QString timeoutAttributes(int loginSeconds) const;
    // The longest a statement may take before its driver ends it.
    std::chrono::milliseconds statementBound() const;
    // Throws, naming the setting, when a value cannot reach the driver as it was written.
    void refuseUncarriableValues() const;
    [[noreturn]] void fail(const QString &message);

    QString m_connectionName;
    Provider m_provider = Provider::DatabaseFile;
    QString m_database;
    QString m_server = QStringLiteral("(local)");
    QString m_username = QStringLiteral("sa");
    QString m_password;
    QString m_odbcDriver;
    // The driver's kind, looked up once per driver name.
    mutable QString m_familyOfDriver;
    mutable std::optional<OdbcDriver::Family> m_family;
    // The Access driver found at the last open (Windows); the engine's name until then.
    QString m_accessDriver;
    int m_timeoutSeconds = DefaultTimeoutSeconds;
    SqlDialect m_dialect = SqlDialect::Access;
    std::unique_ptr<StatementTimer> m_timer;
    std::shared_ptr<CallWatch> m_watch;
    std::optional<CallWatch::Scope> m_statementWatch;
    // Which file the SQLite connection opened; empty for other engines.
    QString m_openedFile;
};
