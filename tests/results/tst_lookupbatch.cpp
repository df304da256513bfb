#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/schooldatabase.h"
#include "demodatabase.h"
#include "openfailure.h"
#include "resultlines.h"
#include "results/lookupbatch.h"
#include "results/resultssession.h"
#include "sampleschool.h"
#include "tdsstandin.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const int Year = 2569; // SampleSchool::Today

// What one Enter shows and where the paging stands after it, as lines.
QStringList enterLines(const LookupBatch::Result &result)
{
    QStringList lines = ResultLines::summary(result.summary);
    lines << (result.page ? ResultLines::page(*result.page)
                          : QStringList{QStringLiteral("no page")});
    lines << QStringLiteral("pager %1 at %2 of %3")
                 .arg(result.pager.personId)
                 .arg(result.pager.position)
                 .arg(result.pager.list.size());
    return lines;
}

DatabaseError::Kind kindOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &error) {
        return error.kind();
    } catch (...) {
        return DatabaseError::Kind::Failed;
    }
}

// The first failure of an Enter: the summary's, else the page's.
std::exception_ptr failureOf(const LookupBatch::Result &result)
{
    if (result.summary && result.summary->failure)
        return result.summary->failure;
    return result.page ? result.page->failure : std::exception_ptr();
}

} // namespace

// A lookup and a page on SQL Server as one request, against the stand-in server, compared with
// the same school read one statement at a time from the SQLite file behind it.
class TestLookupBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sameAsOneStatementAtATime_data();
    void sameAsOneStatementAtATime();
    void everyDemoCodeEveryPage();
    void oneRequestPerLookupAndPage();
    void sessionSendsOneRequestPerEnter();
    void firstOfTwoClassesDecides();
    void termEmptiedWhilePaging();
    void rejectedBatchReadsEachStatement();
    void stalledStatementTimesOut_data();
    void stalledStatementTimesOut();
    void droppedConnection_data();
    void droppedConnection();
    void valuesStayParameters();

private:
    void startServer(const QString &sqlitePath);
    // Both ways, from the same paging: the SQLite file one statement at a time, and the batch.
    void compareEnter(const QString &code);
    int requests() const;

    std::unique_ptr<SampleSchool> m_sample;
    std::unique_ptr<TdsStandIn> m_server;
    std::unique_ptr<DbConnection> m_sqlite;
    std::unique_ptr<DbConnection> m_sqlServer;
    std::unique_ptr<LookupBatch> m_reference;
    std::unique_ptr<LookupBatch> m_batch;
    TermPager::Mark m_referencePager;
    TermPager::Mark m_batchPager;
};

void TestLookupBatch::initTestCase()
{
    if (const QString why = TdsStandIn::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestLookupBatch::init()
{
    m_sample = std::make_unique<SampleSchool>();
    SampleSchool &s = *m_sample;
    ResultsFixture &school = s.school;
    // Values the database leaves empty: a last name, a grade and a total.
    QVERIFY(school.exec(QStringLiteral("UPDATE ComMPerson SET LastName = NULL WHERE PersonCode = "
                                       "'34567'")));
    QVERIFY(school.exec(QStringLiteral("UPDATE Transcript SET GradeName = NULL WHERE "
                                       "ReportSubjectCode = 'ค21101'")));
    school.setTermTotals(s.id(QStringLiteral("34567")), 2568, 2, QVariant(), 2.5);
    // A line without its year (a term no transcript matches) and a third term.
    const int wichai = s.id(QStringLiteral("45678"));
    school.addTerm(wichai, s.lower, QVariant(), 1, {"ท22199"});
    school.addTerm(wichai, s.lower, 2569, 1, {"ท22101", "ค22101"});
    school.addTerm(wichai, s.lower, 2569, 3, {"ท22301"});
    school.setTermTotals(wichai, 2569, 1, 2.0, 3.5);
    QVERIFY2(school.isValid(), qPrintable(school.error()));
    startServer(school.databasePath());
}

void TestLookupBatch::startServer(const QString &sqlitePath)
{
    m_batch.reset();
    m_reference.reset();
    m_sqlServer.reset();
    m_sqlite.reset();
    m_server = std::make_unique<TdsStandIn>(sqlitePath);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_sqlite = std::make_unique<DbConnection>();
    m_sqlite->setDatabaseName(sqlitePath);
    QCOMPARE(openFailure(*m_sqlite), QString());
    QCOMPARE(m_sqlite->dialect(), SqlDialect::Sqlite);
    m_sqlServer = std::make_unique<DbConnection>();
    m_server->configure(*m_sqlServer);
    QCOMPARE(openFailure(*m_sqlServer), QString());
    QVERIFY(LookupBatch::suits(*m_sqlServer));
    QVERIFY(!LookupBatch::suits(*m_sqlite));
    m_reference = std::make_unique<LookupBatch>(m_sqlite.get());
    m_batch = std::make_unique<LookupBatch>(m_sqlServer.get());
    m_referencePager = {};
    m_batchPager = {};
}

void TestLookupBatch::cleanup()
{
    m_batch.reset();
    m_reference.reset();
    m_sqlServer.reset();
    m_sqlite.reset();
    m_server.reset();
    m_sample.reset();
}

int TestLookupBatch::requests() const
{
    // Every request is one message: a language batch, an RPC or a transaction request.
    static const QRegularExpression request(QStringLiteral("\\] packet 0x(01|03|0E), "));
    return int(m_server->log().count(request));
}

void TestLookupBatch::compareEnter(const QString &code)
{
    const LookupBatch::Result expected = m_reference->readEach(Year, code, m_referencePager);
    const int before = requests();
    const LookupBatch::Result actual = m_batch->read(Year, code, m_batchPager);
    QCOMPARE(requests() - before, 1);
    QCOMPARE(enterLines(actual), enterLines(expected));
    m_referencePager = expected.pager;
    m_batchPager = actual.pager;
}

void TestLookupBatch::sameAsOneStatementAtATime_data()
{
    QTest::addColumn<QStringList>("codes");
    const auto repeated = [](const char *code, int times) {
        return QStringList(times, QString::fromUtf8(code));
    };
    // Every student of the school through every page and on to the first page again.
    QTest::newRow("three terms") << repeated("12345", 4);
    QTest::newRow("one term") << repeated("23456", 3);
    QTest::newRow("two terms, empty last name and total") << repeated("34567", 3);
    QTest::newRow("a term without transcript, a third term") << repeated("45678", 4);
    QTest::newRow("left last year") << repeated("56789", 2);
    QTest::newRow("two curricula") << repeated("67890", 3);
    QTest::newRow("not found") << QStringList{"99999", "1234", "", "12345 "};
    QTest::newRow("not found keeps the paging")
        << QStringList{"12345", "99999", "12345", "12345", "99999", "12345"};
    QTest::newRow("another student starts again")
        << QStringList{"12345", "12345", "67890", "12345", "45678", "45678", "12345"};
    QTest::newRow("blank page then another")
        << QStringList{"23456", "23456", "34567", "23456", "23456", "23456"};
}

void TestLookupBatch::sameAsOneStatementAtATime()
{
    QFETCH(QStringList, codes);
    for (const QString &code : codes) {
        compareEnter(code);
        if (QTest::currentTestFailed())
            qWarning("at code %s\n%s", qPrintable(code), qPrintable(m_server->log().right(3000)));
        QVERIFY(!QTest::currentTestFailed());
    }
}

// The demo school: every student's code, every page and the first page again.
void TestLookupBatch::everyDemoCodeEveryPage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoOptions options;
    options.students = 40;
    options.today = SampleSchool::Today;
    const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    const DemoSummary demo = createDemoDatabase(path, options);
    QCOMPARE(demo.academicYear, Year);
    startServer(path);
    QStringList codes;
    {
        QSqlQuery query(m_sqlite->sqlDatabase());
        QVERIFY(
            query.exec(QStringLiteral("SELECT PersonCode FROM ComMPerson ORDER BY PersonCode")));
        while (query.next())
            codes << query.value(0).toString();
    }
    QVERIFY(codes.size() >= 40);
    int pages = 0;
    for (const QString &code : std::as_const(codes)) {
        for (int i = 0; i < 8; ++i) {
            compareEnter(code);
            QVERIFY2(!QTest::currentTestFailed(), qPrintable(code));
            ++pages;
            if (m_batchPager.personId == -1)
                break;
        }
        compareEnter(code); // the first page again, or not found again
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(code));
    }
    qInfo("%d codes, %d pages compared", int(codes.size()), pages);
}

// The request log: one request per lookup and per page, no preparing, no transaction.
void TestLookupBatch::oneRequestPerLookupAndPage()
{
    const int before = requests();
    const qsizetype logged = m_server->log().size();
    for (const char *code : {"12345", "12345", "12345", "12345", "99999", "67890"}) {
        const LookupBatch::Result result =
            m_batch->read(Year, QString::fromUtf8(code), m_batchPager);
        QVERIFY(!failureOf(result));
        m_batchPager = result.pager;
    }
    QCOMPARE(requests() - before, 6);
    const QString log = m_server->log().mid(logged);
    QCOMPARE(log.count(QLatin1String("rpc sp_executesql")), 6);
    for (const char *absent : {"sp_prepare", "sp_prepexec", "sp_unprepare", "sp_execute ",
                               "sp_cursor", "packet 0x0E", "packet 0x06"})
        QVERIFY2(!log.contains(QLatin1String(absent)), absent);
}

// Two classes this year: the first row the server returns decides, for the header and for the
// term list alike.
// The session as the screen drives it: each Enter is one request, with no transaction around it,
// and it shows what the same session shows on the SQLite file.
void TestLookupBatch::sessionSendsOneRequestPerEnter()
{
    QTemporaryDir serverDir;
    m_server->writeConfig(serverDir.path());
    ResultsSession overSqlite;
    ResultsSession overServer;
    {
        CurrentDirectory cwd(m_sample->school.dir());
        overSqlite.database().setClock([] { return SampleSchool::Today; });
        QVERIFY(overSqlite.open().isConnected());
    }
    {
        CurrentDirectory cwd(serverDir.path());
        overServer.database().setClock([] { return SampleSchool::Today; });
        const SessionStart start = overServer.open();
        QVERIFY2(start.isConnected(), qPrintable(start.connectFailure));
    }
    for (const char *code : {"12345", "12345", "12345", "99999", "45678", "45678"}) {
        const QString typed = QString::fromUtf8(code);
        const LookupOutcome expected = overSqlite.enter(typed);
        const int before = requests();
        const LookupOutcome actual = overServer.enter(typed);
        QCOMPARE(requests() - before, 1);
        QCOMPARE(actual.failure, expected.failure);
        QCOMPARE(actual.found(), expected.found());
        if (!actual.found())
            continue;
        QCOMPARE(actual.student->nameLine, expected.student->nameLine);
        QCOMPARE(actual.page.termCount, expected.page.termCount);
        for (std::size_t slot = 0; slot < 2; ++slot) {
            QCOMPARE(actual.page.terms[slot].caption, expected.page.terms[slot].caption);
            QCOMPARE(actual.page.terms[slot].subjects, expected.page.terms[slot].subjects);
        }
    }
}

void TestLookupBatch::firstOfTwoClassesDecides()
{
    const int malee = m_sample->id(QStringLiteral("23456"));
    m_sample->school.enrol(malee, m_sample->m4, 2569);
    m_sample->school.addTerm(malee, m_sample->science, 2568, 2, {"ว31102"});
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));
    for (int i = 0; i < 3; ++i) {
        compareEnter(QStringLiteral("23456"));
        QVERIFY(!QTest::currentTestFailed());
    }
    const LookupBatch::Result result = m_batch->read(Year, QStringLiteral("23456"), {});
    QCOMPARE(result.summary->matchingRows, 2);
}

// The list is not read again while paging: a term whose lines went meanwhile shows blank.
void TestLookupBatch::termEmptiedWhilePaging()
{
    compareEnter(QStringLiteral("12345"));
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(m_sample->school.exec(
        QStringLiteral("DELETE FROM Transcript WHERE AcademicYear = 2569 AND PersonID = %1")
            .arg(m_sample->id(QStringLiteral("12345")))));
    compareEnter(QStringLiteral("12345"));
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(m_batchPager.position, 3);
    compareEnter(QStringLiteral("12345"));
}

// A batch the server refuses (a view gone) is read one statement at a time: what comes before
// the failing statement is shown, as it always was, with the server's own message.
void TestLookupBatch::rejectedBatchReadsEachStatement()
{
    compareEnter(QStringLiteral("12345"));
    QVERIFY(m_sample->school.exec(QStringLiteral("DROP VIEW VRegGPATerm")));
    const LookupBatch::Result expected =
        m_batch->readEach(Year, QStringLiteral("12345"), m_batchPager);
    const int before = requests();
    const LookupBatch::Result actual = m_batch->read(Year, QStringLiteral("12345"), m_batchPager);
    QVERIFY(requests() - before > 1);
    QCOMPARE(enterLines(actual), enterLines(expected));
    QVERIFY(actual.page && actual.page->failure);
    QCOMPARE(kindOf(actual.page->failure), DatabaseError::Kind::Failed);
    QCOMPARE(actual.page->terms[0].subjects.size(), 1);
    QVERIFY(!ResultLines::failureText(actual.page->failure).contains(TdsStandIn::Password));
}

void TestLookupBatch::stalledStatementTimesOut_data()
{
    QTest::addColumn<TdsStandIn::Cue>("cue");
    QTest::addColumn<QString>("table");
    QTest::newRow("server stalls") << TdsStandIn::Cue::Stall << QString();
    QTest::newRow("student") << TdsStandIn::Cue::StallTable << "ComMPerson";
    QTest::newRow("averages") << TdsStandIn::Cue::StallTable << "VRegGPASubjectGroup";
    QTest::newRow("term list") << TdsStandIn::Cue::StallTable << "VRegPP1";
    QTest::newRow("term totals") << TdsStandIn::Cue::StallTable << "VRegGPATerm";
}

// The time-out holds for the whole request. Only result sets the driver saw end count as read:
// what is shown before the failure is what one statement at a time shows, or less, never a
// part of a statement's rows.
void TestLookupBatch::stalledStatementTimesOut()
{
    QFETCH(TdsStandIn::Cue, cue);
    QFETCH(QString, table);
    const QString code = QStringLiteral("12345");
    m_sqlServer->setStatementTimeoutSeconds(1);
    m_server->setCue(cue, table);
    QElapsedTimer clock;
    clock.start();
    LookupBatch::Result result;
    std::exception_ptr failure;
    try {
        result = m_batch->read(Year, code, {});
        failure = failureOf(result);
    } catch (...) {
        failure = std::current_exception();
    }
    qInfo("stalled batch ended after %lld ms (limit 1 s)", clock.elapsed());
    m_server->setCue(TdsStandIn::Cue::None);
    QVERIFY(failure);
    QCOMPARE(ResultLines::failureText(failure), DbConnection::timedOutMessage(1));
    QCOMPARE(kindOf(failure), DatabaseError::Kind::TimedOut);
    if (result.summary)
        QCOMPARE(result.summary->nameLine, QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    if (result.page) {
        QCOMPARE(result.pager.position, 0);
        QVERIFY(result.page->terms[0].subjects.isEmpty());
    }

    // The next lookup is served (on a new connection, as after any failure that left the
    // connection unusable).
    m_sqlServer->setStatementTimeoutSeconds(10);
    if (cue == TdsStandIn::Cue::Stall)
        m_sqlServer->open();
    m_batchPager = {};
    compareEnter(code);
}

void TestLookupBatch::droppedConnection_data()
{
    QTest::addColumn<TdsStandIn::Cue>("cue");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("thrown");
    QTest::newRow("at the request") << TdsStandIn::Cue::Drop << QString() << true;
    QTest::newRow("inside the batch, at the term list")
        << TdsStandIn::Cue::DropTable << "VRegPP1" << false;
}

// A connection lost inside the batch is told apart from a failed statement, so that the lookup
// runs once more on a new connection; run again from the same paging, it shows the same.
void TestLookupBatch::droppedConnection()
{
    QFETCH(TdsStandIn::Cue, cue);
    QFETCH(QString, table);
    QFETCH(bool, thrown);
    const TermPager::Mark before = m_batchPager;
    m_server->setCue(cue, table);
    LookupBatch::Result result;
    std::exception_ptr failure;
    try {
        result = m_batch->read(Year, QStringLiteral("12345"), before);
        failure = failureOf(result);
    } catch (...) {
        failure = std::current_exception();
        QVERIFY(thrown);
    }
    QVERIFY(failure);
    QCOMPARE(kindOf(failure), DatabaseError::Kind::ConnectionLost);
    QCOMPARE(m_server->cueText(), QString());
    const QString message = ResultLines::failureText(failure);
    QVERIFY2(!message.contains(TdsStandIn::Password), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("PWD"), Qt::CaseInsensitive), qPrintable(message));

    m_sqlServer->open();
    m_batchPager = before;
    compareEnter(QStringLiteral("12345"));
}

// A code is a value bound to the batch, never part of its text.
void TestLookupBatch::valuesStayParameters()
{
    const QString code = QStringLiteral("1' OR '1'='1");
    compareEnter(code);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(!LookupBatch::batchText().contains(code));
    QVERIFY(!m_batch->read(Year, QStringLiteral("12345'; DROP TABLE ComMPerson; --"), {}).summary);
    compareEnter(QStringLiteral("12345"));
}

QTEST_GUILESS_MAIN(TestLookupBatch)
#include "tst_lookupbatch.moc"
