#include "data/schooldatabase.h"

#include "data/dbconnection.h"
#include "data/readtransaction.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// Characters 4-5 (month) then 1-2 (day) of a "dd/MM" text, behind the year's digits.
QString termStartKey(int year, const QString &termDate)
{
    return QString::number(year) + termDate.mid(3, 2) + termDate.mid(0, 2);
}

} // namespace

SchoolDatabase::SchoolDatabase(QObject *parent)
    : QObject(parent)
    , m_connection(new DbConnection(this))
    , m_querySchool(m_connection, &Statements::school)
    , m_queryParam(m_connection, &Statements::readParam)
    , m_today([] { return QDate::currentDate(); })
{
    setObjectName(QStringLiteral("SchoolDatabase"));
}

SchoolDatabase::~SchoolDatabase() = default;

void SchoolDatabase::open()
{
    m_appDir = DisplaySettings::workingDirectory();
    connectDatabase();
    loadSchoolInfo();
}

QString SchoolDatabase::configPath() const
{
    return DisplaySettings::configPathIn(m_appDir);
}

void SchoolDatabase::connectDatabase()
{
    for (;;) {
        if (m_connection->isConnected())
            m_connection->close();
        applyConnectionSettings();
        QString failure;
        if (openConnection(failure))
            return;
        // Defaults stand in for a Config.ini that gave nothing: that is the fault to mend first.
        const QString configProblem = m_settings.fileProblem();
        if (!configProblem.isEmpty())
            failure = configProblem + QStringLiteral(" จึงใช้ค่าเริ่มต้น: ") + failure;
        if (!m_recover || !m_recover(failure))
            return;
    }
}

// A missing file is named here: the Access driver would only say it cannot open it.
bool SchoolDatabase::openConnection(QString &failure)
{
    if (m_connection->provider() == DbConnection::Provider::DatabaseFile &&
        !QFileInfo::exists(m_connection->databaseName())) {
        failure = QStringLiteral("ไม่พบไฟล์ฐานข้อมูล %1").arg(m_connection->databaseName());
        return false;
    }
    try {
        m_connection->open();
        return true;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
    }
    return false;
}

void SchoolDatabase::applyConnectionSettings()
{
    m_settings = DisplaySettings::read(configPath());
    m_connection->setStatementTimeoutSeconds(m_settings.statementTimeoutSeconds);
    if (m_settings.usesDatabaseFile()) {
        m_connection->setProvider(DbConnection::Provider::DatabaseFile);
        m_connection->setPassword(m_settings.databasePassword);
        m_connection->setDatabaseName(resolveDatabaseFile(m_appDir, m_settings.databaseFile));
        return;
    }
    m_connection->setProvider(DbConnection::Provider::SqlServer);
    m_connection->setServer(m_settings.server);
    m_connection->setDatabaseName(m_settings.databaseName);
    m_connection->setUsername(m_settings.userId);
    m_connection->setPassword(m_settings.password);
    m_connection->setOdbcDriver(m_settings.odbcDriver);
}

QString SchoolDatabase::readParam(int paramId, int paramIndex)
{
    try {
        const QList<DbRow> rows = m_queryParam.select({paramId, paramIndex});
        if (!rows.isEmpty())
            return rows.first().text(QStringLiteral("ParamValue"));
    } catch (...) {
        // Parameters have defaults; an unreadable one is no error.
    }
    return {};
}

void SchoolDatabase::loadSchoolInfo()
{
    m_schoolLoaded = false;
    const QDate today = m_today();
    const QList<DbRow> rows = m_querySchool.select();
    // No school record reads as empty texts; a missing column still fails.
    const DbRow school = rows.isEmpty() ? DbRow(m_querySchool.columns()) : rows.first();
    m_term1Date = school.text(QStringLiteral("Term1Date"));
    m_term2Date = school.text(QStringLiteral("Term2Date"));
    m_currentYear = academicYear(today, m_term1Date, m_term2Date);
    m_yearDate = today;
    m_schoolName = school.text(QStringLiteral("SchoolName"));
    m_schoolLoaded = true;
    emit schoolInfoLoaded();
}

void SchoolDatabase::prepareLookup()
{
    if (!m_connection->isConnected() || m_connection->fileReplaced())
        reconnect();
    if (!m_schoolLoaded) {
        loadSchoolInfo();
        return;
    }
    // A screen left running across the start of a term shows the new year's class.
    const QDate today = m_today();
    if (today != m_yearDate) {
        m_currentYear = academicYear(today, m_term1Date, m_term2Date);
        m_yearDate = today;
    }
}

void SchoolDatabase::runLookup(const std::function<void()> &lookup, bool batched)
{
    // A lookup sent to SQL Server as one batch is one request: a transaction would add three.
    const auto runOnce = [&] {
        std::optional<ReadTransaction> transaction;
        if (!batched || m_connection->dialect() != SqlDialect::SqlServer)
            transaction.emplace(m_connection);
        lookup();
    };
    prepareLookup();
    try {
        runOnce();
        return;
    } catch (const DatabaseError &error) {
        if (error.kind() != DatabaseError::Kind::ConnectionLost)
            throw;
    }
    reconnect();
    prepareLookup();
    runOnce();
}

// Another database may be behind the new connection (a replaced file): its school record is
// read before the next lookup.
void SchoolDatabase::reconnect()
{
    m_connection->close();
    m_schoolLoaded = false;
    applyConnectionSettings();
    QString failure;
    if (!openConnection(failure))
        throw DatabaseError(failure, DatabaseError::Kind::ConnectionLost);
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
    if (value.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(value))
        return value;
    return joinPath(appDir, value);
}
