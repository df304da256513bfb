#include "data/schooldatabase.h"

#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/inifile.h"

#include <QDir>

namespace {

const QString SectionDatabase = QStringLiteral("Database");
const QString SectionAccess = QStringLiteral("MSAccess");
const QString SectionSqlServer = QStringLiteral("MSSQL");

// Characters 4-5 (month) then 1-2 (day) of a "dd/MM" text, behind the year's digits.
QString termStartKey(int year, const QString &termDate)
{
    return QString::number(year) + termDate.mid(3, 2) + termDate.mid(0, 2);
}

} // namespace

SchoolDatabase::SchoolDatabase(QObject *parent)
    : QObject(parent)
    , m_connection(new DbConnection(this))
    , m_querySchool(new DbQuery(m_connection, &Statements::school, this))
    , m_queryParam(new DbQuery(m_connection, &Statements::readParam, this))
    , m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("SchoolDatabase"));
    m_querySchool->setObjectName(QStringLiteral("QuerySchool"));
    m_queryParam->setObjectName(QStringLiteral("QueryParam"));
}

SchoolDatabase::~SchoolDatabase() = default;

void SchoolDatabase::open()
{
    m_appDir = QDir::toNativeSeparators(QDir::currentPath());
    connectDatabase();
    loadSchoolInfo();
}

QString SchoolDatabase::configPath() const
{
    return joinPath(m_appDir, QStringLiteral("Config.ini"));
}

void SchoolDatabase::connectDatabase()
{
    for (;;) {
        if (m_connection->isConnected())
            m_connection->close();
        applyConnectionSettings();
        QString failure;
        try {
            m_connection->open();
            return;
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
        }
        if (!m_recover || !m_recover(failure))
            return;
    }
}

void SchoolDatabase::applyConnectionSettings()
{
    const IniFile ini(configPath());
    const QString provider =
        ini.readString(SectionDatabase, QStringLiteral("Provider"), QStringLiteral("MSAccess"));
    if (provider == QLatin1String("MSAccess")) {
        m_connection->setProviderName(DbConnection::AccessProvider);
        const QString file = ini.readString(SectionAccess, QStringLiteral("Database File"),
                                            QStringLiteral("QUIMADB.mdb"));
        m_connection->setPassword(ini.readString(SectionAccess, QStringLiteral("Database Password"),
                                                 QStringLiteral("pym84")));
        m_connection->setDatabaseName(resolveDatabaseFile(m_appDir, file));
        return;
    }
    m_connection->setProviderName(DbConnection::SqlServerProvider);
    m_connection->setServer(ini.readString(SectionSqlServer, QStringLiteral("Database Server"),
                                           QStringLiteral("(local)")));
    m_connection->setDatabaseName(
        ini.readString(SectionSqlServer, QStringLiteral("Database Name"), QStringLiteral("QUIMA")));
    m_connection->setUsername(
        ini.readString(SectionSqlServer, QStringLiteral("User ID"), QStringLiteral("sa")));
    m_connection->setPassword(
        ini.readString(SectionSqlServer, QStringLiteral("Password"), QStringLiteral("pym84")));
    m_connection->setOdbcDriver(
        ini.readString(SectionSqlServer, QStringLiteral("ODBC Driver"), defaultOdbcDriver()));
}

QString SchoolDatabase::readParam(int paramId, int paramIndex)
{
    QString result;
    if (m_queryParam->isActive())
        m_queryParam->close();
    m_queryParam->setParam(0, paramId);
    m_queryParam->setParam(1, paramIndex);
    try {
        m_queryParam->open();
        if (!m_queryParam->isEmpty())
            result = m_queryParam->fieldAsString(QStringLiteral("ParamValue"));
        m_queryParam->close();
    } catch (...) {
        // Parameters have defaults; an unreadable one is no error.
    }
    return result;
}

void SchoolDatabase::loadSchoolInfo()
{
    const QDate today = m_today();
    if (!m_querySchool->isActive())
        m_querySchool->open();
    const QString term1Date = m_querySchool->fieldAsString(QStringLiteral("Term1Date"));
    const QString term2Date = m_querySchool->fieldAsString(QStringLiteral("Term2Date"));
    m_currentYear = academicYear(today, term1Date, term2Date);
    m_schoolName = m_querySchool->fieldAsString(QStringLiteral("SchoolName"));
    m_querySchool->close();
}

int SchoolDatabase::academicYear(const QDate &today,
                                 const QString &term1Date,
                                 const QString &term2Date)
{
    const int year = today.year();
    const QString todayKey = today.toString(QStringLiteral("yyyyMMdd"));
    if (todayKey.compare(termStartKey(year, term2Date)) >= 0 ||
        todayKey.compare(termStartKey(year, term1Date)) >= 0)
        return year + 543;
    return year + 542;
}

QString SchoolDatabase::joinPath(const QString &dir, const QString &name)
{
    if (dir.endsWith(QDir::separator()))
        return dir + name;
    return dir + QDir::separator() + name;
}

QString SchoolDatabase::resolveDatabaseFile(const QString &appDir, const QString &value)
{
    if (value.contains(QLatin1Char('\\')))
        return value;
#ifndef Q_OS_WIN
    if (QDir::isAbsolutePath(value))
        return value;
#endif
    return joinPath(appDir, value);
}

QString SchoolDatabase::defaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return QStringLiteral("SQL Server");
#else
    return QStringLiteral("FreeTDS");
#endif
}
