/*
 * Tests a database checker that reads Config.ini, connects to the school database it names, runs a
 * fixed series of checks and returns one status line per check. DemoSchool builds a 20-student
 * demo SQLite database and a Config.ini in a temporary folder, and opens a second connection of
 * its own so a test can damage the data or views before the checker runs. runDoctor then runs the
 * checker for that folder with a fixed date and an optional student code. Each test sorts the
 * returned lines by status and compares their ids, exit codes and texts against expected values.
 * The order within a test is always: damage the database, write the config, run the checker,
 * inspect the lines.
 */
#include "demodatabase.h"
#include "doctor/databasedoctor.h"
#include "schoolfixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Line = DatabaseDoctor::Line;
using Status = DatabaseDoctor::Status;

// The same date goes to the demo builder and to the checker's clock, so both agree on which
// academic year and term are current; 2569 is 2026 in the Buddhist era.
const QDate Today(2026, 12, 13); // term 2 of academic year 2569
const int CurrentYear = 2569;
// The demo's own config, with CRLF line endings, pointing the MSAccess provider at the SQLite file
// that sits next to it.
const QByteArray SqliteConfig =
    "[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=school.sqlite\r\n";
// The same config with a one-second statement time-out; the row whose view never finishes expects
// its failure text to name exactly 1 second.
const QByteArray QuickSqliteConfig = "[Database]\r\nProvider=MSAccess\r\nStatement Timeout=1\r\n"
                                     "[MSAccess]\r\nDatabase File=school.sqlite\r\n";

// A demo school of 20 students in a folder of its own, with a Config.ini that points at it, and
// a second connection for changing it behind the program's back.
class DemoSchool
{
public:
    // m_dir is declared before m_summary, so the folder exists before the database is created
    // inside it; the config is written afterwards.
    DemoSchool()
    {
        DemoOptions options;
        options.students = 20;
        options.today = Today;
        m_summary = createDemoDatabase(databasePath(), options);
        writeConfig(SqliteConfig);
    }

    QString dir() const { return m_dir.path(); }
    QString databasePath() const { return m_dir.filePath(QStringLiteral("school.sqlite")); }
    const DemoSummary &summary() const { return m_summary; }

    // A null array removes Config.ini, while an empty but non-null array writes an empty file; a
    // file that cannot be opened is left as it was, with no error reported.
    void writeConfig(const QByteArray &content) const
    {
        QFile file(m_dir.filePath(QStringLiteral("Config.ini")));
        if (content.isNull()) {
            file.remove();
            return;
        }
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
    }

    // Runs the statements; the first failure, or an empty text.
    QString execute(const QStringList &statements) const
    {
        // Stops at the first statement that fails and returns that statement with the driver's
        // error. An empty list returns an empty text, and so does a successful run; an open
        // failure returns the open error instead.
        return withDatabase([&statements](QSqlDatabase &db) {
            for (const QString &statement : statements) {
                QSqlQuery query(db);
                if (!query.exec(statement))
                    return statement + QStringLiteral(": ") + query.lastError().text();
            }
            return QString();
        });
    }

    // The first row of a query, or an empty list.
    QVariantList row(const QString &statement, const QVariantList &values = {}) const
    {
        // Values are bound by position in the order given. A failed query, an empty result or a
        // database that will not open all give an empty list, because the lambda's text is thrown
        // away.
        QVariantList result;
        withDatabase([&](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.prepare(statement);
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            if (query.exec() && query.next())
                for (int c = 0; c < query.record().count(); ++c)
                    result << query.value(c);
            return QString();
        });
        return result;
    }

    // Writes a view again with one piece of its text replaced.
    QString rewriteView(const QString &view, const QString &from, const QString &to) const
    {
        // Reads the view's CREATE text from sqlite_master, replaces every occurrence of `from` and
        // recreates the view. A missing view gives an empty text, which fails the `contains`
        // check. Passing a null `to` deletes the piece outright, as in the GradeName row.
        QString text = row(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {view})
                           .value(0)
                           .toString();
        if (!text.contains(from))
            return QStringLiteral("%1 has no %2").arg(view, from);
        text.replace(from, to);
        // If DROP VIEW fails, the CREATE is never run and the failing DROP is what gets reported.
        return execute({QStringLiteral("DROP VIEW %1").arg(view), text});
    }

private:
    // Each call opens and closes its own named connection. The inner block destroys the
    // QSqlDatabase handle before removeDatabase, because Qt warns about, and keeps, a connection
    // that is still referenced when it is removed.
    QString withDatabase(const std::function<QString(QSqlDatabase &)> &work) const
    {
        const QString name = QStringLiteral("demo-editor");
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(databasePath());
            error = db.open() ? work(db) : db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return error;
    }

    // Removing the temporary folder on destruction also removes the database and Config.ini, so
    // every test row starts from a fresh school.
    QTemporaryDir m_dir;
    DemoSummary m_summary;
};

// `cwd` stays in scope for the whole run. The clock always answers Today, and an empty code is
// passed on unchanged.
QList<Line> runDoctor(const QString &dir, const QString &code = {})
{
    const CurrentDirectory cwd(dir);
    DatabaseDoctor doctor;
    doctor.setClock([] { return Today; });
    doctor.setStudentCode(code);
    return doctor.run();
}

// Keeps the lines' order, so the comparisons with expected id lists also check the order in which
// checks are reported.
QStringList idsWith(const QList<Line> &lines, Status status)
{
    QStringList ids;
    for (const Line &line : lines)
        if (line.status == status)
            ids << line.id;
    return ids;
}

// The first line with the id, or null when there is none; the pointer is valid only while `lines`
// lives.
const Line *lineWithId(const QList<Line> &lines, const QString &id)
{
    for (const Line &line : lines)
        if (line.id == id)
            return &line;
    return nullptr;
}

// One formatted line per status line; used as the failure message so a broken test shows the
// checker's whole report.
QString dump(const QList<Line> &lines)
{
    QStringList texts;
    for (const Line &line : lines)
        texts << DatabaseDoctor::formatted(line);
    return texts.join(QLatin1Char('\n'));
}

} // namespace

class TestDatabaseDoctor : public QObject
{
    Q_OBJECT

private slots:
    void demoDatabaseHolds();
    void brokenDatabase_data();
    void brokenDatabase();
    void configChecks_data();
    void configChecks();
    void passwordAppearsNowhere();
    void studentAsTheScreenShowsIt();
    void longerCodeKeepsItsLastCharacters();
    void unknownStudentIsNoFailure();
    void summaryAndMarkers();
    void eachLineArrivesWhenItsCheckEnds();
};

// QTEST_GUILESS_MAIN gives a QCoreApplication, and this check confirms that no GUI application
// exists while the checks run.
void TestDatabaseDoctor::demoDatabaseHolds()
{
    // Without a GUI application any widget on the way would abort the test.
    QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    DemoSchool demo;
    // With no student code, no show lines are expected, so the id list below is the complete
    // report for a healthy demo.
    const QList<Line> lines = runDoctor(demo.dir());
    QVERIFY2(idsWith(lines, Status::Fails).isEmpty(), qPrintable(dump(lines)));
    QVERIFY2(idsWith(lines, Status::Note).isEmpty(), qPrintable(dump(lines)));
    QCOMPARE(DatabaseDoctor::exitCode(lines), DatabaseDoctor::ExitHolds);

    QStringList ids;
    for (const Line &line : lines)
        ids << line.id;
    // Exact ids in exact order: statement checks run before the data checks, and the demo has
    // SysMParam rows 2,1 and 2,2 only for term-wide values.
    const QStringList expected{QStringLiteral("config"),
                               QStringLiteral("engine"),
                               QStringLiteral("connection"),
                               QStringLiteral("statement:school"),
                               QStringLiteral("statement:readParam"),
                               QStringLiteral("statement:editParam"),
                               QStringLiteral("statement:person"),
                               QStringLiteral("statement:gpaGroup"),
                               QStringLiteral("statement:termList"),
                               QStringLiteral("statement:transcript"),
                               QStringLiteral("statement:termTotals"),
                               QStringLiteral("school"),
                               QStringLiteral("school:dates"),
                               QStringLiteral("year"),
                               QStringLiteral("classroom"),
                               QStringLiteral("params:2,1"),
                               QStringLiteral("params:2,2")};
    QCOMPARE(ids, expected);
    QVERIFY(lineWithId(lines, QStringLiteral("engine"))->text.contains(QStringLiteral("SQLite")));
    QVERIFY(lineWithId(lines, QStringLiteral("school"))->text.contains(demo.summary().schoolName));
    QVERIFY(lineWithId(lines, QStringLiteral("year"))->text.contains(QStringLiteral("2569")));
    QVERIFY(lineWithId(lines, QStringLiteral("classroom"))->text.contains(QStringLiteral("20 คน")));
    // The demo's values for ParamID 2: 60 at index 1 and 5 at index 2. The 5 matches the
    // five-character sample codes used below.
    QVERIFY(lineWithId(lines, QStringLiteral("params:2,1"))->text.endsWith(QStringLiteral("= 60")));
    QVERIFY(lineWithId(lines, QStringLiteral("params:2,2"))->text.endsWith(QStringLiteral("= 5")));
}

// `naming` is checked against the first failing line, or against the first note when nothing
// fails; every row below has at least one of the two.
void TestDatabaseDoctor::brokenDatabase_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("viewEdit"); // view, text, replacement
    QTest::addColumn<QByteArray>("config");    // a null array: no Config.ini
    QTest::addColumn<QStringList>("fails");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("naming"); // what the first line that does not hold names

    const QStringList none;
    const auto add = [&](const char *name, const QStringList &statements,
                         const QStringList &viewEdit, const QByteArray &config,
                         const QStringList &fails, const QStringList &notes,
                         const QString &naming) {
        QTest::newRow(name) << statements << viewEdit << config << fails << notes << naming;
    };
    // Dropping a table fails only the statement that reads it, and the message names the table.
    add("ComMPerson dropped", {QStringLiteral("DROP TABLE ComMPerson")}, none, SqliteConfig,
        {QStringLiteral("statement:person")}, none, QStringLiteral("ComMPerson"));
    add("VRegGPATerm dropped", {QStringLiteral("DROP VIEW VRegGPATerm")}, none, SqliteConfig,
        {QStringLiteral("statement:termTotals")}, none,
        QStringLiteral("no such table: VRegGPATerm"));
    add("VRegPP1 without GradeName", none,
        {QStringLiteral("VRegPP1"), QStringLiteral(", DemoGrade.GradeName AS GradeName"), {}},
        SqliteConfig, {QStringLiteral("statement:transcript")}, none,
        QStringLiteral("ไม่มีคอลัมน์ GradeName"));
    add("VRegPP1 without SubjectTypeID to order by", none,
        {QStringLiteral("VRegPP1"), QStringLiteral("AS SubjectTypeID"),
         QStringLiteral("AS SubjectKind")},
        SqliteConfig, {QStringLiteral("statement:transcript")}, none,
        QStringLiteral("SubjectTypeID"));
    add("VRegGPASubjectGroup without EngGPA", none,
        {QStringLiteral("VRegGPASubjectGroup"), QStringLiteral("AS EngGPA"),
         QStringLiteral("AS EnglishGPA")},
        SqliteConfig, {QStringLiteral("statement:gpaGroup")}, none,
        QStringLiteral("ไม่มีคอลัมน์ EngGPA"));
    add("ComMSchool empty", {QStringLiteral("DELETE FROM ComMSchool")}, none, SqliteConfig,
        {QStringLiteral("school")}, none, QStringLiteral("ComMSchool ไม่มีแถว"));
    add("school without a name",
        {QStringLiteral("UPDATE ComMSchool SET SchooPrefix = NULL, SchoolName = NULL")}, none,
        SqliteConfig, {QStringLiteral("school")}, none, QStringLiteral("ไม่มีชื่อโรงเรียน"));
    add("term dates without leading zeros",
        {QStringLiteral("UPDATE ComMSchool SET Term1Date = '16/5', Term2Date = '1/11'")}, none,
        SqliteConfig, {QStringLiteral("school:dates")}, none,
        QStringLiteral("Term1Date และ Term2Date ไม่อยู่ในรูป dd/MM"));
    // Missing parameter rows are notes, not failures: the expected text says the display falls
    // back to 60.
    add("SysMParam rows missing", {QStringLiteral("DELETE FROM SysMParam WHERE ParamID = 2")}, none,
        SqliteConfig, none, {QStringLiteral("params:2,1"), QStringLiteral("params:2,2")},
        QStringLiteral("ไม่มีแถวนี้ จอแสดงผลใช้ค่าเริ่มต้น 60"));
    // Without SysMParam, even the read and edit statements are only notes, so this row still exits
    // as holding.
    add("SysMParam table missing", {QStringLiteral("DROP TABLE SysMParam")}, none, SqliteConfig,
        none,
        {QStringLiteral("statement:readParam"), QStringLiteral("statement:editParam"),
         QStringLiteral("params:2,1"), QStringLiteral("params:2,2")},
        QStringLiteral("no such table: SysMParam"));
    // A time-out that is not a number is a note, yet a zero code length in the next row is a
    // failure; the value ' 0', with its leading space, is expected to be read as zero.
    add("time-out is not a number",
        {QStringLiteral(
            "UPDATE SysMParam SET ParamValue = 'abc' WHERE ParamID = 2 AND ParamIndex = 1")},
        none, SqliteConfig, none, {QStringLiteral("params:2,1")},
        QStringLiteral("\"abc\" ไม่ใช่จำนวนเต็ม จอแสดงผลใช้ค่าเริ่มต้น 60"));
    add("code length zero",
        {QStringLiteral(
            "UPDATE SysMParam SET ParamValue = ' 0' WHERE ParamID = 2 AND ParamIndex = 2")},
        none, SqliteConfig, {QStringLiteral("params:2,2")}, none,
        QStringLiteral("ความยาวรหัสนักเรียน = 0"));
    // Deleting only the current year's class rooms fails the classroom check, and the message
    // names that year.
    add("no class rooms this year",
        {QStringLiteral("DELETE FROM RegTClassRoom WHERE AcademicYear = %1").arg(CurrentYear)},
        none, SqliteConfig, {QStringLiteral("classroom")}, none, QStringLiteral("ปีการศึกษา 2569"));
    // The engine line said "[ ผ่าน ]" for a file that was not there.
    add("database file missing", none, none,
        "[Database]\nProvider=MSAccess\n[MSAccess]\nDatabase File=missing.sqlite\n",
        {QStringLiteral("engine"), QStringLiteral("connection")}, none,
        QStringLiteral("ไม่พบไฟล์ @") + QDir::separator() + QStringLiteral("missing.sqlite"));
    // brokenDatabase creates folder.sqlite for every row, but only this row's config points at it.
    add("a folder in the database file's place", none, none,
        "[Database]\nProvider=MSAccess\n[MSAccess]\nDatabase File=folder.sqlite\n",
        {QStringLiteral("engine"), QStringLiteral("connection")}, none,
        QStringLiteral("folder.sqlite ไม่ใช่ไฟล์ปกติ"));
    // A null config removes Config.ini: the config line becomes a note, while engine and
    // connection fail, and the engine line is expected to name QUIMADB.mdb.
    add("no Config.ini", none, none, QByteArray(),
        {QStringLiteral("engine"), QStringLiteral("connection")}, {QStringLiteral("config")},
        QStringLiteral("QUIMADB.mdb"));
    // A view that never finishes: the check goes on past it after the statement time-out.
    add("VRegGPASubjectGroup never ends",
        {QStringLiteral("DROP VIEW VRegGPASubjectGroup"),
         QStringLiteral("CREATE VIEW VRegGPASubjectGroup AS WITH RECURSIVE c(x) AS (SELECT 1 "
                        "UNION ALL SELECT x + 1 FROM c) SELECT x AS CurriculumID, x AS PersonID, "
                        "'' AS ThaiGPA, '' AS MathGPA, '' AS ScienceGPA, '' AS SocialGPA, "
                        "'' AS HealthGPA, '' AS ArtGPA, '' AS JobGPA, '' AS EngGPA, '' AS GPA "
                        "FROM c WHERE x < 0")},
        none, QuickSqliteConfig, {QStringLiteral("statement:gpaGroup")}, none,
        QStringLiteral("ฐานข้อมูลไม่ตอบภายใน 1 วินาที"));
}

void TestDatabaseDoctor::brokenDatabase()
{
    QFETCH(QStringList, statements);
    QFETCH(QStringList, viewEdit);
    QFETCH(QByteArray, config);
    QFETCH(QStringList, fails);
    QFETCH(QStringList, notes);
    QFETCH(QString, naming);

    // A fresh demo for each row, so the damage done by one row never reaches another.
    DemoSchool demo;
    QCOMPARE(demo.execute(statements), QString());
    // viewEdit holds the view, the text to find and its replacement, in that order; rows without
    // an edit pass an empty list.
    if (!viewEdit.isEmpty())
        QCOMPARE(demo.rewriteView(viewEdit.at(0), viewEdit.at(1), viewEdit.at(2)), QString());
    demo.writeConfig(config);
    // mkdir fails if the name already exists, which cannot happen in a fresh temporary folder.
    QVERIFY(QDir(demo.dir()).mkdir(QStringLiteral("folder.sqlite")));
    // "@" in the expected text stands for the demo folder, written with native separators as the
    // checker prints paths.
    naming.replace(QLatin1Char('@'), QDir::toNativeSeparators(demo.dir()));

    const QList<Line> lines = runDoctor(demo.dir());
    QVERIFY2(idsWith(lines, Status::Fails) == fails, qPrintable(dump(lines)));
    QVERIFY2(idsWith(lines, Status::Note) == notes, qPrintable(dump(lines)));
    // The exit code depends only on failures; notes never change it.
    QCOMPARE(DatabaseDoctor::exitCode(lines),
             fails.isEmpty() ? DatabaseDoctor::ExitHolds : DatabaseDoctor::ExitFails);
    const Line *first = lineWithId(lines, fails.isEmpty() ? notes.first() : fails.first());
    QVERIFY2(first->text.contains(naming), qPrintable(first->text));
}

// Besides a null array (no file), the config column has three special values, "folder", "huge" and
// "fifo", which configChecks turns into a folder, an oversized file and a named pipe.
void TestDatabaseDoctor::configChecks_data()
{
    QTest::addColumn<QByteArray>("config"); // null: none; "folder": a folder
    QTest::addColumn<int>("mode");          // its Unix permission bits
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QStringList>("fails");
    QTest::addColumn<QString>("naming"); // what the first note names; "@" stands for the folder

    // A config with no [Database] section, used by the rows about passwords and the time-out.
    const QByteArray file = "[MSAccess]\nDatabase File=school.sqlite\n";
    const QStringList none;
    const QStringList connection{QStringLiteral("connection")};
    const auto add = [](const char *name, const QByteArray &config, int mode,
                        const QStringList &notes, const QStringList &fails, const QString &naming) {
        QTest::newRow(name) << config << mode << notes << fails << naming;
    };
    add("the demo's own", SqliteConfig, 0644, none, none, {});
    // MSSQL with no server settings fails only the connection check, and nothing else is noted.
    add("MSSQL", "[Database]\nProvider=MSSQL\n", 0600, none, connection, {});
    // A provider in the wrong case is a note that quotes the value as written, while the
    // connection still fails.
    add("provider in other case", "[Database]\nProvider=msaccess\n", 0600,
        {QStringLiteral("config:provider")}, connection, QStringLiteral("\"msaccess\""));
    add("provider empty", "[Database]\nProvider=\n", 0600, {QStringLiteral("config:provider")},
        connection, QStringLiteral("SQL Server"));
    // A non-empty password in a file others can read gives a permissions note that names the mode
    // 0644.
    add("password readable by others", SqliteConfig + "[MSSQL]\nPassword=x\n", 0644,
        {QStringLiteral("config:permissions")}, none, QStringLiteral("0644"));
    add("access password readable by the group", file + "Database Password=x\n", 0640,
        {QStringLiteral("config:permissions")}, none, QStringLiteral("chmod 600"));
    add("password for the owner only", SqliteConfig + "[MSSQL]\nPassword=x\n", 0600, none, none,
        {});
    // Empty passwords do not trigger the permissions note, however readable the file is.
    add("empty passwords readable", file + "Database Password=\n[MSSQL]\nPassword=\n", 0644, none,
        none, {});
    add("timeout not a number", "[Database]\nStatement Timeout=abc\n" + file, 0644,
        {QStringLiteral("config:Database/Statement Timeout")}, none,
        QStringLiteral("[Database] Statement Timeout = \"abc\""));
    // A time-out of 7200 gives a note whose text is expected to name 3600.
    add("timeout too long", "[Database]\nStatement Timeout=7200\n" + file, 0644,
        {QStringLiteral("config:Database/Statement Timeout")}, none, QStringLiteral("3600"));
    add("kiosk values it cannot use", SqliteConfig + "[Kiosk]\nEnabled=yes\nRetry Seconds=-1\n",
        0644,
        {QStringLiteral("config:Kiosk/Enabled"), QStringLiteral("config:Kiosk/Retry Seconds")},
        none, QStringLiteral("(ต้องเป็นค่า 0 หรือ 1)"));
    add("kiosk values it uses",
        SqliteConfig + "[Kiosk]\nEnabled=1\nRetry Seconds=30\nAdmin PIN=1234\n", 0600, none, none,
        {});
    // Unix names the file's owner and mode; Windows has no such bits to show.
#ifdef Q_OS_UNIX
    const QString ownerNamed = QStringLiteral(" (เจ้าของ ");
#else
    // On Unix the expected text continues with the owner in parentheses; elsewhere it continues
    // with a colon.
    const QString ownerNamed = QStringLiteral(": ");
#endif
    // The display ran on defaults (no kiosk mode, no PIN) while these passed as notes.
    const QStringList configAndDefaults{QStringLiteral("config"), QStringLiteral("engine"),
                                        connection.first()};
    // An unreadable Config.ini fails config, engine and connection, whereas a missing one, in the
    // last row, is only a note on config.
    add("Config.ini is a folder", "folder", 0755, none, configAndDefaults,
        QStringLiteral("อ่าน Config.ini ไม่ได้ (@") + QDir::separator() +
            QStringLiteral("Config.ini): ไม่ใช่ไฟล์ธรรมดา") + ownerNamed);
    add("Config.ini mode 0000", SqliteConfig, 0000, none, configAndDefaults,
        QStringLiteral("อ่าน Config.ini ไม่ได้"));
    // configChecks writes SqliteConfig plus 1,048,576 semicolons: 72 bytes over 1 MiB.
    add("Config.ini over 1 MiB", "huge", 0644, none, configAndDefaults,
        QStringLiteral("ใหญ่เกิน 1 MiB") + ownerNamed);
#ifdef Q_OS_UNIX
    add("Config.ini is a FIFO", "fifo", 0644, none, configAndDefaults,
        QStringLiteral("ไม่ใช่ไฟล์ธรรมดา (เจ้าของ "));
#endif
    add("no Config.ini", {}, 0, {QStringLiteral("config")},
        {QStringLiteral("engine"), connection.first()},
        QStringLiteral("ไม่พบ Config.ini ในโฟลเดอร์ @"));
}

// Notes tell the school; they never change the exit code.
void TestDatabaseDoctor::configChecks()
{
    QFETCH(QByteArray, config);
    QFETCH(int, mode);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, fails);
    QFETCH(QString, naming);
#ifdef Q_OS_UNIX
    // Only rows with mode 0000 and a real file need permissions to take effect, and root can read
    // such a file anyway.
    if (mode == 0 && !config.isNull() && geteuid() == 0)
        QSKIP("root reads a file whatever its mode");
#else
    // Away from Unix, the rows that depend on permission bits are skipped; other rows still run,
    // and their mode is set through Qt.
    if (notes.contains(QStringLiteral("config:permissions")) || (mode == 0 && !config.isNull()))
        QSKIP("Unix permission bits");
#endif

    DemoSchool demo;
    const QString path = QDir(demo.dir()).filePath(QStringLiteral("Config.ini"));
    // Special configs keep whatever permissions they were created with.
    const bool special = config == "folder" || config == "huge" || config == "fifo";
    // DemoSchool has already written Config.ini, so it must be removed before a folder can take
    // its name.
    if (config == "folder") {
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
    } else if (config == "huge") {
        demo.writeConfig(SqliteConfig + QByteArray(1024 * 1024, ';'));
    } else if (config == "fifo") {
        // Removed first for the same reason; the fifo row exists only on Unix, so this branch
        // never runs elsewhere.
        QFile::remove(path);
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
#endif
    } else {
        demo.writeConfig(config);
    }
    if (!config.isNull() && !special) {
        // Maps a Unix mode onto Qt's permission flags: owner bits shift from 0x1C0 up to 0x7000,
        // group bits move up one place, other bits stay where they are. For 0644: 0x6000 | 0x40 |
        // 0x4.
        const int bits = (mode & 0700) << 6 | (mode & 0070) << 1 | (mode & 0007);
        // The User flags mirror the owner's, 0x600 for 0644, which makes the whole value for 0644
        // come to 0x6644.
        const int ownerAsUser = (mode & 0700) << 2;
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions::fromInt(bits | ownerAsUser)));
    }

    const QList<Line> lines = runDoctor(demo.dir());
    // Restored before any comparison, so a comparison that fails and returns early still leaves
    // the file readable to the owner.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY2(idsWith(lines, Status::Note) == notes, qPrintable(dump(lines)));
    QVERIFY2(idsWith(lines, Status::Fails) == fails, qPrintable(dump(lines)));
    QCOMPARE(DatabaseDoctor::exitCode(lines),
             fails.isEmpty() ? DatabaseDoctor::ExitHolds : DatabaseDoctor::ExitFails);
    if (!naming.isEmpty()) {
        naming.replace(QLatin1Char('@'), QDir::toNativeSeparators(demo.dir()));
        // The reverse of brokenDatabase: the first note is checked here, and the first failure
        // only when there are no notes.
        const QString text =
            lineWithId(lines, notes.isEmpty() ? fails.first() : notes.first())->text;
        QVERIFY2(text.contains(naming), qPrintable(text));
    }
}

// The password contains ';' and braces, which are special in ODBC connection strings, and its core
// "s3cret" is also searched for on its own, so a quoted or cut-up copy counts as a leak too.
void TestDatabaseDoctor::passwordAppearsNowhere()
{
    const QString password = QStringLiteral("Lab;{s3cret}");
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Database]\r\nProvider=MSSQL\r\n[MSSQL]\r\nDatabase Server=127.0.0.1,1\r\n"
                 "Database Name=QUIMA\r\nUser ID=display\r\nPassword=" +
                 password.toUtf8() + "\r\nODBC Driver=FreeTDS\r\n");
    config.close();

    // With port 1 on the loopback address the connection is expected to fail, yet the engine line
    // must still name the server, driver and user.
    const QList<Line> lines = runDoctor(dir.path(), QStringLiteral("12345"));
    QCOMPARE(idsWith(lines, Status::Fails), QStringList{QStringLiteral("connection")});
    QCOMPARE(DatabaseDoctor::exitCode(lines), DatabaseDoctor::ExitFails);
    const QString engine = lineWithId(lines, QStringLiteral("engine"))->text;
    QVERIFY2(engine.contains(QStringLiteral("127.0.0.1,1")) &&
                 engine.contains(QStringLiteral("FreeTDS")) &&
                 engine.contains(QStringLiteral("display")),
             qPrintable(engine));
    // Both the formatted lines and the summary are searched.
    const QString output = dump(lines) + DatabaseDoctor::summary(lines);
    for (const QString &secret : {password, QStringLiteral("s3cret")})
        QVERIFY2(!output.contains(secret), qPrintable(output));
}

void TestDatabaseDoctor::studentAsTheScreenShowsIt()
{
    DemoSchool demo;
    // The expectations are read straight from the demo database, so they follow whatever data
    // createDemoDatabase produced.
    const QString code = demo.summary().sampleCodes.first(); // the longest history
    // The prefix and first name are joined with no space; exactly one row, six columns long, is
    // expected for the code in the current year.
    const QVariantList person =
        demo.row(QStringLiteral(
                     "SELECT ComMPerson.PersonID, ComBPrefix.PrefixName || ComMPerson.FirstName, "
                     "ComMPerson.LastName, RegBCurriculum.CurriculumName, RegBClass.ClassName, "
                     "RegBClass.CurriculumID "
                     "FROM ComMPerson JOIN ComBPrefix ON ComBPrefix.PrefixID = ComMPerson.PrefixID "
                     "JOIN RegTClassRoom ON RegTClassRoom.PersonID = ComMPerson.PersonID "
                     "JOIN RegBClass ON RegBClass.ClassID = RegTClassRoom.ClassID "
                     "JOIN RegBCurriculum ON RegBCurriculum.CurriculumID = RegBClass.CurriculumID "
                     "WHERE RegTClassRoom.AcademicYear = ? AND ComMPerson.PersonCode = ?"),
                 {CurrentYear, code});
    QCOMPARE(person.size(), 6);
    // Only the terms of the current curriculum are listed.
    const QString ofCurriculum =
        QStringLiteral("FROM VRegPP1 WHERE PersonID = ? AND CurriculumID = ?");
    // Counts the distinct year and term pairs of the current curriculum; this must equal the
    // number of shown term lines.
    const int terms =
        demo.row(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT AcademicYear, TermID ") +
                     ofCurriculum + QLatin1Char(')'),
                 {person.at(0), person.at(5)})
            .value(0)
            .toInt();
    // AcademicYear * 10 + TermID orders terms, so year 2567 term 2 (25672) comes before year 2568
    // term 1 (25681). The bound values are PersonID for the outer WHERE, then PersonID and
    // CurriculumID for the subquery.
    const QVariantList firstTerm =
        demo.row(QStringLiteral("SELECT AcademicYear, TermID, CreditAll, GPA FROM VRegGPATerm "
                                "WHERE PersonID = ? AND AcademicYear * 10 + TermID = "
                                "(SELECT MIN(AcademicYear * 10 + TermID) ") +
                     ofCurriculum + QLatin1Char(')'),
                 {person.at(0), person.at(0), person.at(5)});
    QCOMPARE(firstTerm.size(), 4);
    // At least three terms are needed, because term 3 is inspected below.
    QVERIFY(terms > 2);

    const QList<Line> lines = runDoctor(demo.dir(), code);
    QCOMPARE(DatabaseDoctor::exitCode(lines), DatabaseDoctor::ExitHolds);
    QCOMPARE(lineWithId(lines, QStringLiteral("show"))->status, Status::Holds);
    // The expected layout is the code, three spaces, prefix and first name, three spaces, then the
    // last name.
    QCOMPARE(lineWithId(lines, QStringLiteral("show:person"))->text,
             code + QStringLiteral("   ") + person.at(1).toString() + QStringLiteral("   ") +
                 person.at(2).toString());
    QCOMPARE(lineWithId(lines, QStringLiteral("show:detail"))->text,
             QStringLiteral("หลักสูตร") + person.at(3).toString() + QStringLiteral("  ชั้น") +
                 person.at(4).toString());
    const QString averages = lineWithId(lines, QStringLiteral("show:averages"))->text;
    QVERIFY2(averages.startsWith(QStringLiteral("ไทย ")), qPrintable(averages));
    for (const char *caption : {"   คณิต ", "   วิทย์ ", "   สังคม ", "   สุขศึกษา ", "   ศิลปะ ",
                                "   การงานฯ ", "   ภาษาฯ ", "   รวม "})
        QVERIFY2(averages.contains(QString::fromUtf8(caption)), qPrintable(averages));

    QCOMPARE(idsWith(lines, Status::Shown).filter(QStringLiteral("show:term:")).size(), terms);
    const QString term1 = lineWithId(lines, QStringLiteral("show:term:1"))->text;
    const QString expected = QStringLiteral("ปีการศึกษา %1   ภาคเรียนที่ %2   หน่วยกิต %3   "
                                            "เกรดเฉลี่ย %4   ")
                                 .arg(firstTerm.at(0).toString(), firstTerm.at(1).toString(),
                                      firstTerm.at(2).toString(), firstTerm.at(3).toString());
    QVERIFY2(term1.startsWith(expected), qPrintable(term1 + QLatin1Char('\n') + expected));
    // The first term's line is expected to end with entry number 1, and term 3's line, below, with
    // entry number 2.
    QVERIFY2(term1.endsWith(QStringLiteral("(ป้อนรหัสครั้งที่ 1)")), qPrintable(term1));
    QVERIFY(lineWithId(lines, QStringLiteral("show:term:3"))
                ->text.endsWith(QStringLiteral("(ป้อนรหัสครั้งที่ 2)")));
}

void TestDatabaseDoctor::longerCodeKeepsItsLastCharacters()
{
    DemoSchool demo;
    const QString code = demo.summary().sampleCodes.first();
    // Five characters matches the demo's code-length parameter of 5, so the two extra leading
    // characters must be dropped.
    QCOMPARE(code.size(), 5);
    const QList<Line> lines = runDoctor(demo.dir(), QStringLiteral("77") + code);
    QCOMPARE(DatabaseDoctor::exitCode(lines), DatabaseDoctor::ExitHolds);
    QVERIFY(lineWithId(lines, QStringLiteral("show"))->text.contains(QStringLiteral("5 ตัวท้าย")));
    // The person line starts with the original code, which shows that only the last five
    // characters were used for the search.
    QVERIFY(lineWithId(lines, QStringLiteral("show:person"))->text.startsWith(code));
}

// A code nobody has is no fault of the database: the doctor says so and the checks still pass.
void TestDatabaseDoctor::unknownStudentIsNoFailure()
{
    DemoSchool demo;
    const QList<Line> lines = runDoctor(demo.dir(), QStringLiteral("ZZZZZ"));
    QVERIFY(idsWith(lines, Status::Fails).isEmpty());
    // The show line is a note, not a failure, and no Shown lines follow it.
    QCOMPARE(lineWithId(lines, QStringLiteral("show"))->status, Status::Note);
    QVERIFY(lineWithId(lines, QStringLiteral("show"))
                ->text.contains(QStringLiteral("ไม่พบนักเรียนรหัสนี้ในปีการศึกษานี้")));
    QVERIFY(idsWith(lines, Status::Shown).isEmpty());
    QCOMPARE(DatabaseDoctor::exitCode(lines), DatabaseDoctor::ExitHolds);
}

void TestDatabaseDoctor::summaryAndMarkers()
{
    // Hand-built lines with no database: Note and Shown lines never count towards failure, and a
    // formatted line is its bracketed marker, a space, then the text.
    const QList<Line> holding{{QStringLiteral("a"), Status::Holds, QStringLiteral("x")},
                              {QStringLiteral("b"), Status::Note, QStringLiteral("y")}};
    QCOMPARE(DatabaseDoctor::exitCode(holding), DatabaseDoctor::ExitHolds);
    QVERIFY(DatabaseDoctor::summary(holding).startsWith(QStringLiteral("สรุป: ผ่านทุกข้อ")));
    QVERIFY(DatabaseDoctor::summary(holding).contains(QStringLiteral("ข้อสังเกต 1 ข้อ")));
    QCOMPARE(DatabaseDoctor::formatted(holding.at(0)), QStringLiteral("[ ผ่าน ] x"));
    QCOMPARE(DatabaseDoctor::formatted(holding.at(1)), QStringLiteral("[ ข้อสังเกต ] y"));

    const QList<Line> failing{{QStringLiteral("c"), Status::Fails, QStringLiteral("z")},
                              {QStringLiteral("d"), Status::Shown, QStringLiteral("w")}};
    QCOMPARE(DatabaseDoctor::exitCode(failing), DatabaseDoctor::ExitFails);
    QVERIFY(DatabaseDoctor::summary(failing).startsWith(QStringLiteral("สรุป: ไม่ผ่าน 1 ข้อ")));
    QCOMPARE(DatabaseDoctor::formatted(failing.at(0)), QStringLiteral("[ ไม่ผ่าน ] z"));
    // Only the ending of a Shown line is fixed.
    QVERIFY(DatabaseDoctor::formatted(failing.at(1)).endsWith(QStringLiteral(" w")));
}

// The technician sees each line as its check ends, not all of them after the last check: a slow
// database never leaves the doctor silent for longer than one check's bound.
void TestDatabaseDoctor::eachLineArrivesWhenItsCheckEnds()
{
    // Run without runDoctor, because the line sink has to be set before run.
    DemoSchool demo;
    const CurrentDirectory cwd(demo.dir());
    DatabaseDoctor doctor;
    doctor.setClock([] { return Today; });
    doctor.setStudentCode(QStringLiteral("10001"));
    QStringList arrived;
    bool returned = false;
    bool lateLine = false;
    // Every line is recorded as it reaches the sink; `lateLine` becomes true if the sink is called
    // after run has returned.
    doctor.setLineSink([&](const Line &line) {
        arrived << DatabaseDoctor::formatted(line);
        lateLine = lateLine || returned;
    });
    const QList<Line> lines = doctor.run();
    returned = true;
    QStringList expected;
    for (const Line &line : lines)
        expected << DatabaseDoctor::formatted(line);
    // More than ten lines means the order is checked across many checks.
    QVERIFY(expected.size() > 10);
    // The sink must see the same lines as the returned list, in the same order, so no line is sent
    // twice or left out.
    QCOMPARE(arrived, expected);
    QVERIFY(!lateLine);
}

// Creates a QCoreApplication, not a GUI one, which is what demoDatabaseHolds relies on.
QTEST_GUILESS_MAIN(TestDatabaseDoctor)
#include "tst_databasedoctor.moc"
