#pragma once

#include "data/statements.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// The one connection to the school's database. Its properties survive between configurations:
// a property that is not set again keeps what it last held.
class DbConnection : public QObject
{
    Q_OBJECT

public:
    explicit DbConnection(QObject *parent = nullptr);
    ~DbConnection() override;

    static inline const QString AccessProvider = QStringLiteral("Access");
    static inline const QString SqlServerProvider = QStringLiteral("SQL Server");
    static constexpr int DefaultTimeoutSeconds = 10;

    QString providerName() const { return m_providerName; }
    void setProviderName(const QString &value) { m_providerName = value; }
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
    int timeoutSeconds() const { return m_timeoutSeconds; }
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }

    bool isConnected() const;
    // Opens with the engine the properties select; throws DatabaseError with the driver's reason
    // (never holding the password).
    void open();
    void close();
    // Opens an ODBC connection string directly, for engines reached only through ODBC.
    void openOdbc(const QString &connectionString, SqlDialect dialect);

    QSqlDatabase sqlDatabase() const;
    SqlDialect dialect() const { return m_dialect; }

    // A value as it goes into an ODBC connection string: braced when it could end or open an
    // attribute, so no value can add one.
    static QString odbcValue(const QString &value);
    // Whether the file starts with the SQLite header; throws DatabaseError naming the file when
    // it exists but is not a regular file.
    static bool isSqliteFile(const QString &path);
    QString sqlServerConnectionString() const;
    QString accessConnectionString() const;

signals:
    // Queries drop their prepared statements before the driver goes away.
    void closing();

private:
    void openSqlite();
    void openAccess();
    [[noreturn]] void fail(const QString &message);
    QString withoutSecrets(QString text) const;

    QString m_connectionName;
    QString m_providerName = AccessProvider;
    QString m_database;
    QString m_server = QStringLiteral("(local)");
    QString m_username = QStringLiteral("sa");
    QString m_password;
    QString m_odbcDriver;
    int m_timeoutSeconds = DefaultTimeoutSeconds;
    SqlDialect m_dialect = SqlDialect::Access;
};
