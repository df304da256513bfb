#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "demodatabase.h"
#include "doctor/databasedoctor.h"
#include "openfailure.h"
#include "resultlines.h"
#include "results/resultssession.h"
#include "results/sessionworker.h"
#include "results/studentlookup.h"
#include "results/termpager.h"
#include "schoolfixture.h"
#include "tdsstandin.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Every SchoolDatabase and doctor in these tests gets this fixed clock, so the current year and
// term do not depend on the machine's date.
const QDate Today(2026, 12, 13); // term 2 of academic year 2569
// Written as Config.ini beside the demo file. The file is named relatively, and openSchool makes
// that folder the current directory before opening.
const QByteArray SqliteConfig =
    "[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=school.sqlite\r\n";

// The pages of one student up to and including the blank page after the last term.
QList<QStringList> allPages(TermPager &pager, const StudentSummary &student)
{
    // The loop stops after 20 pages at most, so a pager that never yields a blank page ends the
    // test instead of looping.
    QList<QStringList> pages;
    for (int i = 0; i < 20; ++i) {
        // The same student is passed on every call, so the pager itself must carry its position
        // from one page to the next.
        const TermPage page = pager.next(student.personId, student.curriculumId);
        // The blank or failed page is kept before the loop breaks, so the comparison covers how
        // paging ends.
        pages << ResultLines::page(page);
        if (ResultLines::isBlank(page) || page.failure)
            break;
    }
    return pages;
}

// SysMParam (2, 2) as the screen reads it; empty when there is no row.
QString readCodeLength(DbQuery &param)
{
    // Binds 2 and 2 as ParamID and ParamIndex. The demo holds "5" there, which is what the fault
    // tests expect after a recovery.
    const QList<DbRow> rows = param.select({2, 2});
    return rows.isEmpty() ? QString() : rows.first().text(QStringLiteral("ParamValue"));
}

// Runs a whole doctor from the given folder and keeps only the formatted lines of one status, so
// that two runs can be compared as plain text.
QStringList doctorLines(const QString &dir, const QString &code, DatabaseDoctor::Status status)
{
    // The doctor runs while cwd is in scope, so it reads the Config.ini of dir.
    const CurrentDirectory cwd(dir);
    DatabaseDoctor doctor;
    doctor.setClock([] { return Today; });
    doctor.setStudentCode(code);
    QStringList lines;
    for (const DatabaseDoctor::Line &line : doctor.run())
        if (line.status == status)
            lines << DatabaseDoctor::formatted(line);
    return lines;
}

} // namespace

// The SQL Server path end to end: QODBC, unixODBC and FreeTDS against a stand-in server that
// answers from the demo database, compared with the same file opened through SQLite.
class TestSqlServerPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void schoolRecordAndParams();
    void lookupMatchesSqlite_data();
    void lookupMatchesSqlite();
    void doctorHolds();
    void doctorShowsStudentAsSqlite();
    void loginRefused_data();
    void loginRefused();
    void droppedConnection();
    void droppedConnectionLookupRunsAgain();
    void stalledStatementTimesOut_data();
    void stalledStatementTimesOut();
    void parameterWrite_data();
    void parameterWrite();
    void everyWaitIsBounded_data();
    void everyWaitIsBounded();
    void hungCallGoesToANewConnection_data();
    void hungCallGoesToANewConnection();

private:
    // Static, so openSchool needs no test instance. It opens with a recovery handler that refuses,
    // so a failed open is logged instead of prompting. An exception from open is logged and the
    // school is still returned, and callers check isConnected or isSchoolLoaded themselves.
    static std::unique_ptr<SchoolDatabase> openSchool(const QString &dir);
    // A new connection logs in and reads a parameter.
    void verifyServerAnswers();

    QTemporaryDir m_sqliteDir;
    QTemporaryDir m_serverDir;
    DemoSummary m_demo;
    // Shared by the comparison and fault tests. A test that sets a cue must set it back to None
    // before its checks can return early.
    std::unique_ptr<TdsStandIn> m_server;
    std::unique_ptr<SchoolDatabase> m_sqlite;
    std::unique_ptr<SchoolDatabase> m_sqlServer;
};

void TestSqlServerPath::initTestCase()
{
    if (const QString why = TdsStandIn::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QVERIFY(m_sqliteDir.isValid() && m_serverDir.isValid());
    DemoOptions options;
    options.students = 40;
    options.today = Today;
    const QString database = m_sqliteDir.filePath(QStringLiteral("school.sqlite"));
    // The sample codes become data rows of lookupMatchesSqlite, so an empty list would leave only
    // its two synthetic rows.
    m_demo = createDemoDatabase(database, options);
    QVERIFY(!m_demo.sampleCodes.isEmpty());
    QFile config(m_sqliteDir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(SqliteConfig);
    config.close();

    // The server answers from the very file SQLite opens, so both paths see identical rows.
    m_server = std::make_unique<TdsStandIn>(database);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeConfig(m_serverDir.path());

    m_sqlite = openSchool(m_sqliteDir.path());
    QCOMPARE(m_sqlite->connection()->dialect(), SqlDialect::Sqlite);
    m_sqlServer = openSchool(m_serverDir.path());
    // On failure the server's log is printed, since the connection itself gives no reason here.
    QVERIFY2(m_sqlServer->connection()->isConnected(), qPrintable(m_server->log()));
    QCOMPARE(m_sqlServer->connection()->dialect(), SqlDialect::SqlServer);
}

// Both schools are released before the server they may still be connected to.
void TestSqlServerPath::cleanupTestCase()
{
    m_sqlServer.reset();
    m_sqlite.reset();
    m_server.reset();
}

std::unique_ptr<SchoolDatabase> TestSqlServerPath::openSchool(const QString &dir)
{
    const CurrentDirectory cwd(dir);
    auto school = std::make_unique<SchoolDatabase>();
    school->setClock([] { return Today; });
    school->setRecoveryHandler([](const QString &failure) {
        qWarning("open failed: %s", qPrintable(failure));
        return false;
    });
    try {
        school->open();
    } catch (const std::exception &error) {
        qWarning("school record not read: %s", error.what());
    }
    return school;
}

// The cases run in declaration order, so this runs before parameterWrite changes parameter (2, 1).
void TestSqlServerPath::schoolRecordAndParams()
{
    QVERIFY(!m_sqlite->schoolName().isEmpty());
    QCOMPARE(m_sqlServer->schoolName(), m_sqlite->schoolName());
    QCOMPARE(m_sqlServer->schoolName(), m_demo.schoolName);
    QCOMPARE(m_sqlServer->currentYear(), m_demo.academicYear);
    // Each pair is read through both engines, which must agree whatever the value is.
    const QList<std::pair<int, int>> params{{1, 1}, {2, 1}, {2, 2}, {3, 1}, {9, 9}};
    for (const auto &[id, index] : params)
        QCOMPARE(m_sqlServer->readParam(id, index), m_sqlite->readParam(id, index));
    // The demo writes "60" at (2, 1); parameterWrite later leaves 90 there.
    QCOMPARE(m_sqlServer->readParam(2, 1), QStringLiteral("60"));
}

// Adds one row per sample code, plus a code no one has and a code holding a quote. The quoted code
// must be bound as a value, so both engines find no student for it.
void TestSqlServerPath::lookupMatchesSqlite_data()
{
    QTest::addColumn<QString>("code");
    for (const QString &code : m_demo.sampleCodes)
        QTest::newRow(qPrintable(code)) << code;
    QTest::newRow("unknown") << QStringLiteral("99999");
    QTest::newRow("quote") << QStringLiteral("1' OR '1'='1");
}

void TestSqlServerPath::lookupMatchesSqlite()
{
    QFETCH(QString, code);
    // The year comes from SQLite and is used for both lookups, so only the engines differ.
    const int year = m_sqlite->currentYear();
    StudentLookup sqliteLookup(m_sqlite->connection());
    StudentLookup serverLookup(m_sqlServer->connection());
    const std::optional<StudentSummary> expected = sqliteLookup.find(year, code);
    const std::optional<StudentSummary> actual = serverLookup.find(year, code);
    QCOMPARE(ResultLines::summary(actual), ResultLines::summary(expected));
    // With no student found, the two empty summaries above are all there is to compare.
    if (!expected)
        return;
    // Every found student must have averages, except possibly the first sample code.
    QVERIFY(expected->hasAverages || code == m_demo.sampleCodes.first());

    TermPager sqlitePager(m_sqlite->connection());
    TermPager serverPager(m_sqlServer->connection());
    // Each pager reads through its own connection, so the pages show the engine's own answers.
    const QList<QStringList> expectedPages = allPages(sqlitePager, *expected);
    const QList<QStringList> actualPages = allPages(serverPager, *actual);
    QVERIFY(expectedPages.size() >= 2); // a page of terms, then the blank one
    QCOMPARE(actualPages.size(), expectedPages.size());
    for (qsizetype i = 0; i < expectedPages.size(); ++i)
        QCOMPARE(actualPages.at(i), expectedPages.at(i));
}

// Runs the doctor against the server's Config.ini. Every line must hold, and the lines must
// include the listed checks.
void TestSqlServerPath::doctorHolds()
{
    const CurrentDirectory cwd(m_serverDir.path());
    DatabaseDoctor doctor;
    doctor.setClock([] { return Today; });
    const QList<DatabaseDoctor::Line> lines = doctor.run();
    QStringList texts;
    for (const DatabaseDoctor::Line &line : lines)
        texts << DatabaseDoctor::formatted(line);
    QCOMPARE(DatabaseDoctor::exitCode(lines), DatabaseDoctor::ExitHolds);
    for (const DatabaseDoctor::Line &line : lines)
        QVERIFY2(line.status == DatabaseDoctor::Status::Holds, qPrintable(texts.join('\n')));
    QStringList ids;
    for (const DatabaseDoctor::Line &line : lines)
        ids << line.id;
    for (const char *id : {"connection", "statement:person", "statement:transcript",
                           "statement:termTotals", "school", "classroom", "params:2,2"})
        QVERIFY2(ids.contains(QLatin1String(id)), id);
    // The doctor names the engine without the password.
    QVERIFY(!texts.join('\n').contains(TdsStandIn::Password));
}

void TestSqlServerPath::doctorShowsStudentAsSqlite()
{
    // Uses the last sample code; the comparison needs more than three shown lines so that it is
    // not vacuous.
    const QString code = m_demo.sampleCodes.last();
    const QStringList expected =
        doctorLines(m_sqliteDir.path(), code, DatabaseDoctor::Status::Shown);
    QVERIFY(expected.size() > 3);
    QCOMPARE(doctorLines(m_serverDir.path(), code, DatabaseDoctor::Status::Shown), expected);
}

void TestSqlServerPath::loginRefused_data()
{
    // The two rows reach the same refusal in two ways: the server refusing the correct password,
    // or no cue and a wrong password.
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("password");
    QTest::newRow("server refuses") << true << TdsStandIn::Password;
    QTest::newRow("wrong password") << false << QStringLiteral("pym;85}");
}

void TestSqlServerPath::loginRefused()
{
    QFETCH(bool, refuse);
    QFETCH(QString, password);
    if (refuse)
        m_server->setCue(TdsStandIn::Cue::Refuse);
    DbConnection connection;
    m_server->configure(connection);
    connection.setPassword(password);
    // Two seconds bounds the login, so a refusal that never arrives fails the test quickly.
    connection.setTimeoutSeconds(2);
    const QString failure = openFailure(connection);
    // The cue is cleared before any check, because a failing QVERIFY returns and would leave the
    // shared server refusing later tests.
    m_server->setCue(TdsStandIn::Cue::None);
    QVERIFY(!connection.isConnected());
    QVERIFY2(failure.contains(QLatin1String("Login failed")), qPrintable(failure));
    // The message must name the refusal but never echo the password given.
    QVERIFY2(!failure.contains(password), qPrintable(failure));
    // The server still serves the right login afterwards.
    DbConnection again;
    m_server->configure(again);
    QCOMPARE(openFailure(again), QString());
}

// Proves that the server has recovered after a fault: a new login succeeds and reads "5" from (2,
// 2).
void TestSqlServerPath::verifyServerAnswers()
{
    DbConnection again;
    m_server->configure(again);
    QCOMPARE(openFailure(again), QString());
    DbQuery read(&again, &Statements::readParam);
    QCOMPARE(readCodeLength(read), QStringLiteral("5"));
}

// The cues other tests build on: a drop fails the statement it meets, once.
void TestSqlServerPath::droppedConnection()
{
    DbConnection connection;
    m_server->configure(connection);
    QCOMPARE(openFailure(connection), QString());
    DbQuery param(&connection, &Statements::readParam);
    QCOMPARE(readCodeLength(param), QStringLiteral("5"));
    m_server->setCue(TdsStandIn::Cue::Drop);
    // The statement that meets the drop throws a DatabaseError instead of returning rows.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, param.select({2, 2}));
    // The empty cue text shows that the drop was used up by that one statement.
    QCOMPARE(m_server->cueText(), QString());

    verifyServerAnswers();
}

// The screen's lookup meets the drop, connects again and answers: nobody sees an error.
void TestSqlServerPath::droppedConnectionLookupRunsAgain()
{
    std::unique_ptr<SchoolDatabase> school;
    {
        const CurrentDirectory cwd(m_serverDir.path());
        // A school of its own, so the drop does not break the shared m_sqlServer connection.
        school = openSchool(m_serverDir.path());
    }
    QVERIFY2(school->isSchoolLoaded(), qPrintable(m_server->log()));
    m_server->setCue(TdsStandIn::Cue::Drop);
    // Counts calls of the lambda: 2 means the first run met the drop and runLookup ran it once
    // more on a new connection.
    int attempts = 0;
    QString value;
    QString failure;
    try {
        school->runLookup([&] {
            ++attempts;
            DbQuery param(school->connection(), &Statements::readParam);
            value = readCodeLength(param);
        });
    } catch (const DatabaseError &error) {
        // Stays empty unless a DatabaseError escapes runLookup, which the test forbids.
        failure = error.message();
    }
    QCOMPARE(failure, QString());
    QCOMPARE(m_server->cueText(), QString());
    QCOMPARE(attempts, 2);
    QCOMPARE(value, QStringLiteral("5"));
}

void TestSqlServerPath::stalledStatementTimesOut_data()
{
    // Stall leaves the server answering nothing, including the cancel. StallTable stalls only
    // statements on the named table and answers the cancel.
    QTest::addColumn<TdsStandIn::Cue>("cue");
    QTest::newRow("server stalls, cancel unanswered") << TdsStandIn::Cue::Stall;
    QTest::newRow("one table stalls, cancel answered") << TdsStandIn::Cue::StallTable;
}

// A server that took the login and then answers no statement: the statement ends with the
// time-out message, and the next lookup tries again.
void TestSqlServerPath::stalledStatementTimesOut()
{
    QFETCH(TdsStandIn::Cue, cue);
    DbConnection connection;
    m_server->configure(connection);
    // The statement limit is 1 s, which timedOutMessage(1) below must match.
    connection.setStatementTimeoutSeconds(1);
    QCOMPARE(openFailure(connection), QString());
    m_server->setCue(cue, QStringLiteral("SysMParam"));
    DbQuery param(&connection, &Statements::readParam);
    QElapsedTimer clock;
    clock.start();
    QString failure;
    // Starts as Failed, so a select that returns normally, or fails another way, does not pass the
    // TimedOut comparison.
    DatabaseError::Kind kind = DatabaseError::Kind::Failed;
    try {
        param.select({2, 2});
    } catch (const DatabaseError &error) {
        failure = error.message();
        kind = error.kind();
    }
    // The time is logged only; everyWaitIsBounded is what checks the bounds.
    qInfo("stalled statement ended after %lld ms (limit 1 s)", clock.elapsed());
    // Cleared before the checks, so a failure still leaves the shared server answering.
    m_server->setCue(TdsStandIn::Cue::None);
    QCOMPARE(failure, DbConnection::timedOutMessage(1));
    QCOMPARE(kind, DatabaseError::Kind::TimedOut);

    verifyServerAnswers();
}

void TestSqlServerPath::parameterWrite_data()
{
    // Each row sets (2, 1) to its starting value first, so the rows do not depend on one another.
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("text") << QVariant(QStringLiteral("60")) << QStringLiteral("45");
    // A null starting value exercises the flag that the update passes for a null old value.
    QTest::newRow("null") << QVariant() << QStringLiteral("30");
    QTest::newRow("thai digits unchanged")
        << QVariant(QStringLiteral("๖๐")) << QStringLiteral("90");
}

// As the settings dialog writes a parameter: the row it read, found by all its values.
void TestSqlServerPath::parameterWrite()
{
    QFETCH(QVariant, before);
    QFETCH(QString, after);
    // The starting value is set through the SQLite file directly, bypassing the program's
    // statements.
    QSqlDatabase direct = m_sqlite->connection()->sqlDatabase();
    QSqlQuery set(direct);
    QVERIFY(set.prepare(QStringLiteral("UPDATE SysMParam SET ParamValue = ? WHERE ParamID = 2 "
                                       "AND ParamIndex = 1")));
    set.addBindValue(before);
    QVERIFY(set.exec());

    // Reads through the server as the dialog does, and the value read becomes the match for the
    // update.
    DbQuery read(m_sqlServer->connection(), &Statements::editParam);
    const QList<DbRow> rows = read.select({2, 1});
    QCOMPARE(rows.size(), 1);
    const QVariant oldValue = rows.first().value(QStringLiteral("ParamValue"));
    QCOMPARE(oldValue.isNull(), before.isNull());
    DbQuery update(m_sqlServer->connection(), &Statements::updateParam);
    // Binds the new value, ID, index, old value, and 1 when the old value is null. An SQL =
    // comparison with a bound null finds no row, so null needs the flag.
    update.execute({after, 2, 1, oldValue, oldValue.isNull() ? 1 : 0});

    // The write through the server shows in SQLite, since both read the same file.
    QCOMPARE(m_sqlite->readParam(2, 1), after);
    QCOMPARE(m_sqlServer->readParam(2, 1), after);
    // The update's row filter touched only (2, 1); (2, 2) keeps its "5".
    QCOMPARE(m_sqlite->readParam(2, 2), QStringLiteral("5"));
}

namespace {

// What a bounded call does, each on a connection of its own.
enum class Call {
    Open,          // opens and reads a parameter
    ReadAfterOpen, // opens, then meets the cue at its next statement
    Lookup,        // the screen's lookup on an open school, through its reconnect
    Session,       // the session's open, as the kiosk's start-up tries it
    Doctor,        // the doctor's whole run
};

// Each bound in the data is a limit plus 8 s of room. For example, ReadAfterOpen allows 2 + 8 = 10
// s, and a lookup that reconnects allows 10 + 2 * 10 = 30 s.
constexpr int LoginSeconds = 2;
constexpr int StatementSeconds = 2;

// Returns the message of a DatabaseError, or an empty string when the read succeeds. Other
// exceptions pass through to the caller.
QString readParamFailure(DbConnection &connection)
{
    try {
        DbQuery param(&connection, &Statements::readParam);
        param.select({2, 2});
    } catch (const DatabaseError &error) {
        return error.message();
    }
    return {};
}

// Config.ini for the server with a statement limit.
void writeBoundedConfig(const TdsStandIn &server, const QString &dir, int statementSeconds)
{
    // Writes the server's Config.ini first, then inserts a Statement Timeout line right after the
    // provider line.
    server.writeConfig(dir);
    QFile file(dir + QStringLiteral("/Config.ini"));
    // A failing QVERIFY here returns from this helper only; the test itself carries on.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    // Only a provider line in exactly this form, with CRLF, is matched; otherwise the text is
    // written back unchanged.
    text.replace("Provider=MSSQL\r\n", "Provider=MSSQL\r\nStatement Timeout=" +
                                           QByteArray::number(statementSeconds) + "\r\n");
    // The file is emptied, then the edited text is written in its place.
    QVERIFY(file.resize(0));
    QVERIFY(file.write(text) == text.size());
}

} // namespace

// Call must be a registered metatype for addColumn<Call> and QFETCH.
Q_DECLARE_METATYPE(Call)

void TestSqlServerPath::everyWaitIsBounded_data()
{
    QTest::addColumn<TdsStandIn::Cue>("cue");
    QTest::addColumn<QString>("table");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("expected"); // what the failure holds; empty: any failure
    QTest::addColumn<int>("boundSeconds");
    // Every row uses the same 2 s statement limit, so every time-out message names 2 seconds.
    const QString timedOut = DbConnection::timedOutMessage(StatementSeconds);
    // Bounds are the waits the program promises, with room for a slow machine; the durations
    // themselves are measured in bench/sqlserver-stalls.
    const int login = LoginSeconds + 8;
    const int statement = StatementSeconds + 8;
    // A login that is never answered may fail in any words, so expected is empty.
    QTest::newRow("login never answered")
        << TdsStandIn::Cue::StallLogin << QString() << Call::Open << QString() << login;
    // The login succeeds, then the read stalls: 10 + 10 = 20 s.
    QTest::newRow("stalled right after the login")
        << TdsStandIn::Cue::Stall << QString() << Call::Open << timedOut << login + statement;
    QTest::newRow("stalled table, cancel answered")
        << TdsStandIn::Cue::StallTable << QStringLiteral("SysMParam") << Call::ReadAfterOpen
        << timedOut << statement;
    QTest::newRow("stalled server, cancel unanswered")
        << TdsStandIn::Cue::Stall << QString() << Call::ReadAfterOpen << timedOut << statement;
    // The first statement meets the drop; the reconnect logs in and its statement stalls, which
    // gives 10 + 2 * 10 = 30 s.
    QTest::newRow("lookup reconnects into a stalled server")
        << TdsStandIn::Cue::DropThenStall << QString() << Call::Lookup << timedOut
        << login + 2 * statement;
    QTest::newRow("session open: stalled right after the login")
        << TdsStandIn::Cue::Stall << QString() << Call::Session << timedOut
        << login + 2 * statement;
    QTest::newRow("doctor: stalled right after the login")
        << TdsStandIn::Cue::Stall << QString() << Call::Doctor << timedOut << login + 2 * statement;
    // Only the doctor's statements on this table stall, so its earlier checks pass before one
    // fails.
    QTest::newRow("doctor: stalled table")
        << TdsStandIn::Cue::StallTable << QStringLiteral("VRegPP1") << Call::Doctor << timedOut
        << login + 2 * statement;
}

// Each call runs on a thread of its own, which opens, uses and drops its own connection; the
// test waits for it no longer than its bound. A call that overruns is freed by stopping the
// server, so that the test can fail instead of hanging.
void TestSqlServerPath::everyWaitIsBounded()
{
    QFETCH(TdsStandIn::Cue, cue);
    QFETCH(QString, table);
    QFETCH(Call, call);
    QFETCH(QString, expected);
    QFETCH(int, boundSeconds);
    // A server of its own on the same file; stopping it to free a hung call leaves m_server
    // running.
    TdsStandIn server(m_sqliteDir.filePath(QStringLiteral("school.sqlite")));
    QVERIFY2(server.start(), qPrintable(server.error()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeBoundedConfig(server, dir.path(), StatementSeconds);
    const QString appDir = dir.path();

    // The worker sets these, and the test thread polls them. ready marks the start of the bounded
    // part, and finished marks its end.
    std::atomic<bool> ready{false};
    std::atomic<bool> finished{false};
    // Written only by the worker and read only after wait() has joined it.
    QString failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // When the cue is set depends on the call. Open sets it before the login, ReadAfterOpen
        // after a successful open, Lookup after the school opened, and Session and Doctor before
        // they connect.
        auto cueNow = [&] { server.setCue(cue, table); };
        try {
            switch (call) {
            case Call::Open:
            case Call::ReadAfterOpen: {
                DbConnection connection;
                server.configure(connection);
                connection.setTimeoutSeconds(LoginSeconds);
                connection.setStatementTimeoutSeconds(StatementSeconds);
                if (call == Call::Open)
                    cueNow();
                ready = true;
                failure = openFailure(connection);
                if (failure.isEmpty()) {
                    if (call == Call::ReadAfterOpen)
                        cueNow();
                    failure = readParamFailure(connection);
                }
                break;
            }
            case Call::Lookup: {
                const CurrentDirectory cwd(appDir);
                SchoolDatabase school;
                school.setClock([] { return Today; });
                school.setRecoveryHandler([](const QString &) { return false; });
                // A throw from open goes to the outer catch, and its text becomes the failure.
                school.open();
                cueNow();
                ready = true;
                try {
                    school.runLookup([&] {
                        DbQuery param(school.connection(), &Statements::readParam);
                        param.select({2, 2});
                    });
                } catch (const DatabaseError &error) {
                    failure = error.message();
                }
                break;
            }
            case Call::Session: {
                cueNow();
                ready = true;
                const CurrentDirectory cwd(appDir);
                ResultsSession session;
                const SessionStart start = session.open();
                // Either part being non-empty counts as the failure.
                failure = start.connectFailure + start.schoolFailure;
                break;
            }
            case Call::Doctor: {
                cueNow();
                ready = true;
                const CurrentDirectory cwd(appDir);
                DatabaseDoctor doctor;
                doctor.setClock([] { return Today; });
                for (const DatabaseDoctor::Line &line : doctor.run())
                    if (line.status == DatabaseDoctor::Status::Fails)
                        failure += DatabaseDoctor::formatted(line) + QLatin1Char('\n');
                break;
            }
            }
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // Set again, so the test does not wait its full 30 s for a call that threw before reaching
        // its bounded part.
        ready = true;
        finished = true;
    }));
    worker->start();
    // If ready never comes, the test only warns; the clock still starts and the bound is still
    // checked.
    if (!QTest::qWaitFor([&] { return ready.load(); }, 30000))
        qWarning("the call never reached its bounded part");
    QElapsedTimer clock;
    clock.start();
    const bool inTime = QTest::qWaitFor([&] { return finished.load(); }, boundSeconds * 1000);
    if (!inTime)
        server.stop();
    worker->wait();
    // For scripts/stress-sqlserverpath, which gathers the durations over many runs.
    qInfo("bounded: %s ended after %.1f s (bound %d s)", QTest::currentDataTag(),
          double(clock.elapsed()) / 1000, boundSeconds);
    // Checked after logging, so overruns still appear in the gathered durations.
    QVERIFY2(inTime, qPrintable(server.log()));
    // Every row expects a failure; an empty one means the call succeeded against a faulty server.
    QVERIFY2(!failure.isEmpty(), qPrintable(server.log()));
    if (!expected.isEmpty())
        QVERIFY2(failure.contains(expected), qPrintable(failure));
    QVERIFY2(!failure.contains(TdsStandIn::Password), qPrintable(failure));
}

void TestSqlServerPath::hungCallGoesToANewConnection_data()
{
    QTest::addColumn<TdsStandIn::Cue>("cue");
    QTest::addColumn<QString>("table");
    QTest::newRow("stalled table, cancel answered")
        << TdsStandIn::Cue::StallTable << QStringLiteral("VRegPP1");
    QTest::newRow("stalled server, cancel unanswered") << TdsStandIn::Cue::Stall << QString();
}

// A lookup whose call runs past its bound (made shorter here than the driver's time-out) is
// answered as timed out while the driver still waits; the next lookup runs on a new connection
// on a new thread, and the old thread ends by itself when the driver gives up.
void TestSqlServerPath::hungCallGoesToANewConnection()
{
    QFETCH(TdsStandIn::Cue, cue);
    QFETCH(QString, table);
    // The driver's statement limit, written into Config.ini; the 1 s call bound set below is
    // shorter.
    constexpr int Seconds = 6;
    TdsStandIn server(m_sqliteDir.filePath(QStringLiteral("school.sqlite")));
    QVERIFY2(server.start(), qPrintable(server.error()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeBoundedConfig(server, dir.path(), Seconds);
    // Held for the whole test, so the worker's open and lookups find the Config.ini of dir.
    const CurrentDirectory cwd(dir.path());

    SessionWorker worker([] { return Today; });
    worker.setCallBoundOverride(std::chrono::milliseconds(1000));
    QSignalSpy opened(&worker, &SessionWorker::opened);
    worker.open();
    QVERIFY(opened.wait(30000));
    // The first argument of opened is the SessionStart, which must be connected before any lookup.
    QVERIFY2(opened.at(0).at(0).value<SessionStart>().isConnected(), qPrintable(server.log()));
    QList<LookupOutcome> answers;
    // Answers arrive through the event loop, which the QTRY macros below keep running.
    connect(&worker, &SessionWorker::lookedUp, this,
            [&](const LookupOutcome &outcome) { answers << outcome; });
    const QString code = m_demo.sampleCodes.first();

    server.setCue(cue, table);
    worker.lookUp(code);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 30000);
    // The message names the driver's 6 s limit, even though the answer came after the 1 s bound.
    QCOMPARE(answers.at(0).failure, DbConnection::timedOutMessage(Seconds));
    // The stalled thread is still blocked in the driver and is counted as hung.
    QCOMPARE(SessionWorker::hungThreads(), 1);

    server.setCue(TdsStandIn::Cue::None);
    // Runs on a new connection and thread while the old one may still be waiting.
    worker.lookUp(code);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 30000);
    QVERIFY2(answers.at(1).failure.isEmpty(), qPrintable(answers.at(1).failure));
    QVERIFY(answers.at(1).found());
    // Drops to 0 once the driver's 6 s limit ends the old call.
    QTRY_COMPARE_WITH_TIMEOUT(SessionWorker::hungThreads(), 0, 30000);
    // The hung thread ends without sending a late third answer.
    QCOMPARE(answers.size(), 2);
}

QTEST_GUILESS_MAIN(TestSqlServerPath)
#include "tst_sqlserverpath.moc"
