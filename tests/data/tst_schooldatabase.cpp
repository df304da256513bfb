/*
 * Tests the school database module, which reads Config.ini from the working folder into connection
 * settings, opens the database, loads the ComMSchool record and serves parameter reads and
 * lookups. Each test builds a SchoolFixture (a temporary folder with an SQLite file and, if
 * written, a Config.ini) and then opens a SchoolDatabase in that folder, mostly through
 * CreatedModule. CreatedModule fixes the clock and installs a recovery handler that records each
 * failure and declines to retry. The config has to be written before the module is constructed,
 * since opening reads it at once. The later tests change the file under an open module (locks,
 * never-ending views, replaced files, closed connections) and check what the next lookup does.
 */
#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/displaysettings.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "schoolfixture.h"
#include "sqliterescue.h"
#include "windowsfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// One school row whose prefix and name the module joins into the full school name, as
// connectsToSqliteFile checks; its terms start on 16/05 and 01/11.
const QStringList GoodSchool = SchoolFixture::schoolTable(
    QStringLiteral("('1001', 'โรงเรียน', 'บ้านสวนวิทยาคม', '16/05', '01/11', 1)"));

// A config that points at the fixture's file with a one-second statement time-out.
const QByteArray QuickConfig = "[Database]\nProvider=MSAccess\nStatement Timeout=1\n"
                               "[MSAccess]\nDatabase File=school.sqlite\n";

// A view of the given columns whose one row never comes: it counts up for ever.
QString neverEndingView(const QString &name, const QString &columns)
{
    // The recursive CTE keeps yielding x = 1, 2, 3 and so on, but WHERE x < 0 matches none of
    // them, so SQLite steps on without ever returning a row or finishing; only a time-out or an
    // interrupt ends the read.
    return QStringLiteral("CREATE VIEW %1 AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                          "x + 1 FROM c) SELECT %2 FROM c WHERE x < 0")
        .arg(name, columns);
}

// Takes the dialect only to fit DbQuery's statement-text signature; the text is the same on every
// dialect.
QString otherSchoolName(SqlDialect)
{
    // Reads the table directly rather than through the module's school lookup, so the result shows
    // which file the connection is on now.
    return QStringLiteral("SELECT SchoolName FROM ComMSchool");
}

// A statement that fails by itself, with the connection intact, for the row of
// droppedConnectionRunsLookupAgain where nothing is retried.
QString missingTable(SqlDialect)
{
    return QStringLiteral("SELECT x FROM NoSuchTable");
}

// The school name the statement reads first; empty when it reads no row.
QString firstSchoolName(DbConnection *connection, DbQuery::StatementText statement)
{
    // select returns every row, and only the first is used, so a table with several rows still
    // gives one name.
    const QList<DbRow> rows = DbQuery(connection, statement).select();
    return rows.isEmpty() ? QString() : rows.first().text(QStringLiteral("SchoolName"));
}

// Whether another program can take the file for writing at once: nobody holds a read lock.
bool othersCanWrite(const QString &path)
{
    const QString name = QStringLiteral("writer");
    bool written = false;
    {
        // A separately named connection, so the default connection and the module's own are not
        // touched.
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        writer.setDatabaseName(path);
        // A busy time-out of zero makes a held lock fail the BEGIN at once instead of waiting, so
        // the answer means "right now".
        writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (writer.open()) {
            QSqlQuery lock(writer);
            // BEGIN EXCLUSIVE succeeds only if no other connection holds even a shared lock on the
            // file; the ROLLBACK then leaves the file unchanged.
            written = lock.exec(QStringLiteral("BEGIN EXCLUSIVE")) &&
                      lock.exec(QStringLiteral("ROLLBACK"));
        }
    }
    // Called after the block so the QSqlDatabase and QSqlQuery copies are already destroyed; Qt
    // warns when a connection is removed while still in use.
    QSqlDatabase::removeDatabase(name);
    return written;
}

// Runs the creation handler in the fixture's folder; failures to open are recorded, not retried.
struct CreatedModule
{
    // The default date, 13 December 2026, is after GoodSchool's term 2 start, so a successful load
    // gives year 2569.
    explicit CreatedModule(const SchoolFixture &fixture, QDate today = QDate(2026, 12, 13))
        : cwd(fixture.dir())
    {
        // A fixed clock makes currentYear independent of the day the test runs.
        schoolDb.setClock([today] { return today; });
        // Returning false tells open not to retry, so each construction records at most one
        // failure unless open fails in other ways; recoveryRetriesUntilOpen shows the opposite
        // case.
        schoolDb.setRecoveryHandler([this](const QString &failure) {
            failures << failure;
            return false;
        });
        // When recovery is declined, or the school record cannot be read, open throws; the message
        // is kept so a test can check it instead of aborting.
        try {
            schoolDb.open();
        } catch (const AppError &error) {
            createError = error.message();
        }
    }

    // Declared before schoolDb, so the working directory changes before the database is built and
    // opened, and is restored only after schoolDb is destroyed.
    CurrentDirectory cwd;
    SchoolDatabase schoolDb;
    QStringList failures;
    QString createError;
};

} // namespace

// Every test makes its own fixture and module, so no test depends on another's state or order;
// each slot with a _data partner runs once for every row.
class TestSchoolDatabase : public QObject
{
    Q_OBJECT

private slots:
    void applyConnectionSettings_data();
    void applyConnectionSettings();
    void untouchedPropertiesSurvive();
    void resolveDatabaseFile_data();
    void resolveDatabaseFile();
    void failureSaysWhatIsWrong_data();
    void failureSaysWhatIsWrong();
    void noConfigCreatesNoFile();
    void connectsToSqliteFile();
    void recoveryRetriesUntilOpen();
    void cancelledRecoveryLeavesSchoolUnread();
    void readParam_data();
    void readParam();
    void readParamWithoutConnection();
    void academicYear_data();
    void academicYear();
    void loadSchoolInfo_data();
    void loadSchoolInfo();
    void neverEndingViewsAnswerInTime_data();
    void neverEndingViewsAnswerInTime();
    void lockedAtStartLoadsAtNextLookup();
    void replacedFileIsReopened_data();
    void replacedFileIsReopened();
    void droppedConnectionRunsLookupAgain_data();
    void droppedConnectionRunsLookupAgain();
    void yearFollowsTheDate();
};

void TestSchoolDatabase::applyConnectionSettings_data()
{
    QTest::addColumn<QByteArray>("config"); // a null array: no Config.ini at all
    QTest::addColumn<DbConnection::Provider>("provider");
    QTest::addColumn<QString>("database"); // "@/" stands for the working directory
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("odbcDriver");

    // Expected defaults when a key is absent: the database file is QUIMADB.mdb in the application
    // folder, server "(local)", user "sa", password "pym84".
    const auto access = DbConnection::Provider::DatabaseFile;
    const auto mssql = DbConnection::Provider::SqlServer;
    QTest::newRow("no file") << QByteArray() << access << "@/QUIMADB.mdb"
                             << "(local)"
                             << "sa"
                             << "pym84"
                             << "";
    // By these rows a Provider key that is present selects the database file only when it reads
    // "MSAccess" exactly: an empty or lowercase value selects SQL Server, while no key at all
    // keeps the file.
    QTest::newRow("empty provider") << QByteArray("[Database]\nProvider=\n") << mssql << "QUIMA"
                                    << "(local)"
                                    << "sa"
                                    << "pym84" << DisplaySettings::defaultOdbcDriver();
    QTest::newRow("provider in other case")
        << QByteArray("[Database]\nProvider=msaccess\n") << mssql << "QUIMA"
        << "(local)"
        << "sa"
        << "pym84" << DisplaySettings::defaultOdbcDriver();
    // CRLF line endings, spaces around keys and values, and a value padded with spaces: the server
    // comes out trimmed, and the password keeps ';' and '}' exactly as written.
    QTest::newRow("sql server values")
        << QByteArray(
               "[Database]\r\nProvider=MSSQL\r\n[MSSQL]\r\nDatabase Server = SRV\\SCHOOL \r\n"
               "Database Name=Reg2569\r\nUser ID=display\r\nPassword=s;e}c\r\n"
               "ODBC Driver=ODBC Driver 18 for SQL Server\r\n")
        << mssql << "Reg2569"
        << "SRV\\SCHOOL"
        << "display"
        << "s;e}c"
        << "ODBC Driver 18 for SQL Server";
    // Keys that are present but empty stay empty rather than falling back to "sa"-style defaults;
    // only the absent user name takes its default.
    QTest::newRow("present empty password stays empty")
        << QByteArray("[Database]\nProvider=MSSQL\n[MSSQL]\nPassword=\nDatabase Server=\n") << mssql
        << "QUIMA"
        << ""
        << "sa"
        << "" << DisplaySettings::defaultOdbcDriver();
    QTest::newRow("bare file name")
        << QByteArray("[MSAccess]\nDatabase File=school.sqlite\n") << access << "@/school.sqlite"
        << "(local)"
        << "sa"
        << "pym84"
        << "";
    // A path with a backslash is kept exactly as written and not joined to the application folder;
    // only forward-slash relative paths are.
    QTest::newRow("folders with backslash")
        << QByteArray("[MSAccess]\nDatabase File=data\\school.mdb\n") << access
        << "data\\school.mdb"
        << "(local)"
        << "sa"
        << "pym84"
        << "";
    QTest::newRow("drive and backslashes")
        << QByteArray("[MSAccess]\nDatabase File=D:\\QUIMA\\QUIMADB.mdb\n") << access
        << "D:\\QUIMA\\QUIMADB.mdb"
        << "(local)"
        << "sa"
        << "pym84"
        << "";
    QTest::newRow("forward slashes only")
        << QByteArray("[MSAccess]\nDatabase File=data/school.sqlite\n") << access
        << "@/data/school.sqlite"
        << "(local)"
        << "sa"
        << "pym84"
        << "";
    const QString absolute = QDir::rootPath() + QStringLiteral("srv/school/db.sqlite");
    QTest::newRow("absolute path")
        << QByteArray("[MSAccess]\nDatabase File=") + absolute.toUtf8() + "\n"
        << access << absolute << "(local)"
        << "sa"
        << "pym84"
        << "";
    // For the file provider the password comes from Database Password under [MSAccess], replacing
    // the "pym84" default.
    QTest::newRow("access password setting")
        << QByteArray("[MSAccess]\nDatabase Password=other\n") << access << "@/QUIMADB.mdb"
        << "(local)"
        << "sa"
        << "other"
        << "";
}

void TestSchoolDatabase::applyConnectionSettings()
{
    QFETCH(QByteArray, config);
    QFETCH(DbConnection::Provider, provider);
    QFETCH(QString, database);

    SchoolFixture fixture;
    if (!config.isNull())
        fixture.writeConfig(config);
    CreatedModule created(fixture);
    const DbConnection *connection = created.schoolDb.connection();
    // Builds the expected path with the native separator, as appDir uses native separators (see
    // the next line).
    database.replace(QLatin1String("@/"), created.schoolDb.appDir() + QDir::separator());

    QCOMPARE(created.schoolDb.appDir(), QDir::toNativeSeparators(QDir::currentPath()));
    QCOMPARE(connection->provider(), provider);
    QCOMPARE(connection->databaseName(), database);
    QTEST(connection->server(), "server");
    QTEST(connection->username(), "username");
    QTEST(connection->password(), "password");
    QTEST(connection->odbcDriver(), "odbcDriver");
    // No fixture file is named QUIMADB.mdb or sits at these paths, so the single declined recovery
    // is expected in every row.
    QCOMPARE(created.failures.size(), 1); // none of these can be opened
}

void TestSchoolDatabase::untouchedPropertiesSurvive()
{
    SchoolFixture fixture;
    fixture.writeConfig("[Database]\nProvider=MSSQL\n[MSSQL]\nDatabase Server=srv\nUser ID=u\n"
                        "Database Name=db\nPassword=p\n");
    CreatedModule created(fixture);
    // Rewriting the config and applying it again switches the provider, while the server and user
    // that the new file leaves out survive from the first read; the password, though, returns to
    // the file provider's "pym84".
    fixture.writeConfig("[Database]\nProvider=MSAccess\n");
    created.schoolDb.applyConnectionSettings();

    const DbConnection *connection = created.schoolDb.connection();
    QCOMPARE(connection->provider(), DbConnection::Provider::DatabaseFile);
    QCOMPARE(connection->server(), QStringLiteral("srv"));
    QCOMPARE(connection->username(), QStringLiteral("u"));
    QCOMPARE(connection->password(), QStringLiteral("pym84"));
}

void TestSchoolDatabase::resolveDatabaseFile_data()
{
    QTest::addColumn<QString>("value");
    // On this side "@/" becomes the temporary folder plus the native separator in
    // resolveDatabaseFile().
    QTest::addColumn<QString>("expected"); // "@/" stands for the folder

    QTest::newRow("bare name") << "QUIMADB.mdb"
                               << "@/QUIMADB.mdb";
    QTest::newRow("relative, forward slashes") << "data/x.mdb"
                                               << "@/data/x.mdb";
    QTest::newRow("backslash") << "data\\x.mdb"
                               << "data\\x.mdb";
    QTest::newRow("drive and backslashes") << "D:\\QUIMA\\QUIMADB.mdb"
                                           << "D:\\QUIMA\\QUIMADB.mdb";
    QTest::newRow("root of this platform")
        << QDir::rootPath() + "data/x.mdb" << QDir::rootPath() + "data/x.mdb";
    // Absolute only where drive letters are.
#ifdef Q_OS_WIN
    QTest::newRow("drive and forward slashes") << "C:/data/x.mdb"
                                               << "C:/data/x.mdb";
#else
    // Without drive letters "C:" is an ordinary folder name, so the value is relative and gets the
    // folder in front.
    QTest::newRow("drive and forward slashes") << "C:/data/x.mdb"
                                               << "@/C:/data/x.mdb";
    QTest::newRow("unix absolute") << "/srv/x.mdb"
                                   << "/srv/x.mdb";
#endif
}

void TestSchoolDatabase::resolveDatabaseFile()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // The folder is passed in native separators, and the expected text is built with the same
    // separator.
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    expected.replace(QLatin1String("@/"), folder + QDir::separator());
    QCOMPARE(SchoolDatabase::resolveDatabaseFile(folder, value), expected);
}

void TestSchoolDatabase::failureSaysWhatIsWrong_data()
{
    QTest::addColumn<QString>("config");       // "none", "folder", "mode0000" or the content
    QTest::addColumn<QString>("databaseFile"); // created with bytes that are no database
    QTest::addColumn<QString>("startsWith");   // "@" stands for the folder, "#" for Config.ini
    QTest::addColumn<QString>("alsoSays");
    QTest::addColumn<bool>("mentionsConfig");

    // The Thai texts are the openings of the failure messages; "@" and "#" are filled in by the
    // resolved lambda in failureSaysWhatIsWrong.
    const QString noConfig = QStringLiteral("ไม่พบ Config.ini ในโฟลเดอร์ @ ");
    const QString unreadable = QStringLiteral("อ่าน Config.ini ไม่ได้ (#) ");
    const QString accessConfig = QStringLiteral("[Database]\nProvider=MSAccess\n");
    // Without Config.ini the message starts with the missing-config text and also names the
    // default database path that was tried.
    QTest::newRow("no Config.ini, no database")
        << "none"
        << "" << noConfig << "ไม่พบไฟล์ฐานข้อมูล @/QUIMADB.mdb" << true;
    QTest::newRow("no Config.ini, database no database")
        << "none"
        << "QUIMADB.mdb" << noConfig << "@/QUIMADB.mdb" << true;
    // A folder named Config.ini is reported as not a regular file, with the config's path in
    // parentheses.
    QTest::newRow("Config.ini is a folder")
        << "folder"
        << "" << QStringLiteral("อ่าน Config.ini ไม่ได้ (#): ไม่ใช่ไฟล์ธรรมดา ") << "@/QUIMADB.mdb"
        << true;
    QTest::newRow("Config.ini mode 0000") << "mode0000"
                                          << "" << unreadable << "@/QUIMADB.mdb" << true;
    // Once Config.ini exists and is read, the message names only the database file and does not
    // mention the config.
    QTest::newRow("default database file missing") << accessConfig << ""
                                                   << "ไม่พบไฟล์ฐานข้อมูล @/QUIMADB.mdb"
                                                   << "" << false;
    QTest::newRow("named database file missing")
        << accessConfig + "[MSAccess]\nDatabase File=data/school.sqlite\n"
        << ""
        << "ไม่พบไฟล์ฐานข้อมูล @/data/school.sqlite"
        << "" << false;
}

void TestSchoolDatabase::failureSaysWhatIsWrong()
{
    QFETCH(QString, config);
    QFETCH(QString, databaseFile);
    QFETCH(QString, startsWith);
    QFETCH(QString, alsoSays);
    QFETCH(bool, mentionsConfig);
#ifdef Q_OS_UNIX
    // Permission bits do not stop root from reading, so the unreadable case cannot be produced
    // there.
    if (config == QLatin1String("mode0000") && geteuid() == 0)
        QSKIP("root reads a file whatever its mode");
#endif
    // noModeBits returns a reason text where mode bits do not exist and null otherwise, so the
    // same call is both the test and the skip message.
    if (config == QLatin1String("mode0000") && WindowsFiles::noModeBits())
        QSKIP(WindowsFiles::noModeBits());

    SchoolFixture fixture;
    const QString configPath = QDir(fixture.dir()).filePath(QStringLiteral("Config.ini"));
    if (config == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(configPath));
    else if (config == QLatin1String("mode0000")) {
        fixture.writeConfig("[Database]\nProvider=MSAccess\n");
        // Empty permissions leave the owner without read access, so the config is present but
        // unreadable.
        QVERIFY(QFile::setPermissions(configPath, {}));
    } else if (config != QLatin1String("none"))
        fixture.writeConfig(config.toUtf8());
    if (!databaseFile.isEmpty()) {
        QFile file(QDir(fixture.dir()).filePath(databaseFile));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no database");
    }

    CreatedModule created(fixture);
    // Permissions are restored before any check, since a failing check returns at once and would
    // otherwise leave the file unreadable.
    QFile::setPermissions(configPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(created.failures.size(), 1);
    const QString failure = created.failures.constFirst();
    const QString folder = created.schoolDb.appDir();
    // "@/" is replaced first so it gets the native separator: with "@" first, "@/QUIMADB.mdb"
    // would become the folder plus a forward slash plus the file name.
    const auto resolved = [&](QString text) {
        text.replace(QLatin1String("@/"), folder + QDir::separator());
        text.replace(QLatin1Char('@'), folder);
        return text.replace(QLatin1Char('#'), created.schoolDb.configPath());
    };
    QVERIFY2(failure.startsWith(resolved(startsWith)), qPrintable(failure));
    QVERIFY2(failure.contains(resolved(alsoSays)), qPrintable(failure));
    // Checks both ways: the config is mentioned in exactly the rows where it is missing or
    // unreadable.
    QCOMPARE(failure.contains(QLatin1String("Config.ini")), mentionsConfig);
}

void TestSchoolDatabase::noConfigCreatesNoFile()
{
    SchoolFixture fixture;
    // Removes any database file the fixture made, so an empty folder afterwards shows that opening
    // without a config created neither a config nor an SQLite file (SQLite would otherwise create
    // a missing file on open).
    QFile::remove(fixture.databasePath());
    CreatedModule created(fixture);
    QVERIFY(!created.schoolDb.connection()->isConnected());
    QCOMPARE(QDir(fixture.dir()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void TestSchoolDatabase::connectsToSqliteFile()
{
    SchoolFixture fixture(GoodSchool);
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.writeSqliteConfig();
    CreatedModule created(fixture);
    QVERIFY(created.failures.isEmpty());
    QVERIFY(created.createError.isEmpty());
    QVERIFY(created.schoolDb.connection()->isConnected());
    QCOMPARE(created.schoolDb.connection()->dialect(), SqlDialect::Sqlite);
    // The name is the prefix 'โรงเรียน' joined directly to 'บ้านสวนวิทยาคม'.
    QCOMPARE(created.schoolDb.schoolName(), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม"));
}

void TestSchoolDatabase::recoveryRetriesUntilOpen()
{
    SchoolFixture fixture(GoodSchool);
    fixture.writeConfig("[MSAccess]\nDatabase File=missing.sqlite\n");
    CurrentDirectory cwd(fixture.dir());
    SchoolDatabase schoolDb;
    QStringList failures;
    // Returning true asks open to try again; on the second failure the config is pointed at the
    // good file, so the third attempt succeeds and exactly two failures are recorded.
    schoolDb.setRecoveryHandler([&](const QString &failure) {
        failures << failure;
        if (failures.size() == 2)
            fixture.writeSqliteConfig();
        return true;
    });
    schoolDb.open();

    QCOMPARE(failures.size(), 2);
    QVERIFY2(failures.first().contains(QLatin1String("missing.sqlite")),
             qPrintable(failures.first()));
    QVERIFY(schoolDb.connection()->isConnected());
    QCOMPARE(schoolDb.schoolName(), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม"));
}

// No config is written, so the module looks for the default QUIMADB.mdb, which does not exist, and
// the declined recovery leaves year 0 and an empty name.
void TestSchoolDatabase::cancelledRecoveryLeavesSchoolUnread()
{
    SchoolFixture fixture(GoodSchool);
    CreatedModule created(fixture);
    QCOMPARE(created.failures.size(), 1);
    QVERIFY(!created.createError.isEmpty());
    QCOMPARE(created.schoolDb.currentYear(), 0);
    QCOMPARE(created.schoolDb.schoolName(), QString());
}

void TestSchoolDatabase::readParam_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("paramId");
    QTest::addColumn<int>("paramIndex");
    QTest::addColumn<QString>("expected");

    // The rows include a NULL value, a value with spaces around it, two rows for (4, 1) and Thai
    // text; the column is named ParamValue by the view in neverEndingViewsAnswerInTime_data.
    const QStringList rows = SchoolFixture::paramTable(
        {"2, 1, '45'", "2, 2, '7'", "1, 1, 'x'", "3, 1, NULL", "3, 2, ' 12 '", "4, 1, 'first'",
         "4, 1, 'second'", "5, 1, 'ห้าสิบ'"});
    QTest::newRow("screen-off time") << rows << 2 << 1 << "45";
    QTest::newRow("code length") << rows << 2 << 2 << "7";
    QTest::newRow("missing row") << rows << 2 << 3 << "";
    QTest::newRow("null value") << rows << 3 << 1 << "";
    QTest::newRow("text kept as stored") << rows << 3 << 2 << " 12 ";
    QTest::newRow("duplicate rows: first") << rows << 4 << 1 << "first";
    QTest::newRow("thai text") << rows << 5 << 1 << "ห้าสิบ";
    // A missing table or column reads as an empty value rather than throwing.
    QTest::newRow("missing table") << QStringList{"CREATE TABLE Other (x)"} << 2 << 1 << "";
    QTest::newRow("missing column")
        << QStringList{"CREATE TABLE SysMParam (ParamID, ParamIndex, Value)",
                       "INSERT INTO SysMParam VALUES (2, 1, '60')"}
        << 2 << 1 << "";
}

void TestSchoolDatabase::readParam()
{
    QFETCH(QStringList, setup);
    QFETCH(int, paramId);
    QFETCH(int, paramIndex);

    // GoodSchool is appended so the school record loads and open succeeds; only SysMParam differs
    // between rows.
    SchoolFixture fixture(setup + GoodSchool);
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.writeSqliteConfig();
    CreatedModule created(fixture);
    QVERIFY(created.schoolDb.connection()->isConnected());

    QTEST(created.schoolDb.readParam(paramId, paramIndex), "expected");
    // The query is reusable after a failure or a success alike.
    QTEST(created.schoolDb.readParam(paramId, paramIndex), "expected");
}

// Opening fails without a config, and readParam then returns empty instead of throwing.
void TestSchoolDatabase::readParamWithoutConnection()
{
    SchoolFixture fixture;
    CreatedModule created(fixture);
    QVERIFY(!created.schoolDb.connection()->isConnected());
    QCOMPARE(created.schoolDb.readParam(2, 1), QString());
}

void TestSchoolDatabase::academicYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("term1");
    QTest::addColumn<QString>("term2");
    QTest::addColumn<int>("expected");

    // Years are Buddhist Era, Gregorian plus 543: 10 March 2026 comes before term 1 (16/05), so it
    // still belongs to the year that began in 2025, giving 2025 + 543 = 2568.
    QTest::newRow("10 March: term 2 of last year") << QDate(2026, 3, 10) << "16/05"
                                                   << "01/11" << 2568;
    QTest::newRow("day before term 1") << QDate(2026, 5, 15) << "16/05"
                                       << "01/11" << 2568;
    // On 16 May 2026 term 1 begins, so the year becomes 2026 + 543 = 2569, and it stays 2569
    // through 1 January 2027.
    QTest::newRow("term 1 start") << QDate(2026, 5, 16) << "16/05"
                                  << "01/11" << 2569;
    QTest::newRow("30 October") << QDate(2026, 10, 30) << "16/05"
                                << "01/11" << 2569;
    QTest::newRow("term 2 start") << QDate(2026, 11, 1) << "16/05"
                                  << "01/11" << 2569;
    QTest::newRow("31 December") << QDate(2026, 12, 31) << "16/05"
                                 << "01/11" << 2569;
    QTest::newRow("1 January") << QDate(2027, 1, 1) << "16/05"
                               << "01/11" << 2569;
    // The last four rows fix what empty or malformed term dates yield; the final one shows that
    // only the day and month count, so '16/05/2569' acts as '16/05'.
    QTest::newRow("empty term 2: always term 2") << QDate(2026, 1, 2) << "16/05"
                                                 << "" << 2569;
    QTest::newRow("empty term 1, before term 2") << QDate(2026, 1, 2) << ""
                                                 << "01/11" << 2569;
    QTest::newRow("no leading zeros compare wrong") << QDate(2026, 3, 10) << "1/5/"
                                                    << "1/11" << 2569;
    QTest::newRow("text after the month ignored") << QDate(2026, 5, 15) << "16/05/2569"
                                                  << "01/11/2569" << 2568;
}

void TestSchoolDatabase::academicYear()
{
    QFETCH(QDate, today);
    QFETCH(QString, term1);
    QFETCH(QString, term2);
    QTEST(SchoolDatabase::academicYear(today, term1, term2), "expected");
}

void TestSchoolDatabase::loadSchoolInfo_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("schoolName");
    QTest::addColumn<int>("currentYear");
    QTest::addColumn<bool>("fails");

    // The same columns as the school table, with no rows, for the empty-table row.
    const QString create = QStringLiteral(
        "CREATE TABLE ComMSchool (SchoolCode TEXT, SchooPrefix TEXT, SchoolName TEXT, "
        "Term1Date TEXT, Term2Date TEXT, GenderSorting INTEGER)");
    // The clock says 13 March 2026: before term 1 with well-formed dates.
    QTest::newRow("one row") << SchoolFixture::schoolTable(
                                    "('1', 'โรงเรียน', 'วัดใหม่', '16/05', '01/11', 0)")
                             << "โรงเรียนวัดใหม่" << 2568 << false;
    // With two rows only the first is used, so the second row's other term dates do not affect the
    // year.
    QTest::newRow("two rows: first")
        << SchoolFixture::schoolTable("('1', 'โรงเรียน', 'ก', '16/05', '01/11', 0), ('2', "
                                      "'โรงเรียน', 'ข', '01/01', '02/01', 0)")
        << "โรงเรียนก" << 2568 << false;
    // With no row the name is empty and the year is still computed, as 2569, without an error.
    QTest::newRow("empty table") << QStringList{create} << "" << 2569 << false;
    // A NULL prefix leaves the whole name empty, not just the name part.
    QTest::newRow("null prefix") << SchoolFixture::schoolTable(
                                        "('1', NULL, 'วัดใหม่', '16/05', '01/11', 0)")
                                 << "" << 2568 << false;
    QTest::newRow("null term 2") << SchoolFixture::schoolTable(
                                        "('1', 'ร.ร.', 'วัดใหม่', '16/05', NULL, 0)")
                                 << "ร.ร.วัดใหม่" << 2569 << false;
    // A missing table or column makes open raise createError and leaves year 0.
    QTest::newRow("missing table") << QStringList{"CREATE TABLE Other (x)"} << "" << 0 << true;
    QTest::newRow("missing column")
        << QStringList{"CREATE TABLE ComMSchool (SchoolCode, SchooPrefix, SchoolName, Term1Date, "
                       "GenderSorting)"}
        << "" << 0 << true;
}

void TestSchoolDatabase::loadSchoolInfo()
{
    QFETCH(QStringList, setup);
    QFETCH(bool, fails);

    SchoolFixture fixture(setup);
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.writeSqliteConfig();
    CreatedModule created(fixture, QDate(2026, 3, 13));

    // A school record that cannot be read fails open with createError but does not go through the
    // recovery handler, so failures stays empty even in the failing rows.
    QVERIFY(created.failures.isEmpty());
    QCOMPARE(!created.createError.isEmpty(), fails);
    QTEST(created.schoolDb.schoolName(), "schoolName");
    QTEST(created.schoolDb.currentYear(), "currentYear");
    // The school statement is done with: it keeps no read lock on the file.
    QVERIFY(othersCanWrite(fixture.databasePath()));
}

void TestSchoolDatabase::neverEndingViewsAnswerInTime_data()
{
    QTest::addColumn<QStringList>("change");  // made once the program has opened the database
    QTest::addColumn<QString>("schoolError"); // what reading the school record raises

    // The parameter view never ends but the school table is intact, so the school loads without
    // error and only the parameter read times out.
    QTest::newRow("SysMParam never ends")
        << QStringList{neverEndingView(
               QStringLiteral("SysMParam"),
               QStringLiteral("2 AS ParamID, 1 AS ParamIndex, '45' AS ParamValue"))}
        << QString();
    // ComMSchool becomes a view that never ends, so reading the school record runs into
    // QuickConfig's one-second time-out and raises the time-out message.
    QTest::newRow("ComMSchool never ends")
        << QStringList{QStringLiteral("DROP TABLE ComMSchool"),
                       neverEndingView(QStringLiteral("ComMSchool"),
                                       QStringLiteral("'1' AS SchoolCode, 'a' AS SchooPrefix, "
                                                      "'b' AS SchoolName, '16/05' AS Term1Date, "
                                                      "'01/11' AS Term2Date, 1 AS GenderSorting"))}
        << DbConnection::timedOutMessage(1);
}

void TestSchoolDatabase::neverEndingViewsAnswerInTime()
{
    QFETCH(QStringList, change);
    QFETCH(QString, schoolError);
    SchoolFixture fixture(GoodSchool);
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // QuickConfig's one-second time-out keeps each never-ending read to about a second.
    fixture.writeConfig(QuickConfig);
    CreatedModule created(fixture);
    SchoolDatabase &schoolDb = created.schoolDb;
    QCOMPARE(created.createError, QString());
    QCOMPARE(schoolDb.connection()->statementTimeoutSeconds(), 1);
    const QString changeName = QStringLiteral("change");
    {
        // The change goes through a second connection after the module has opened, so the module's
        // connection meets it only on its next statements.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), changeName);
        db.setDatabaseName(fixture.databasePath());
        QVERIFY(db.open());
        for (const QString &statement : change) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
        }
        // Closed and left in the block so no copy is still alive when removeDatabase runs.
        db.close();
    }
    QSqlDatabase::removeDatabase(changeName);

    // The last check requires rescue never to report hasInterrupted, so each never-ending
    // statement must be ended by the connection's own time-out.
    SqliteRescue rescue(schoolDb.connection()->sqlDatabase());
    QString raised;
    try {
        schoolDb.loadSchoolInfo();
    } catch (const DatabaseError &error) {
        raised = error.message();
    }
    QCOMPARE(raised, schoolError);
    // The school counts as loaded exactly when reading it raised nothing.
    QCOMPARE(schoolDb.isSchoolLoaded(), schoolError.isEmpty());
    // A parameter that cannot be read in time reads as none: the screen takes its default.
    QCOMPARE(schoolDb.readParam(2, 1), QString());
    QVERIFY(!rescue.hasInterrupted());
}

// A database locked by another writer while the program starts: once the lock ends, the next
// lookup reads the school record the start could not.
void TestSchoolDatabase::lockedAtStartLoadsAtNextLookup()
{
    // A lock held by another connection while the module opens, with one-second statements so
    // opening gives up quickly.
    SchoolFixture fixture(GoodSchool);
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.writeConfig(QuickConfig);
    const QString lockName = QStringLiteral("locker");
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
        locker.setDatabaseName(fixture.databasePath());
        QVERIFY(locker.open());
        QSqlQuery lock(locker);
        // BEGIN EXCLUSIVE keeps the module's connection from reading at all until the ROLLBACK
        // below.
        QVERIFY2(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(lock.lastError().text()));

        CreatedModule created(fixture);
        // In Thai, never the driver's "database is locked Unable to fetch row".
        QVERIFY2(created.createError.contains(DbConnection::lockedMessage()),
                 qPrintable(created.createError));
        // The message is the module's own Thai text for a locked database, with no English driver
        // text in it.
        QVERIFY2(!created.createError.contains(QLatin1String("locked")),
                 qPrintable(created.createError));
        QVERIFY(!created.schoolDb.isSchoolLoaded());
        QCOMPARE(created.schoolDb.currentYear(), 0);
        // The spy is made after opening, so it counts only loads that come from later lookups.
        QSignalSpy loaded(&created.schoolDb, &SchoolDatabase::schoolInfoLoaded);

        QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        int rows = -1;
        // The lookup first reads the school record that opening missed, giving 2569 with the
        // default 13 December 2026 clock, and then runs the given statement.
        created.schoolDb.runLookup([&] {
            rows = int(DbQuery(created.schoolDb.connection(), &otherSchoolName).select().size());
        });
        QCOMPARE(rows, 1);
        QCOMPARE(created.schoolDb.currentYear(), 2569);
        QCOMPARE(created.schoolDb.schoolName(), QStringLiteral("โรงเรียนบ้านสวนวิทยาคม"));
        QCOMPARE(loaded.count(), 1);
        // Read once: the next lookup does not read it again.
        created.schoolDb.runLookup([] {});
        QCOMPARE(loaded.count(), 1);
        // Closed before the block ends so the connection is not in use when removeDatabase runs
        // after it.
        locker.close();
    }
    QSqlDatabase::removeDatabase(lockName);
}

void TestSchoolDatabase::replacedFileIsReopened_data()
{
    QTest::addColumn<bool>("deleted"); // else a new file is moved over the open one
    QTest::newRow("new file moved over") << false;
    QTest::newRow("deleted") << true;
}

void TestSchoolDatabase::replacedFileIsReopened()
{
    // openFileStaysPut returns a reason where a file that is open cannot be deleted or replaced,
    // and null otherwise.
    if (const char *why = WindowsFiles::openFileStaysPut())
        QSKIP(why);
    QFETCH(bool, deleted);
    SchoolFixture fixture(GoodSchool);
    // A second database with a different school, standing in for the file that replaces the open
    // one.
    SchoolFixture nightly(SchoolFixture::schoolTable(
        QStringLiteral("('1002', 'โรงเรียน', 'บ้านนาวิทยา', '16/05', '01/11', 1)")));
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY2(nightly.isValid(), qPrintable(nightly.error()));
    fixture.writeConfig(QuickConfig);
    CreatedModule created(fixture);
    QCOMPARE(created.createError, QString());
    SchoolDatabase &schoolDb = created.schoolDb;
    QString shown;
    const auto lookup = [&] { shown = firstSchoolName(schoolDb.connection(), &otherSchoolName); };
    schoolDb.runLookup(lookup);
    QCOMPARE(shown, QStringLiteral("บ้านสวนวิทยาคม"));

    // The copy sits next to the database, so the rename below replaces the path within one folder.
    const QString copy = fixture.databasePath() + QStringLiteral(".new");
    QVERIFY(QFile::copy(nightly.databasePath(), copy));
    // With the file gone, the lookup fails with the file-not-found text and leaves the module
    // disconnected until a file is back.
    if (deleted) {
        QVERIFY(QFile::remove(fixture.databasePath()));
        QString failure;
        try {
            schoolDb.runLookup(lookup);
        } catch (const DatabaseError &error) {
            failure = error.message();
        }
        QVERIFY2(failure.contains(QStringLiteral("ไม่พบไฟล์ฐานข้อมูล")), qPrintable(failure));
        QVERIFY(!schoolDb.connection()->isConnected());
    }
    // As a nightly copy does: a new file renamed over the path.
    QCOMPARE(std::rename(QFile::encodeName(copy).constData(),
                         QFile::encodeName(fixture.databasePath()).constData()),
             0);
    // The lookup notices the new file, reopens it and reads it; the school name shows the school
    // record was read again from the new file.
    schoolDb.runLookup(lookup);
    QCOMPARE(shown, QStringLiteral("บ้านนาวิทยา"));
    QCOMPARE(schoolDb.schoolName(), QStringLiteral("โรงเรียนบ้านนาวิทยา"));
}

void TestSchoolDatabase::droppedConnectionRunsLookupAgain_data()
{
    QTest::addColumn<int>("drops");   // how many runs find the connection gone
    QTest::addColumn<bool>("broken"); // the statement itself fails
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("fails");

    // Each row gives how many runs close the connection first, whether the statement itself fails,
    // and how many runs and what outcome to expect.
    QTest::newRow("dropped once: runs again") << 1 << false << 2 << false;
    // Even with nine drops there are only two runs: a lookup is run again at most once, and the
    // second failure is thrown.
    QTest::newRow("dropped every time: the second failure goes on") << 9 << false << 2 << true;
    // A statement that fails on an intact connection is not retried.
    QTest::newRow("a failing statement runs once") << 0 << true << 1 << true;
}

void TestSchoolDatabase::droppedConnectionRunsLookupAgain()
{
    QFETCH(int, drops);
    QFETCH(bool, broken);
    SchoolFixture fixture(GoodSchool);
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.writeConfig(QuickConfig);
    CreatedModule created(fixture);
    QCOMPARE(created.createError, QString());
    SchoolDatabase &schoolDb = created.schoolDb;

    int runs = 0;
    QString shown;
    bool failed = false;
    try {
        // drops is decremented on every run, so in the first row only the first run closes the
        // connection.
        schoolDb.runLookup([&] {
            ++runs;
            // The driver's connection ends under the program, as a server restart ends it.
            if (drops-- > 0)
                schoolDb.connection()->sqlDatabase().close();
            // The statement goes through the module's connection, so a closed connection makes it
            // fail the way a dropped one does.
            shown =
                firstSchoolName(schoolDb.connection(), broken ? &missingTable : &otherSchoolName);
        });
    } catch (const DatabaseError &) {
        failed = true;
    }
    QTEST(runs, "runs");
    QTEST(failed, "fails");
    if (!failed)
        QCOMPARE(shown, QStringLiteral("บ้านสวนวิทยาคม"));
}

// A screen left running across the start of term 1 shows the new year's classes.
void TestSchoolDatabase::yearFollowsTheDate()
{
    SchoolFixture fixture(GoodSchool);
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.writeConfig(QuickConfig);
    CurrentDirectory cwd(fixture.dir());
    // 15 May 2026 is the day before term 1, giving 2568.
    QDate today(2026, 5, 15);
    SchoolDatabase schoolDb;
    schoolDb.setClock([&today] { return today; });
    schoolDb.open();
    QCOMPARE(schoolDb.currentYear(), 2568);
    // A lookup on the same day leaves the year unchanged.
    schoolDb.runLookup([] {});
    QCOMPARE(schoolDb.currentYear(), 2568);
    // The clock moves to the start of term 1; the year changes only at the next lookup.
    today = QDate(2026, 5, 16);
    schoolDb.runLookup([] {});
    QCOMPARE(schoolDb.currentYear(), 2569);
    today = QDate(2027, 3, 1);
    // prepareLookup also takes the year from the clock: 1 March 2027 is before term 1, so it is
    // still 2569, and on 16 May 2027 it becomes 2570.
    schoolDb.prepareLookup();
    QCOMPARE(schoolDb.currentYear(), 2569);
    today = QDate(2027, 5, 16);
    schoolDb.prepareLookup();
    QCOMPARE(schoolDb.currentYear(), 2570);
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestSchoolDatabase)
#include "tst_schooldatabase.moc"
