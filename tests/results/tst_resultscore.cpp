/*
 * Tests the student lookup and term paging behind the results screen against the SampleSchool
 * fixture's database, along with the threaded SessionWorker, code typing and the idle countdown.
 * init builds a fresh sample school for each test. A test may change that school's data first and
 * then call open, which makes the school's directory current and opens a SchoolDatabase with a
 * fixed date, plus a StudentLookup and a ResultsSession on it; cleanup drops them in reverse
 * order. enter feeds a code to the session as the screen would and keeps the student found, the
 * page of two terms and any failure text. The worker tests run their own SessionWorker instead of
 * calling open, and some of them hold the database locked so that calls wait or time out.
 */
#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "exclusivelock.h"
#include "results/codeentry.h"
#include "results/idlecountdown.h"
#include "results/resultssession.h"
#include "results/sessionworker.h"
#include "results/studentlookup.h"
#include "results/termpager.h"
#include "sampleschool.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Statements may wait a minute for another program's lock.
bool allowLongStatements(const QString &dir)
{
    // The file is read whole, edited in memory and written back over itself, so it must open for
    // both reading and writing.
    QFile config(QDir(dir).filePath(QStringLiteral("Config.ini")));
    if (!config.open(QIODevice::ReadWrite))
        return false;
    QByteArray text = config.readAll();
    // The header is matched with its CRLF ending; if it is not found, nothing is written and the
    // caller's QVERIFY fails.
    if (!text.contains("[Database]\r\n"))
        return false;
    text.replace("[Database]\r\n", "[Database]\r\nStatement Timeout=60\r\n");
    // Emptying the file and returning to its start before writing leaves no old bytes after the
    // new text; a short write counts as a failure.
    return config.resize(0) && config.seek(0) && config.write(text) == text.size();
}

// The key CodeEntry takes as the end of a code; used where a test types Enter directly.
const QChar Enter = CodeEntry::CarriageReturn;

// Subject codes of one term in page order, so that a whole term can be compared with a
// QStringList.
QStringList subjectCodes(const TermSlot &slot)
{
    QStringList codes;
    for (const SubjectRow &row : slot.subjects)
        codes << row.code;
    return codes;
}

} // namespace

// The lookup and the paging as the screen drives them, without any window: a code goes in,
// values come out.
class TestResultsCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void studentSummary();
    void unknownCodes_data();
    void unknownCodes();
    void averageTexts_data();
    void averageTexts();
    void averagesEmptyWithoutGroupRow();
    void onlyTheCurrentYearsClassCounts_data();
    void onlyTheCurrentYearsClassCounts();
    void twoClassesInTheCurrentYear();

    void paging_data();
    void paging();
    void termTotals();
    void termTotalsMissing();
    void thirdTermCaption();
    void termWithoutTranscript();
    void transcriptOrder();
    void failedTermStaysNext();

    void sessionOnItsOwnThread();
    void stalledLookupLeavesTheCallerFree();
    void hungCallsAreGivenUpOn();

    void codeEntry_data();
    void codeEntry();
    void codeEntryStaysBounded();
    void idleCountdown_data();
    void idleCountdown();

private:
    // The default date is the fixture's today; onlyTheCurrentYearsClassCounts passes other dates
    // to move the current year.
    void open(const QDate &today = SampleSchool::Today);
    // Enter on the screen: the header, then the next page when somebody was found. The page
    // kept here stays as it was when nobody has the code.
    void enter(const QString &code);
    // The person id the fixture gave the student with this code.
    int id(const char *code) const { return m_sample->id(QString::fromUtf8(code)); }

    std::unique_ptr<SampleSchool> m_sample;
    std::unique_ptr<CurrentDirectory> m_cwd;
    std::unique_ptr<SchoolDatabase> m_schoolDb;
    std::unique_ptr<StudentLookup> m_lookup;
    std::unique_ptr<ResultsSession> m_session;
    // Empty after a code that nobody has.
    std::optional<StudentSummary> m_student;
    // Changed only by a code that finds someone, as enter keeps it.
    TermPage m_page;
    // Error text of the last lookup; empty when nothing failed.
    QString m_failure;
};

void TestResultsCore::init()
{
    // Each test starts from a newly made SampleSchool; if it cannot be built, the test stops with
    // the fixture's error.
    m_sample = std::make_unique<SampleSchool>();
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));
}

void TestResultsCore::cleanup()
{
    // The reverse of the order open builds them in: the session and the lookup use the database's
    // connection, and the working directory is left before the fixture it points into is dropped.
    m_session.reset();
    m_lookup.reset();
    m_schoolDb.reset();
    m_cwd.reset();
    m_sample.reset();
    // The per-test results are cleared as well, since this object lives across all the test slots.
    m_student.reset();
    m_page = {};
    m_failure.clear();
}

void TestResultsCore::open(const QDate &today)
{
    // SchoolDatabase::open is given no path; the sample school's directory is current while the
    // database opens.
    m_cwd = std::make_unique<CurrentDirectory>(m_sample->school.dir());
    m_schoolDb = std::make_unique<SchoolDatabase>();
    // The injected date decides the current academic year, which in turn decides which class row
    // counts.
    m_schoolDb->setClock([today] { return today; });
    m_schoolDb->open();
    // The lookup works on the database's connection apart from the session, so a test can query it
    // without moving the session's page.
    m_lookup = std::make_unique<StudentLookup>(m_schoolDb->connection());
    m_session = std::make_unique<ResultsSession>(*m_schoolDb);
}

void TestResultsCore::enter(const QString &code)
{
    const LookupOutcome outcome = m_session->enter(code);
    // Each outcome carries back the code it answers. A failing QCOMPARE returns only from enter,
    // so the test goes on with the failure already recorded.
    QCOMPARE(outcome.code, code);
    m_student = outcome.student;
    m_failure = outcome.failure;
    if (m_student)
        m_page = outcome.page;
}

// ---------------------------------------------------------------------------------------------
// The student

void TestResultsCore::studentSummary()
{
    open();
    enter(QStringLiteral("12345"));
    QVERIFY(m_student);
    QCOMPARE(m_student->personId, id("12345"));
    QCOMPARE(m_student->curriculumId, m_sample->lower);
    QCOMPARE(m_student->nameLine, QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    QCOMPARE(m_student->detailLine, QStringLiteral("หลักสูตรแกนกลาง ม.ต้น  ชั้นม.3/1"));
    QVERIFY(m_student->hasAverages);
    // Nine averages in a fixed order; the empty one is a missing value, which shows as empty text,
    // as the null row of averageTexts does.
    const QStringList averages{"3.5", "3", "", "2.5", "4", "3.75", "1.5", "2", "3.08"};
    for (int i = 0; i < averages.size(); ++i)
        QCOMPARE(m_student->averages[i], averages.at(i));
    // One class row matched this code in the current year.
    QCOMPARE(m_student->matchingRows, 1);
    QCOMPARE(m_failure, QString());

    // A second code switches to another student in another curriculum.
    enter(QStringLiteral("67890"));
    QCOMPARE(m_student->curriculumId, m_sample->science);
    QCOMPARE(m_student->nameLine, QStringLiteral("67890   นางสาวนภา   ฟ้าใส"));
    QCOMPARE(m_student->detailLine, QStringLiteral("หลักสูตรวิทย์-คณิต  ชั้นม.4/1"));
}

void TestResultsCore::unknownCodes_data()
{
    QTest::addColumn<QString>("code");

    // The rows mix codes that nobody has this year with text shaped like SQL; each one must find
    // nobody and leave the tables as they were.
    QTest::newRow("nobody") << "99999";
    QTest::newRow("left last year") << "56789";
    QTest::newRow("empty") << "";
    QTest::newRow("always true") << "' OR '1'='1";
    QTest::newRow("second statement") << "1; DROP TABLE ComMPerson";
    QTest::newRow("comment") << "12345' --";
    QTest::newRow("double quote") << "12345\" --";
    QTest::newRow("union") << "x' UNION SELECT * FROM ComMPerson --";
}

// Nobody is found, the student shown before keeps the place in the list, and the database is
// as it was.
void TestResultsCore::unknownCodes()
{
    QFETCH(QString, code);
    const QString countPeople = QStringLiteral("SELECT COUNT(*) FROM ComMPerson");
    // Counted before open, so that afterwards the test can check that no row was added or removed.
    const QVariant people = m_sample->school.scalar(countPeople);
    open();
    enter(QStringLiteral("12345"));

    // The lookup is asked directly, so the session still has 12345 open at its first page.
    QVERIFY(!m_lookup->find(m_schoolDb->currentYear(), code));
    QCOMPARE(m_session->currentPersonId(), id("12345"));
    QCOMPARE(m_sample->school.scalar(countPeople), people);

    // The session's next page is the second one, 2569 term 1: the checks in between did not
    // restart its list.
    enter(QStringLiteral("12345"));
    QCOMPARE(m_page.terms[0].caption, SampleSchool::yearCaption(2569, 1));
}

void TestResultsCore::averageTexts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");

    // Whole values lose their decimal point, a null shows nothing, and text comes through
    // unchanged.
    QTest::newRow("fraction") << QVariant(3.5) << "3.5";
    QTest::newRow("whole real") << QVariant(3.0) << "3";
    QTest::newRow("two decimals") << QVariant(2.67) << "2.67";
    QTest::newRow("zero") << QVariant(0.0) << "0";
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("text") << QVariant(QStringLiteral("มส")) << "มส";
}

void TestResultsCore::averageTexts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    // All nine group averages get the same value, so every shown text must match the one expected.
    m_sample->school.setGroupGrades(m_sample->lower, id("23456"), QVariantList(9, value));
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));
    open();

    enter(QStringLiteral("23456"));
    QVERIFY(m_student && m_student->hasAverages);
    for (const QString &text : m_student->averages)
        QCOMPARE(text, shown);
}

void TestResultsCore::averagesEmptyWithoutGroupRow()
{
    open();
    for (const char *code : {"23456", "67890"}) { // no row; a row only for last year's curriculum
        enter(QString::fromUtf8(code));
        QVERIFY(m_student);
        QVERIFY(!m_student->hasAverages);
        for (const QString &text : m_student->averages)
            QVERIFY(text.isEmpty());
    }
}

void TestResultsCore::onlyTheCurrentYearsClassCounts_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("detail"); // empty: not found

    const QString m2 = QStringLiteral("หลักสูตรแกนกลาง ม.ต้น  ชั้นม.2/1");
    const QString m3 = QStringLiteral("หลักสูตรแกนกลาง ม.ต้น  ชั้นม.3/1");
    // 12345's class changes between 15 and 16 May 2026 and stays the same through 5 January 2027:
    // the current year follows the school year, not the calendar year.
    QTest::newRow("second term") << SampleSchool::Today << "12345" << m3;
    QTest::newRow("first day of the year") << QDate(2026, 5, 16) << "12345" << m3;
    QTest::newRow("day before the year") << QDate(2026, 5, 15) << "12345" << m2;
    QTest::newRow("new calendar year") << QDate(2027, 1, 5) << "12345" << m3;
    // 56789 had a class only before the change and 23456 only after it, so each is found on one
    // side of it alone.
    QTest::newRow("former student now") << SampleSchool::Today << "56789"
                                        << "";
    QTest::newRow("former student last year") << QDate(2026, 3, 1) << "56789" << m2;
    QTest::newRow("new student last year") << QDate(2026, 3, 1) << "23456"
                                           << "";
}

void TestResultsCore::onlyTheCurrentYearsClassCounts()
{
    QFETCH(QDate, today);
    QFETCH(QString, code);
    QFETCH(QString, detail);
    open(today);

    enter(code);
    // A miss is compared as an empty detail line.
    QCOMPARE(m_student ? m_student->detailLine : QString(), detail);
}

void TestResultsCore::twoClassesInTheCurrentYear()
{
    const int malee = id("23456");
    // A second class for Malee in the current year, in the science curriculum, with one term of
    // its own.
    m_sample->school.enrol(malee, m_sample->m4, 2569);
    m_sample->school.addTerm(malee, m_sample->science, 2568, 2, {"ว31102"});
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));

    // Which row comes first is SQLite's choice; ask it with the lookup's own statement.
    QString className;
    int curriculumId = 0;
    {
        // A separate named connection runs the lookup's own statement, so the test learns which
        // row the lookup will see first.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("two-classes"));
        db.setDatabaseName(m_sample->school.databasePath());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.prepare(Statements::person(SqlDialect::Sqlite)));
        // Bound in the statement's order: the year first, then the code.
        query.bindValue(0, 2569);
        query.bindValue(1, QStringLiteral("23456"));
        QVERIFY(query.exec());
        QVERIFY(query.next());
        className = query.value(QStringLiteral("ClassName")).toString();
        curriculumId = query.value(QStringLiteral("CurriculumID")).toInt();
        QVERIFY(query.next()); // both classes come back
    }
    // The scope above ends the query and the database handle first; removeDatabase warns while a
    // connection with that name is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("two-classes"));
    open();

    enter(QStringLiteral("23456"));
    QCOMPARE(m_student->matchingRows, 2);
    // The detail line ends with two spaces, the class word and the class name from that first row.
    QVERIFY(m_student->detailLine.endsWith(QStringLiteral("  ชั้น") + className));
    // The term list follows the curriculum of that same row.
    QCOMPARE(m_student->curriculumId, curriculumId);
    // Both branches are written out, since the first row may come from either class.
    if (curriculumId == m_sample->lower) {
        QCOMPARE(m_page.terms[0].caption, SampleSchool::yearCaption(2569, 1));
        QCOMPARE(subjectCodes(m_page.terms[0]), (QStringList{"ท22101", "ค22101"}));
    } else {
        QCOMPARE(m_page.terms[0].caption, SampleSchool::yearCaption(2568, 2));
        QCOMPARE(subjectCodes(m_page.terms[0]), QStringList{"ว31102"});
    }
    // Each curriculum gives Malee one term here, so the second half of the page stays blank.
    QVERIFY(m_page.terms[1].isBlank());
}

// ---------------------------------------------------------------------------------------------
// Terms, two at a time

void TestResultsCore::paging_data()
{
    QTest::addColumn<QStringList>("codes"); // each entered in turn
    QTest::addColumn<QString>("year1");
    QTest::addColumn<QStringList>("cells1");
    QTest::addColumn<QString>("year2");
    QTest::addColumn<QStringList>("cells2");
    QTest::addColumn<QString>("current"); // whose list is open; empty for none

    // A page shows two terms; after the last page, one blank page closes the list (current -1),
    // and the next Enter starts again at the first page.
    const auto caption = &SampleSchool::yearCaption;
    const QString three = QStringLiteral("12345");
    const QString one = QStringLiteral("23456");
    const QString two = QStringLiteral("34567");
    const QString none = QStringLiteral("45678");
    const QString moved = QStringLiteral("67890");
    const QStringList a{"ท21101", "ค21101", "ว21101"};
    const QStringList b{"ท21102", "ค21102"};
    const QStringList c{"ท22101"};
    const QStringList empty;

    // Three terms: a page of two, a page of one, the blank closing page, then the first page again
    // on the fourth Enter.
    QTest::newRow("three terms, 1st")
        << QStringList{three} << caption(2568, 1) << a << caption(2568, 2) << b << three;
    QTest::newRow("three terms, 2nd")
        << QStringList{three, three} << caption(2569, 1) << c << "" << empty << three;
    QTest::newRow("three terms, 3rd")
        << QStringList{three, three, three} << "" << empty << "" << empty << "";
    QTest::newRow("three terms, 4th") << QStringList{three, three, three, three} << caption(2568, 1)
                                      << a << caption(2568, 2) << b << three;
    QTest::newRow("three terms, 5th") << QStringList{three, three, three, three, three}
                                      << caption(2569, 1) << c << "" << empty << three;

    const QStringList single{"ท22101", "ค22101"};
    // One term: its page, the blank page, then that term again.
    QTest::newRow("one term, 1st")
        << QStringList{one} << caption(2569, 1) << single << "" << empty << one;
    QTest::newRow("one term, 2nd") << QStringList{one, one} << "" << empty << "" << empty << "";
    QTest::newRow("one term, 3rd")
        << QStringList{one, one, one} << caption(2569, 1) << single << "" << empty << one;

    const QStringList first{"อ21102"};
    const QStringList second{"ส22101", "พ22101"};
    QTest::newRow("two terms, 1st")
        << QStringList{two} << caption(2568, 2) << first << caption(2569, 1) << second << two;
    QTest::newRow("two terms, 2nd") << QStringList{two, two} << "" << empty << "" << empty << "";
    QTest::newRow("two terms, 3rd") << QStringList{two, two, two} << caption(2568, 2) << first
                                    << caption(2569, 1) << second << two;

    // With no terms, the first Enter already gives the closing blank page and leaves no list open.
    QTest::newRow("no terms, 1st") << QStringList{none} << "" << empty << "" << empty << "";
    QTest::newRow("no terms, 2nd") << QStringList{none, none} << "" << empty << "" << empty << "";
    QTest::newRow("no terms after a full page")
        << QStringList{three, none} << "" << empty << "" << empty << "";

    // Another student's code closes the first list, so coming back starts it from the first page,
    // even after it had moved on.
    QTest::newRow("another student in between")
        << QStringList{three, one, three} << caption(2568, 1) << a << caption(2568, 2) << b
        << three;
    QTest::newRow("another student, then back to the first")
        << QStringList{three, three, one, three} << caption(2568, 1) << a << caption(2568, 2) << b
        << three;
    // An unknown code leaves the open list where it was, so the next Enter gives the second page.
    QTest::newRow("an unknown code in between")
        << QStringList{three, "99999", three} << caption(2569, 1) << c << "" << empty << three;

    // Only terms of the student's current curriculum are listed; 67890's earlier ones are left
    // out.
    QTest::newRow("only the current curriculum")
        << QStringList{moved} << caption(2569, 1)
        << QStringList{"ว31101", "ค31101", "อ31101", "ส31101"} << "" << empty << moved;
    QTest::newRow("only the current curriculum, 2nd")
        << QStringList{moved, moved} << "" << empty << "" << empty << "";
}

void TestResultsCore::paging()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, year1);
    QFETCH(QStringList, cells1);
    QFETCH(QString, year2);
    QFETCH(QStringList, cells2);
    QFETCH(QString, current);
    open();

    for (const QString &code : codes)
        enter(code);
    QCOMPARE(m_page.terms[0].caption, year1);
    QCOMPARE(subjectCodes(m_page.terms[0]), cells1);
    QCOMPARE(m_page.terms[1].caption, year2);
    QCOMPARE(subjectCodes(m_page.terms[1]), cells2);
    // -1 means that no student's list is open.
    QCOMPARE(m_session->currentPersonId(), current.isEmpty() ? -1 : m_sample->id(current));
}

void TestResultsCore::termTotals()
{
    open();
    enter(QStringLiteral("12345"));
    // Credits and averages are written as number texts in the same way as the group averages.
    QCOMPARE(m_page.terms[0].credits, QStringLiteral("3"));
    QCOMPARE(m_page.terms[0].average, QStringLiteral("3.5"));
    QCOMPARE(m_page.terms[1].credits, QStringLiteral("2"));
    QCOMPARE(m_page.terms[1].average, QStringLiteral("3.25"));

    enter(QStringLiteral("12345"));
    QCOMPARE(m_page.terms[0].credits, QStringLiteral("1.5"));
    QCOMPARE(m_page.terms[0].average, QStringLiteral("4"));
    QVERIFY(m_page.terms[1].isBlank());
    // A blank slot carries no totals either.
    QVERIFY(m_page.terms[1].credits.isEmpty() && m_page.terms[1].average.isEmpty());

    enter(QStringLiteral("12345"));
    for (const TermSlot &slot : m_page.terms)
        QVERIFY(slot.isBlank() && slot.credits.isEmpty() && slot.average.isEmpty());
}

void TestResultsCore::termTotalsMissing()
{
    // Somsak has no totals at all; give him one for his second term only.
    const int somsak = id("34567");
    m_sample->school.setTermTotals(somsak, 2569, 1, 2.0, QVariant());
    m_sample->school.setTermTotals(somsak, 2568, 1, 9.0, 9.0); // a term not in his list
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));
    open();

    enter(QStringLiteral("34567"));
    QCOMPARE(m_page.terms[0].caption, SampleSchool::yearCaption(2568, 2));
    // This term has no totals row, so both texts are empty; below, a null average next to real
    // credits also shows empty.
    QCOMPARE(m_page.terms[0].credits, QString());
    QCOMPARE(m_page.terms[0].average, QString());
    QCOMPARE(m_page.terms[1].caption, SampleSchool::yearCaption(2569, 1));
    QCOMPARE(m_page.terms[1].credits, QStringLiteral("2"));
    QCOMPARE(m_page.terms[1].average, QString());
}

void TestResultsCore::thirdTermCaption()
{
    const int malee = id("23456");
    m_sample->school.addTerm(malee, m_sample->lower, 2568, 3, {"ท21203"});
    m_sample->school.setTermTotals(malee, 2568, 3, 1.0, 2.5);
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));
    open();

    enter(QStringLiteral("23456"));
    // Term 3 is checked against a literal: its caption is the year followed by spaces, with no
    // term part, and it sorts before the next year's first term.
    QCOMPARE(m_page.terms[0].caption, QStringLiteral("ปีการศึกษา 2568   "));
    QCOMPARE(subjectCodes(m_page.terms[0]), QStringList{"ท21203"});
    QCOMPARE(m_page.terms[0].credits, QStringLiteral("1"));
    QCOMPARE(m_page.terms[0].average, QStringLiteral("2.5"));
    QCOMPARE(m_page.terms[1].caption, SampleSchool::yearCaption(2569, 1));
}

// A line without its academic year makes a term of its own in the list, but no transcript can
// match a missing year: that half of the page stays blank.
void TestResultsCore::termWithoutTranscript()
{
    const int wichai = id("45678");
    // A null academic year; this line sorts ahead of 2569 and takes the first half of the page.
    m_sample->school.addTerm(wichai, m_sample->lower, QVariant(), 1, {"ท22199"});
    m_sample->school.addTerm(wichai, m_sample->lower, 2569, 1, {"ท22101", "ค22101"});
    m_sample->school.setTermTotals(wichai, 2569, 1, 2.0, 3.5);
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));
    open();

    enter(QStringLiteral("45678"));
    QCOMPARE(m_session->currentPersonId(), wichai);
    QVERIFY(m_page.terms[0].isBlank());
    QCOMPARE(m_page.terms[0].credits, QString());
    QCOMPARE(m_page.terms[1].caption, SampleSchool::yearCaption(2569, 1));
    QCOMPARE(subjectCodes(m_page.terms[1]), (QStringList{"ท22101", "ค22101"}));
    QCOMPARE(m_page.terms[1].credits, QStringLiteral("2"));
    QCOMPARE(m_page.terms[1].average, QStringLiteral("3.5"));

    enter(QStringLiteral("45678"));
    // The second Enter gives the closing blank page, because both terms fit on one page.
    QCOMPARE(m_session->currentPersonId(), -1);
    QVERIFY(m_page.terms[0].isBlank() && m_page.terms[1].isBlank());
}

void TestResultsCore::transcriptOrder()
{
    const int wichai = id("45678");
    // Adds one transcript line for Wichai in 2569 term 1; only the subject type, group, code,
    // credits and grade vary.
    const auto line = [&](int type, int group, const char *code, double credits,
                          const char *grade) {
        TranscriptLine l;
        l.personId = wichai;
        l.curriculumId = m_sample->lower;
        l.academicYear = 2569;
        l.termId = 1;
        l.termName = ResultsFixture::termName(1);
        l.subjectTypeId = type;
        l.subjectGroupId = group;
        l.subjectCode = QString::fromUtf8(code);
        l.subjectName = QStringLiteral("วิชา") + l.subjectCode;
        l.credits = credits;
        l.grade = QString::fromUtf8(grade);
        m_sample->school.addLine(l);
    };
    // Added out of order; the expected order below follows subject type, then group, then code.
    line(2, 1, "ก20201", 0.5, "ผ");
    line(1, 8, "อ22101", 1.0, "3.5");
    line(1, 1, "ท22102", 1.5, "4");
    line(1, 1, "ท22101", 1.5, "2");
    line(1, 2, "ค22101", 1.0, "1");
    QVERIFY2(m_sample->school.isValid(), qPrintable(m_sample->school.error()));
    open();

    enter(QStringLiteral("45678"));
    const QList<SubjectRow> &rows = m_page.terms[0].subjects;
    QCOMPARE(subjectCodes(m_page.terms[0]),
             (QStringList{"ท22101", "ท22102", "ค22101", "อ22101", "ก20201"}));
    // A row holds the code, the name, the credits as text and the grade; 1.5 credits show as
    // "1.5".
    QCOMPARE(rows.at(0), (SubjectRow{"ท22101", "วิชาท22101", "1.5", "2"}));
    QCOMPARE(rows.at(4), (SubjectRow{"ก20201", "วิชาก20201", "0.5", "ผ"}));
}

// A term that cannot be read ends the page with its error; once the database is whole again,
// the same code starts at that term, not past it.
void TestResultsCore::failedTermStaysNext()
{
    open();
    enter(QStringLiteral("12345"));
    enter(QStringLiteral("12345"));
    QCOMPARE(m_page.terms[0].caption, SampleSchool::yearCaption(2569, 1));
    enter(QStringLiteral("12345")); // the blank page
    // Dropping the view that the term totals are read from makes the next term read fail.
    QVERIFY(m_sample->school.exec(QStringLiteral("DROP VIEW VRegGPATerm")));

    enter(QStringLiteral("12345"));
    // The failure text names the view; the student is still returned, so enter keeps this
    // half-filled page.
    QVERIFY2(m_failure.contains(QLatin1String("VRegGPATerm")), qPrintable(m_failure));
    // The subjects were read before the totals failed.
    QCOMPARE(subjectCodes(m_page.terms[0]), (QStringList{"ท21101", "ค21101", "ว21101"}));
    QVERIFY(m_page.terms[1].isBlank());

    QVERIFY(
        m_sample->school.exec(QStringLiteral("CREATE VIEW VRegGPATerm AS SELECT * FROM GPATerm")));
    enter(QStringLiteral("12345"));
    // A clean lookup leaves no failure text behind.
    QCOMPARE(m_failure, QString());
    QCOMPARE(m_page.terms[0].caption, SampleSchool::yearCaption(2568, 1));
    QCOMPARE(m_page.terms[1].caption, SampleSchool::yearCaption(2568, 2));
}

// ---------------------------------------------------------------------------------------------
// The session on a thread of its own

// Answers come in the order the requests were made, on the caller's thread, with the same
// values as the session gives directly.
void TestResultsCore::sessionOnItsOwnThread()
{
    CurrentDirectory cwd(m_sample->school.dir());
    // Declared after cwd, so the worker is destroyed first, while the school's directory is still
    // current.
    SessionWorker worker([] { return SampleSchool::Today; });
    QList<LookupOutcome> outcomes;
    connect(&worker, &SessionWorker::lookedUp, this, [&](const LookupOutcome &outcome) {
        // A failing QCOMPARE here returns only from the lambda, but it still fails the test.
        QCOMPARE(QThread::currentThread(), thread());
        outcomes << outcome;
    });
    QSignalSpy opened(&worker, &SessionWorker::opened);
    // open and the lookups are queued without waiting; QTRY_COMPARE runs this thread's event loop
    // until all four answers arrive, up to its default timeout.
    worker.open();
    for (const char *code : {"12345", "99999", "12345", "67890"})
        worker.lookUp(QString::fromUtf8(code));
    QTRY_COMPARE(outcomes.size(), 4);
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.at(0).at(0).value<SessionStart>().isConnected());
    // Nothing is left queued once the fourth answer is in.
    QVERIFY(worker.isIdle());

    QStringList codes;
    for (const LookupOutcome &outcome : outcomes)
        codes << outcome.code;
    QCOMPARE(codes, (QStringList{"12345", "99999", "12345", "67890"}));
    QCOMPARE(outcomes.at(0).student->personId, id("12345"));
    QCOMPARE(outcomes.at(0).page.terms[0].caption, SampleSchool::yearCaption(2568, 1));
    QVERIFY(!outcomes.at(1).found());
    QCOMPARE(outcomes.at(1).failure, QString());
    // The same student again: the next page.
    QCOMPARE(outcomes.at(2).page.terms[0].caption, SampleSchool::yearCaption(2569, 1));
    QCOMPARE(outcomes.at(3).student->curriculumId, m_sample->science);
}

// Another program holds the database locked: the session waits for it, the caller does not,
// and codes sent meanwhile are answered in order once the lock is gone.
void TestResultsCore::stalledLookupLeavesTheCallerFree()
{
    // Lets statements wait up to 60 seconds on the lock held below, longer than this test holds
    // it.
    QVERIFY(allowLongStatements(m_sample->school.dir()));
    CurrentDirectory cwd(m_sample->school.dir());
    SessionWorker worker([] { return SampleSchool::Today; });
    QSignalSpy opened(&worker, &SessionWorker::opened);
    worker.open();
    // The session is opened before the lock is taken, so only the lookups run into it.
    QVERIFY(opened.wait(30000));

    // Held through a pointer so that reset() can release the lock at a chosen point.
    auto lock = std::make_unique<ExclusiveLock>(m_sample->school.databasePath());
    QVERIFY2(lock->isHeld(), qPrintable(lock->error()));

    QStringList answered;
    connect(&worker, &SessionWorker::lookedUp, this,
            [&](const LookupOutcome &outcome) { answered << outcome.code + outcome.failure; });
    worker.lookUp(QStringLiteral("23456"));
    worker.lookUp(QStringLiteral("67890"));
    // This thread's timers keep running while the session waits for the lock.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    // Ticks every 20 ms; five of them need this thread's event loop to run for about 100 ms while
    // the lookups wait.
    ticker.start(20);
    QTRY_VERIFY(ticks >= 5);
    // Both requests are still waiting, and none has been answered.
    QCOMPARE(worker.pending(), 2);
    QCOMPARE(answered, QStringList());

    lock.reset();
    // Once the lock is gone, both come back in the order they were sent, with no failure text.
    QTRY_COMPARE(answered, (QStringList{"23456", "67890"}));
}

// A call that runs past its bound (here made short, with the database held locked far longer)
// is answered as timed out, and the requests behind it go to new connections on new threads;
// the threads given up on end by themselves once the lock is gone, and never answer.
void TestResultsCore::hungCallsAreGivenUpOn()
{
    QVERIFY(allowLongStatements(m_sample->school.dir()));
    CurrentDirectory cwd(m_sample->school.dir());
    SessionWorker worker([] { return SampleSchool::Today; });
    // Each call is given up after 1.5 seconds, well inside the 60 seconds a statement may wait on
    // the lock.
    worker.setCallBoundOverride(std::chrono::milliseconds(1500));
    QSignalSpy opened(&worker, &SessionWorker::opened);
    worker.open();
    QVERIFY(opened.wait(30000));
    QVERIFY(opened.at(0).at(0).value<SessionStart>().isConnected());

    auto lock = std::make_unique<ExclusiveLock>(m_sample->school.databasePath());
    QVERIFY2(lock->isHeld(), qPrintable(lock->error()));

    QList<LookupOutcome> answers;
    connect(&worker, &SessionWorker::lookedUp, this,
            [&](const LookupOutcome &outcome) { answers << outcome; });
    // One more than the threads it may leave hanging: the last is answered without a thread.
    const int codes = SessionWorker::MaxHungThreads + 1;
    for (int i = 0; i < codes; ++i)
        worker.lookUp(QStringLiteral("12345"));
    // Up to a minute is allowed for every call to reach its bound and be answered.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), codes, 60000);
    for (const LookupOutcome &answer : std::as_const(answers)) {
        QCOMPARE(answer.code, QStringLiteral("12345"));
        QVERIFY(!answer.found());
        // The message carries 60, the Statement Timeout written by allowLongStatements, not the
        // shorter bound.
        QCOMPARE(answer.failure, DbConnection::timedOutMessage(60));
    }
    // Exactly the allowed number of abandoned threads are still blocked on the lock; the extra
    // request was answered without one.
    QCOMPARE(SessionWorker::hungThreads(), SessionWorker::MaxHungThreads);
    QVERIFY(worker.isIdle());

    lock.reset();
    // With the lock released, the abandoned threads finish and the static count falls back to
    // zero.
    QTRY_COMPARE_WITH_TIMEOUT(SessionWorker::hungThreads(), 0, 30000);
    worker.lookUp(QStringLiteral("12345"));
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), codes + 1, 30000);
    QCOMPARE(answers.last().failure, QString());
    QVERIFY(answers.last().found());
    QCOMPARE(answers.last().student->personId, id("12345"));
    // Nothing came late from the threads given up on.
    QTest::qWait(500);
    QCOMPARE(answers.size(), codes + 1);
}

// ---------------------------------------------------------------------------------------------
// Typing and idling

void TestResultsCore::codeEntry_data()
{
    // Most rows use length 5; the buffer keeps only the last codeLength characters typed.
    QTest::addColumn<int>("codeLength");
    QTest::addColumn<QString>("typed"); // \r, \n or \r\n ends a code
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("buffer");

    QTest::newRow("shorter") << 5 << "123" << QStringList() << "123";
    QTest::newRow("exact") << 5 << "12345\r" << QStringList{"12345"} << "12345";
    // Seven digits with length 5 keep 12345.
    QTest::newRow("longer keeps the last") << 5 << "9912345\r" << QStringList{"12345"} << "12345";
    QTest::newRow("control characters")
        << 5 << QStringLiteral("\b\t\x1b 1a") << QStringList() << QStringLiteral("\t\x1b 1a");
    QTest::newRow("backspace is kept, not applied")
        << 8 << QStringLiteral("123\b4\r") << QStringList{"123\b4"} << QStringLiteral("123\b4");
    // Six Thai letters with length 5 keep the last five.
    QTest::newRow("Thai letters") << 5 << "กขคงจฉ" << QStringList() << "ขคงจฉ";
    QTest::newRow("one") << 1 << "12345\r" << QStringList{"5"} << "5";
    // Length 0 keeps nothing, yet Enter still ends an empty code; a negative length keeps nothing
    // as well, and here no Enter is typed.
    QTest::newRow("zero keeps nothing") << 0 << "12345\r" << QStringList{""} << "";
    QTest::newRow("negative keeps nothing") << -3 << "12345" << QStringList() << "";
    QTest::newRow("Enter alone") << 5 << "\r" << QStringList{""} << "";
    // The code stays until the screen clears it: Enter alone retries a failed lookup.
    QTest::newRow("kept after Enter")
        << 5 << "12345\r\r" << QStringList{"12345", "12345"} << "12345";
    // Scanners end a code with CR, LF (also Ctrl+J) or CR LF: each is one end.
    QTest::newRow("LF ends") << 5 << "12345\n" << QStringList{"12345"} << "12345";
    QTest::newRow("CR LF ends once") << 5 << "12345\r\n" << QStringList{"12345"} << "12345";
    QTest::newRow("two CR LF codes") << 5 << "12345\r\n67890\r\n"
                                     << QStringList{"12345", "67890"} << "67890";
    QTest::newRow("two LF codes") << 5 << "12345\n67890\n"
                                  << QStringList{"12345", "67890"} << "67890";
    QTest::newRow("LF alone retries") << 5 << "12345\n\n"
                                      << QStringList{"12345", "12345"} << "12345";
    // The LF right after a CR counts as part of that one end; the next CR ends the same code
    // again.
    QTest::newRow("CR LF CR retries once")
        << 5 << "12345\r\n\r" << QStringList{"12345", "12345"} << "12345";
    // Enter does not empty the buffer: 2 is added after 1, and the LF, which does not follow a CR,
    // ends "12".
    QTest::newRow("LF after a character ends") << 5 << "1\r2\n" << QStringList{"1", "12"} << "12";
    // X11's Delete key gives DEL.
    QTest::newRow("DEL is no character") << 5
                                         << QStringLiteral("0000\x7f"
                                                           "1\r")
                                         << QStringList{"00001"} << "00001";
}

void TestResultsCore::codeEntry()
{
    QFETCH(int, codeLength);
    QFETCH(QString, typed);
    QFETCH(QStringList, codes);
    QFETCH(QString, buffer);
    CodeEntry entry;
    entry.setCodeLength(codeLength);

    QStringList ended;
    // Keys go in one at a time; type returns a code only for a key that ends one.
    for (const QChar key : typed)
        if (const std::optional<QString> code = entry.type(key))
            ended << *code;
    QCOMPARE(ended, codes);
    QCOMPARE(entry.buffer(), buffer);
    // clear empties the buffer that Enter left in place.
    entry.clear();
    QCOMPARE(entry.buffer(), QString());
}

void TestResultsCore::codeEntryStaysBounded()
{
    CodeEntry entry;
    // The default code length is 5: after 100000 digits repeating 0 to 9, the last five typed are
    // i = 99995 to 99999, which are the digits 5 to 9.
    for (int i = 0; i < 100000; ++i)
        entry.type(QChar('0' + i % 10));
    QCOMPARE(entry.buffer(), QStringLiteral("56789"));
    // Enter returns that bounded buffer as the code.
    QCOMPARE(entry.type(Enter), std::optional<QString>(QStringLiteral("56789")));
}

void TestResultsCore::idleCountdown_data()
{
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("firstBlank"); // the tick that first blanks the screen

    // The first blank comes two ticks after the time-out: 60 gives 62 and 0 gives 2, while a
    // negative time-out blanks on the first tick.
    QTest::newRow("default") << 60 << 62;
    QTest::newRow("ten") << 10 << 12;
    QTest::newRow("zero") << 0 << 2;
    QTest::newRow("negative") << -5 << 1;
}

void TestResultsCore::idleCountdown()
{
    QFETCH(int, timeOut);
    QFETCH(int, firstBlank);
    IdleCountdown idle;
    idle.setTimeOut(timeOut);

    // Every tick before the first blank must return false; the tick number is printed on failure.
    for (int tick = 1; tick < firstBlank; ++tick)
        QVERIFY2(!idle.tick(), qPrintable(QString::number(tick)));
    // Once idle, every further second blanks it again, until a key restarts the count.
    QVERIFY(idle.tick());
    QVERIFY(idle.tick());
    // restart sets the count back to 0, so the next tick blanks again only in the case where the
    // very first tick already did, the negative one.
    idle.restart();
    QCOMPARE(idle.count(), 0);
    QCOMPARE(idle.tick(), firstBlank == 1);
}

QTEST_GUILESS_MAIN(TestResultsCore)
#include "tst_resultscore.moc"
