#include "app/resultsapplication.h"
#include "data/schooldatabase.h"
#include "display/resultsscreen.h"
#include "results/sessionworker.h"
#include "robustsupport.h"

#include <QTest>

using namespace Robust;

namespace {

// In an expected text, "*" stands for any non-empty text; {code}, {person}, {detail} and
// {school} for what the intact school shows for the sample student.
const QString Filled = QStringLiteral("*");

// What a school database looks like after the statements, and what the screen shows for the
// sample student typed at the keyboard.
struct Variant
{
    QStringList sql = {};
    QString startupError = {}; // part of the one start-up message; empty: start-up is silent
    QString lookupError = {};  // part of the one message of the look-up; empty: no error box
    int year = TodaysYear;
    QString school = QStringLiteral("{school}");
    int timeOut = 60;
    int codeLength = 5;
    QString person = QStringLiteral("{person}");
    QString detail = QStringLiteral("{detail}");
    QString gpa = Filled;
    QString year1 = Filled;
    QString term1 = QStringLiteral("*|*");     // LabelC1|LabelGPA1
    QString line1 = QStringLiteral("*|*|*|*"); // first row of the left grid; "-": no rows
};

// The look-up shows nobody: every label empty, the grids without rows.
Variant nobodyShown(Variant variant)
{
    variant.person.clear();
    variant.detail.clear();
    variant.gpa.clear();
    variant.year1.clear();
    variant.term1 = QStringLiteral("|");
    variant.line1 = QStringLiteral("-");
    return variant;
}

// A view replaced by one over a copy of its rows, with only the columns given; the changes run
// on the copy (named <view>Rows) first.
QStringList
reshapedView(const QString &view, const QString &columns, const QStringList &changes = {})
{
    const QString rows = view + QStringLiteral("Rows");
    QStringList statements{QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2").arg(rows, view)};
    statements << changes;
    statements << QStringLiteral("DROP VIEW %1").arg(view)
               << QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3").arg(view, columns, rows);
    return statements;
}

// A table created again with the column declarations given, holding the same rows: without its
// key, duplicates fit; a column without a type keeps texts as texts.
QStringList recreatedTable(const QString &table, const QString &declarations)
{
    return {QStringLiteral("CREATE TEMP TABLE Kept AS SELECT * FROM %1").arg(table),
            QStringLiteral("DROP TABLE %1").arg(table),
            QStringLiteral("CREATE TABLE %1 (%2)").arg(table, declarations),
            QStringLiteral("INSERT INTO %1 SELECT * FROM Kept").arg(table),
            QStringLiteral("DROP TABLE Kept")};
}

const QString TranscriptColumns =
    QStringLiteral("PersonID, CurriculumID, AcademicYear, TermID, TermName, SubjectTypeID, "
                   "SubjectGroupID, ReportSubjectCode, SubjectName, CreditsHours, GradeName");

QString without(const QString &columns, const QString &column)
{
    QStringList list = columns.split(QStringLiteral(", "));
    list.removeAll(column);
    return list.join(QStringLiteral(", "));
}

} // namespace

class TestBrokenDatabases : public QObject
{
    Q_OBJECT

private slots:
    void lookupOnBrokenSchool_data();
    void lookupOnBrokenSchool();
    void sameCodeAfterRepair_data();
    void sameCodeAfterRepair();

private:
    static void addRow(const char *name, const Variant &variant);
};

void TestBrokenDatabases::addRow(const char *name, const Variant &variant)
{
    QTest::newRow(name) << variant.sql << variant.startupError << variant.lookupError
                        << variant.year << variant.school << variant.timeOut << variant.codeLength
                        << variant.person << variant.detail << variant.gpa << variant.year1
                        << variant.term1 << variant.line1;
}

void TestBrokenDatabases::lookupOnBrokenSchool_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("startupError");
    QTest::addColumn<QString>("lookupError");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("school");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("codeLength");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("gpa");
    QTest::addColumn<QString>("year1");
    QTest::addColumn<QString>("term1");
    QTest::addColumn<QString>("line1");

    addRow("intact", {});

    // The school record, read at start-up and, while it cannot be read, again before each
    // lookup, which then says why it shows nobody.
    addRow("no school table", nobodyShown({.sql = {"DROP TABLE ComMSchool"},
                                           .startupError = "ComMSchool",
                                           .lookupError = "ComMSchool",
                                           .year = 0,
                                           .school = ""}));
    addRow("school table without Term2Date",
           nobodyShown({.sql = {"ALTER TABLE ComMSchool DROP COLUMN Term2Date"},
                        .startupError = "Term2Date",
                        .lookupError = "Term2Date",
                        .year = 0,
                        .school = ""}));
    addRow("empty school table", {.sql = {"DELETE FROM ComMSchool"}, .school = ""});
    // The second record's terms would make today part of the year before.
    addRow("two school records", {.sql = {"INSERT INTO ComMSchool VALUES ('1034250999', "
                                          "'โรงเรียน', 'อื่น', '14/12', '14/12', 0)"}});
    addRow("term dates without leading zeros",
           {.sql = {"UPDATE ComMSchool SET Term1Date = '1/5', Term2Date = '1/11'"}});
    addRow("school record all Null",
           {.sql = {"UPDATE ComMSchool SET SchoolCode = NULL, SchooPrefix = NULL, "
                    "SchoolName = NULL, Term1Date = NULL, Term2Date = NULL, "
                    "GenderSorting = NULL"},
            .school = ""});
    addRow("Null term dates",
           {.sql = {"UPDATE ComMSchool SET Term1Date = NULL, Term2Date = NULL"}});
    addRow("Null school name only",
           {.sql = {"UPDATE ComMSchool SET SchoolName = NULL"}, .school = ""});

    // The two parameters, read when the form is shown.
    addRow("no parameter table", {.sql = {"DROP TABLE SysMParam"}});
    addRow("parameter rows missing", {.sql = {"DELETE FROM SysMParam WHERE ParamID = 2"}});
    addRow("parameter values Null", {.sql = {"UPDATE SysMParam SET ParamValue = NULL"}});
    addRow("parameter values text",
           {.sql = {"UPDATE SysMParam SET ParamValue = 'abc' WHERE ParamID = 2"}});
    addRow("duplicate parameter rows",
           {.sql = recreatedTable("SysMParam", "ParamID INTEGER, ParamIndex INTEGER, "
                                               "ParamValue TEXT") +
                   QStringList{"DELETE FROM SysMParam WHERE ParamID = 2",
                               "INSERT INTO SysMParam VALUES (2, 1, '45'), (2, 2, '5'), "
                               "(2, 1, '30'), (2, 2, '9')"},
            .timeOut = 45});

    // Missing tables and views of the look-up.
    addRow("no person table",
           nobodyShown({.sql = {"DROP TABLE ComMPerson"}, .lookupError = "ComMPerson"}));
    addRow("no prefix table",
           nobodyShown({.sql = {"DROP TABLE ComBPrefix"}, .lookupError = "ComBPrefix"}));
    addRow("no class-room table",
           nobodyShown({.sql = {"DROP TABLE RegTClassRoom"}, .lookupError = "RegTClassRoom"}));
    addRow("no curriculum table",
           nobodyShown({.sql = {"DROP TABLE RegBCurriculum"}, .lookupError = "RegBCurriculum"}));
    addRow("no subject-group view", {.sql = {"DROP VIEW VRegGPASubjectGroup"},
                                     .lookupError = "VRegGPASubjectGroup",
                                     .gpa = "",
                                     .year1 = "",
                                     .term1 = "|",
                                     .line1 = "-"});
    addRow("no transcript view", {.sql = {"DROP VIEW VRegPP1"},
                                  .lookupError = "VRegPP1",
                                  .year1 = "",
                                  .term1 = "|",
                                  .line1 = "-"});
    addRow("no term totals view",
           {.sql = {"DROP VIEW VRegGPATerm"}, .lookupError = "VRegGPATerm", .term1 = "|"});

    // Views without a column.
    addRow("subject-group view without EngGPA",
           {.sql = reshapedView("VRegGPASubjectGroup",
                                "CurriculumID, PersonID, ThaiGPA, MathGPA, ScienceGPA, "
                                "SocialGPA, HealthGPA, ArtGPA, JobGPA, GPA"),
            .lookupError = "EngGPA",
            .gpa = "",
            .year1 = "",
            .term1 = "|",
            .line1 = "-"});
    addRow("transcript view without SubjectName",
           {.sql = reshapedView("VRegPP1", without(TranscriptColumns, "SubjectName")),
            .line1 = "*||*|*"});
    addRow("transcript view without GradeName",
           {.sql = reshapedView("VRegPP1", without(TranscriptColumns, "GradeName")),
            .line1 = "*|*|*|"});
    addRow("transcript view without CurriculumID",
           {.sql = reshapedView("VRegPP1", without(TranscriptColumns, "CurriculumID")),
            .lookupError = "CurriculumID",
            .year1 = "",
            .term1 = "|",
            .line1 = "-"});
    addRow("term totals view without GPA",
           {.sql = reshapedView("VRegGPATerm", "PersonID, AcademicYear, TermID, CreditAll"),
            .lookupError = "GPA",
            .term1 = "|"});

    // Null wherever a value is read.
    addRow("Null names", {.sql = {"UPDATE ComBPrefix SET PrefixName = NULL",
                                  "UPDATE ComMPerson SET FirstName = NULL, LastName = NULL"},
                          .person = "{code}      "});
    addRow("Null last names", {.sql = {"UPDATE ComMPerson SET LastName = NULL"}, .person = Filled});
    addRow("Null class and curriculum names",
           {.sql = {"UPDATE RegBClass SET ClassName = NULL",
                    "UPDATE RegBCurriculum SET CurriculumName = NULL"},
            .detail = "หลักสูตร  ชั้น"});
    addRow("Null grades", {.sql = {"UPDATE DemoGrade SET GradeName = NULL, GradePoint = NULL"},
                           .gpa = "",
                           .term1 = "*|",
                           .line1 = "*|*|*|"});
    addRow("Null credits", {.sql = {"UPDATE DemoSubject SET CreditsHours = NULL"},
                            .gpa = "",
                            .term1 = "|",
                            .line1 = "*|*||*"});
    addRow("Null subject codes and names",
           {.sql = {"UPDATE DemoSubject SET ReportSubjectCode = NULL, SubjectName = NULL"},
            .line1 = "||*|*"});
    addRow("Null term numbers in the transcript",
           {.sql = reshapedView("VRegPP1", TranscriptColumns,
                                {"UPDATE VRegPP1Rows SET TermID = NULL, TermName = NULL"}),
            .year1 = "",
            .term1 = "|",
            .line1 = "-"});

    // Duplicates: the first row counts. The second class room lies in another curriculum, so
    // LabelDetail tells which row was used.
    addRow(
        "duplicate class rooms this year",
        {.sql = recreatedTable("RegTClassRoom",
                               "PersonID INTEGER, ClassID INTEGER, AcademicYear INTEGER") +
                QStringList{"INSERT INTO RegTClassRoom SELECT Room.PersonID, "
                            "(SELECT Other.ClassID FROM RegBClass Other "
                            "WHERE Other.CurriculumID <> Class.CurriculumID ORDER BY Other.ClassID "
                            "LIMIT 1), Room.AcademicYear "
                            "FROM RegTClassRoom Room "
                            "JOIN RegBClass Class ON Class.ClassID = Room.ClassID "
                            "JOIN ComMPerson Person ON Person.PersonID = Room.PersonID "
                            "WHERE Person.PersonCode = '{code}' AND Room.AcademicYear = 2569"}});

    // Texts in numeric columns. A text among the integers of a typed column matches no
    // curriculum in the join: nobody, no error. With untyped columns on both sides the join
    // holds and the program reads the text as a number.
    addRow("text curriculum id of the class",
           nobodyShown({.sql = {"UPDATE RegBClass SET CurriculumID = 'abc'"}}));
    addRow("text curriculum ids on both sides",
           nobodyShown(
               {.sql = recreatedTable("RegBClass", "ClassID INTEGER PRIMARY KEY, ClassName TEXT, "
                                                   "CurriculumID") +
                       recreatedTable("RegBCurriculum", "CurriculumID, CurriculumName TEXT") +
                       QStringList{"UPDATE RegBClass SET CurriculumID = 'c' || CurriculumID",
                                   "UPDATE RegBCurriculum SET CurriculumID = 'c' || CurriculumID"},
                .lookupError = "is not a valid integer value"}));
    const QStringList textPersonIds =
        recreatedTable("ComMPerson", "PersonID, PersonCode TEXT, BirthDate TEXT, "
                                     "PrefixID INTEGER, FirstName TEXT, LastName TEXT") +
        recreatedTable("RegTClassRoom", "PersonID, ClassID INTEGER, AcademicYear INTEGER");
    addRow("text person ids",
           nobodyShown({.sql = textPersonIds +
                               QStringList{"UPDATE ComMPerson SET PersonID = 'p' || PersonID",
                                           "UPDATE RegTClassRoom SET PersonID = 'p' || PersonID"},
                        .lookupError = "is not a valid integer value"}));
    // A whole number with spaces reads as that number, and the views join it by number.
    addRow("person ids as padded whole-number texts",
           {.sql = textPersonIds +
                   QStringList{"UPDATE ComMPerson SET PersonID = ' ' || PersonID || ' '",
                               "UPDATE RegTClassRoom SET PersonID = ' ' || PersonID || ' '"}});
}

namespace {

QString expanded(QString expected, const QHash<QString, QString> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        expected.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return expected;
}

bool matches(const QString &expected, const QString &actual)
{
    return expected == Filled ? !actual.isEmpty() : expected == actual;
}

// "a|b|c" against cells, each part exact or "*"; "-" expects no cells at all.
bool cellsMatch(const QString &expected, const QStringList &cells)
{
    if (expected == QLatin1String("-"))
        return cells.isEmpty();
    const QStringList parts = expected.split(QLatin1Char('|'));
    if (parts.size() != cells.size())
        return false;
    for (int i = 0; i < parts.size(); ++i)
        if (!matches(parts.at(i), cells.at(i)))
            return false;
    return true;
}

QString described(const QStringList &messages)
{
    return messages.isEmpty() ? QStringLiteral("(none)") : messages.join(QStringLiteral(" // "));
}

// The academic year the school record gives today, as the session works it out when it opens
// the database in the working directory; 0 when the record cannot be read.
int yearOfTheSchoolRecord()
{
    SchoolDatabase database;
    database.setClock([] { return Today; });
    database.setRecoveryHandler([](const QString &) { return false; });
    try {
        database.open();
    } catch (...) {
    }
    return database.currentYear();
}

} // namespace

void TestBrokenDatabases::lookupOnBrokenSchool()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, startupError);
    QFETCH(QString, lookupError);
    QFETCH(int, year);
    QFETCH(QString, school);
    QFETCH(int, timeOut);
    QFETCH(int, codeLength);
    QFETCH(QString, person);
    QFETCH(QString, detail);
    QFETCH(QString, gpa);
    QFETCH(QString, year1);
    QFETCH(QString, term1);
    QFETCH(QString, line1);

    DemoSchool demo;
    QVERIFY2(demo.isValid(), qPrintable(demo.error()));
    const QString code = demo.summary().sampleCodes.value(0);
    QVERIFY(!code.isEmpty());
    const QHash<QString, QString> values{{"code", code},
                                         {"person", demo.personText(code)},
                                         {"detail", demo.detailText(code)},
                                         {"school", demo.summary().schoolName}};
    QStringList statements;
    for (const QString &statement : sql)
        statements << expanded(statement, values);
    const QString failed = demo.apply(statements);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    ErrorBox box;
    RunningDisplay display(demo.dir());
    QVERIFY(display.start());
    const QStringList atStart = box.messages;
    if (startupError.isEmpty()) {
        QVERIFY2(atStart.isEmpty(), qPrintable(described(atStart)));
    } else {
        QCOMPARE(atStart.size(), 1);
        QVERIFY2(atStart.first().contains(startupError), qPrintable(atStart.first()));
    }
    QCOMPARE(yearOfTheSchoolRecord(), year);
    QCOMPARE(display.sessionStart().schoolName, expanded(school, values));
    QCOMPARE(display.schoolShown(), expanded(school, values));
    QCOMPARE(display.form().parameters().screenOffSeconds, timeOut);
    QCOMPARE(display.form().parameters().codeLength, codeLength);

    display.enter(code);
    QCOMPARE(display.lookups(), 1);
    QCOMPARE(display.lastLookup().code, code);
    const QStringList atLookup = box.messages.mid(atStart.size());
    if (lookupError.isEmpty()) {
        QVERIFY2(atLookup.isEmpty(), qPrintable(described(atLookup)));
    } else {
        QVERIFY2(atLookup.size() == 1, qPrintable(described(atLookup)));
        QVERIFY2(atLookup.first().contains(lookupError), qPrintable(atLookup.first()));
    }

    const auto verifyLabel = [&](const char *label, const QString &expected) {
        const QString shown = display.text(label);
        const QString wanted = expanded(expected, values);
        return matches(wanted, shown) ? QString()
                                      : QStringLiteral("%1 shows '%2', expected '%3'")
                                            .arg(QLatin1String(label), shown, wanted);
    };
    for (const auto &[label, expected] :
         {std::pair{"LabelPerson", person}, std::pair{"LabelDetail", detail},
          std::pair{"LabelGPA", gpa}, std::pair{"LabelYear1", year1}}) {
        const QString mismatch = verifyLabel(label, expected);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
    const QStringList terms{display.text("LabelC1"), display.text("LabelGPA1")};
    QVERIFY2(cellsMatch(term1, terms), qPrintable(terms.join(QLatin1Char('|'))));
    const QStringList cells = display.gridRow("GridTranscript1", 0);
    QVERIFY2(cellsMatch(line1, cells), qPrintable(cells.join(QLatin1Char('|'))));
    QVERIFY(display.form().isVisible());
    QVERIFY(display.form().isActiveWindow());
    QVERIFY(!ResultsApplication::current()->terminateRequested());

    // A look-up that failed keeps the code, so that Enter alone tries again; one that worked
    // leaves nothing.
    qsizetype before = box.messages.size();
    QCOMPARE(display.pressEnterAlone(), lookupError.isEmpty() ? QString() : code);
    QVERIFY2(box.messages.size() - before <= 1, qPrintable(described(box.messages)));

    // The program goes on: the window is still up, and the same code again is answered, with
    // at most one error box.
    before = box.messages.size();
    display.enter(code);
    QCOMPARE(display.lastLookup().code, code);
    QVERIFY2(box.messages.size() - before <= 1, qPrintable(described(box.messages)));
    QVERIFY(display.form().isVisible());
}

// A look-up that fails half-way, then the database is whole again (another program finished
// its change): the same code typed again shows the student from the first terms on.
void TestBrokenDatabases::sameCodeAfterRepair_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("lookupError");

    QTest::newRow("subject-group view") << "VRegGPASubjectGroup"
                                        << "VRegGPASubjectGroup";
    QTest::newRow("transcript view") << "VRegPP1"
                                     << "VRegPP1";
    QTest::newRow("term totals view") << "VRegGPATerm"
                                      << "VRegGPATerm";
}

void TestBrokenDatabases::sameCodeAfterRepair()
{
    QFETCH(QString, view);
    QFETCH(QString, lookupError);

    DemoSchool demo;
    QVERIFY2(demo.isValid(), qPrintable(demo.error()));
    const QString code = demo.summary().sampleCodes.value(0);
    const QString definition =
        demo.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {view})
            .toString();
    QVERIFY(!definition.isEmpty());
    const QString firstTerm = demo.firstTermCaption(code);
    QVERIFY(!firstTerm.isEmpty());

    ErrorBox box;
    RunningDisplay display(demo.dir());
    QVERIFY(display.start());
    QCOMPARE(box.messages, QStringList());
    const QString failed = demo.apply({QStringLiteral("DROP VIEW ") + view});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    display.enter(code);
    QCOMPARE(box.messages.size(), 1);
    QVERIFY2(box.messages.first().contains(lookupError), qPrintable(box.messages.first()));

    const QString repaired = demo.apply({definition});
    QVERIFY2(repaired.isEmpty(), qPrintable(repaired));
    display.enter(code);
    QVERIFY2(box.messages.size() == 1, qPrintable(described(box.messages)));
    QCOMPARE(display.text("LabelPerson"), demo.personText(code));
    QCOMPARE(display.text("LabelYear1"), firstTerm);
    QVERIFY(display.gridRows("GridTranscript1") > 0);
}

int main(int argc, char *argv[])
{
    ResultsApplication app(argc, argv);
    TestBrokenDatabases test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_brokendatabases.moc"
