/*
 * Generates small demo SQLite school databases in temporary directories and checks them with the
 * program's own statements. Reader opens each generated file on its own named connection, and its
 * run method prepares, binds and executes a query. currentTerm walks every sample student through
 * checkStudent: findPerson, then checkTermList collects the terms, then checkTerm checks each term
 * and feeds running Averages, and checkGroupAverages compares those Averages with the group view.
 * A QVERIFY inside a helper only returns from that helper, so each caller checks
 * QTest::currentTestFailed before going on. The remaining tests cover school parameters, class
 * placement, seed determinism, query plans, replacing a file and failing paths.
 */
#include "data/apperror.h"
#include "data/statements.h"
#include "demodatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <utility>

namespace {

using Bindings = QList<std::pair<QString, QVariant>>;

// Number of students every optionsFor call asks for; everyStudentSitsInAClass and
// replacesAnExistingFile expect exactly this many persons.
constexpr int smallSchool = 60;
// A date inside term 1; currentTerm_data expects it to give academic year 2567 and term 1.
const QDate termOneDay(2024, 6, 20);

// Reads a generated file through its own connection, removed again at the end of the scope.
class Reader
{
public:
    // The counter gives every Reader a distinct connection name. Two Readers can then be open at
    // once, as in sameSeedSameContent, without addDatabase replacing one connection with the
    // other.
    explicit Reader(const QString &path)
        : m_name(QStringLiteral("tst-demo-%1").arg(++s_count))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        // The result of open is not checked here; callers ask isOpen.
        m_db.open();
    }
    ~Reader()
    {
        m_db.close();
        // The handle is dropped before removeDatabase, because Qt warns that the connection is
        // still in use while a QSqlDatabase referring to it exists.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool isOpen() const { return m_db.isOpen(); }

    // Prepared and bound the way the program does it; the caller checks isActive().
    QSqlQuery run(const QString &text, const Bindings &bindings = {}) const
    {
        QSqlQuery query(m_db);
        // If prepare fails, the query is returned without being executed, so isActive is false and
        // lastError holds the reason.
        if (query.prepare(text)) {
            for (const auto &[name, value] : bindings)
                query.bindValue(name, value);
            query.exec();
        }
        return query;
    }

private:
    // Shared by all Readers and never reset, so connection names stay unique for the whole test
    // run.
    static inline int s_count = 0;
    QString m_name;
    QSqlDatabase m_db;
};

// Reads the rows that remain from the query's current position, each as its column values in
// record order. After a fresh exec this is every row.
QList<QVariantList> rowsOf(QSqlQuery &query)
{
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

// Column names come from the record, so this works before next has been called.
QStringList columnsOf(const QSqlQuery &query)
{
    QStringList names;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// Credit-weighted average of the numeric grades; "ร" and "มส" are shown but not counted.
struct Average
{
    double weighted = 0;
    double credits = 0;

    // A grade that does not parse as a number is left out of both sums. For example, credit 1.5
    // with grade "3.5" adds 5.25 and 1.5, while grade "ร" adds nothing.
    void add(double credit, const QString &grade)
    {
        bool numeric = false;
        const double points = grade.toDouble(&numeric);
        if (numeric) {
            weighted += credit * points;
            credits += credit;
        }
    }
    // With no counted credits this is 0/0, which is NaN, and any roundsTo comparison with it is
    // false.
    double value() const { return weighted / credits; }
};

// The views round to two decimals, so a value may sit half a hundredth away (plus float noise).
bool roundsTo(double rounded, double exact)
{
    // For example, a view value of 3.33 against an exact 3.3333 differs by 0.0033 and passes; 3.34
    // differs by 0.0067 and fails.
    return std::abs(rounded - exact) <= 0.005 + 1e-9;
}

// Filled by findPerson; level is the number 1–6 read from the class name.
struct Person
{
    int personId = 0;
    int curriculumId = 0;
    int level = 0;
};

// The file is created as name inside dir. Copying into summary is optional, and the returned path
// is what Reader opens.
QString generate(const QTemporaryDir &dir,
                 const QString &name,
                 const DemoOptions &options,
                 DemoSummary *summary = nullptr)
{
    const QString path = dir.filePath(name);
    const DemoSummary result = createDemoDatabase(path, options);
    if (summary)
        *summary = result;
    return path;
}

// The student count is always smallSchool. The seed defaults to 7, and the tests that compare
// seeds pass their own.
DemoOptions optionsFor(QDate today, std::uint32_t seed = 7)
{
    DemoOptions options;
    options.students = smallSchool;
    options.seed = seed;
    options.today = today;
    return options;
}

// Bindings for the statements keyed on one student's term: transcript and termTotals.
Bindings termKey(int personId, int academicYear, int termId)
{
    return {{QStringLiteral(":PersonID"), personId},
            {QStringLiteral(":AcademicYear"), academicYear},
            {QStringLiteral(":TermID"), termId}};
}

// Every statement of the program with values that match a real student.
QList<std::pair<QString, Bindings>>
statementsFor(const QString &code, const DemoSummary &summary, const Person &person, int termId)
{
    // gpaGroup and termList both take the same pair of keys.
    const Bindings curriculumKey{{QStringLiteral(":CurriculumID"), person.curriculumId},
                                 {QStringLiteral(":PersonID"), person.personId}};
    const Bindings term = termKey(person.personId, summary.academicYear, termId);
    // ParamID 2 with index 1 is the parameter that schoolAndParameters expects to read as "60".
    return {
        {Statements::school(SqlDialect::Sqlite), {}},
        {Statements::readParam(SqlDialect::Sqlite),
         {{QStringLiteral(":ParamID"), 2}, {QStringLiteral(":ParamIndex"), 1}}},
        {Statements::person(SqlDialect::Sqlite),
         {{QStringLiteral(":AcademicYear"), summary.academicYear},
          {QStringLiteral(":PersonCode"), code}}},
        {Statements::gpaGroup(SqlDialect::Sqlite), curriculumKey},
        {Statements::termList(SqlDialect::Sqlite), curriculumKey},
        {Statements::transcript(SqlDialect::Sqlite), term},
        {Statements::termTotals(SqlDialect::Sqlite), term},
    };
}

// Each row becomes one line with its fields joined by '|', and the lines are joined by newlines.
// An empty result, or a query that failed, gives an empty string.
QString dumpOf(const Reader &reader, const QString &select)
{
    QSqlQuery query = reader.run(select);
    QStringList lines;
    for (const QVariantList &row : rowsOf(query)) {
        QStringList fields;
        for (const QVariant &value : row)
            fields << value.toString();
        lines << fields.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDemoDatabase : public QObject
{
    Q_OBJECT

private slots:
    void currentTerm_data();
    void currentTerm();
    void schoolAndParameters();
    void everyStudentSitsInAClass();
    void sameSeedSameContent();
    void otherSeedOtherGrades();
    void statementsUseKeys();
    void replacesAnExistingFile();
    void unwritablePathThrows();

private:
    void
    checkStudent(const Reader &reader, const QString &code, const DemoSummary &summary, int termId);
    void findPerson(const Reader &reader, const QString &code, int academicYear, Person *person);
    void checkTermList(const Reader &reader,
                       const Person &person,
                       int academicYear,
                       int termId,
                       QList<std::pair<int, int>> *terms);
    void checkTerm(const Reader &reader,
                   const Person &person,
                   int academicYear,
                   int termId,
                   Average *overall,
                   Average *thai);
    void checkGroupAverages(const Reader &reader,
                            const Person &person,
                            const Average &overall,
                            const Average &thai);
};

// The rows sit on the term boundaries. Term 1 runs from 16 May to 31 October and term 2 from 1
// November across the new year to 15 May. All of them fall in the same academic year, 2567.
void TestDemoDatabase::currentTerm_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("academicYear");
    QTest::addColumn<int>("termId");

    QTest::newRow("in term 1") << termOneDay << 2567 << 1;
    QTest::newRow("first day of term 1") << QDate(2024, 5, 16) << 2567 << 1;
    QTest::newRow("last day of term 1") << QDate(2024, 10, 31) << 2567 << 1;
    QTest::newRow("first day of term 2") << QDate(2024, 11, 1) << 2567 << 2;
    QTest::newRow("term 2 before new year") << QDate(2024, 12, 20) << 2567 << 2;
    QTest::newRow("term 2 after new year") << QDate(2025, 2, 10) << 2567 << 2;
    QTest::newRow("day before term 1") << QDate(2025, 5, 15) << 2567 << 2;
}

void TestDemoDatabase::currentTerm()
{
    QFETCH(QDate, today);
    QFETCH(int, academicYear);
    QFETCH(int, termId);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoSummary summary;
    const QString path =
        generate(dir, QStringLiteral("school.sqlite"), optionsFor(today), &summary);
    QCOMPARE(summary.academicYear, academicYear);
    // At least five sample students are needed; the failure message lists the codes that came
    // back.
    QVERIFY2(summary.sampleCodes.size() >= 5, qPrintable(summary.sampleCodes.join(' ')));

    Reader reader(path);
    QVERIFY(reader.isOpen());
    // std::as_const keeps the range-for from detaching the shared QStringList.
    for (const QString &code : std::as_const(summary.sampleCodes)) {
        checkStudent(reader, code, summary, termId);
        // A failure inside checkStudent only returns from checkStudent, so the loop stops here
        // instead of piling up messages.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestDemoDatabase::checkStudent(const Reader &reader,
                                    const QString &code,
                                    const DemoSummary &summary,
                                    int termId)
{
    // The order matters: the person gives the ids and level, the term list gives the terms to
    // visit, and overall and thai gather every term so the group averages can be compared with all
    // of them.
    Person person;
    findPerson(reader, code, summary.academicYear, &person);
    if (QTest::currentTestFailed())
        return;

    QList<std::pair<int, int>> terms;
    checkTermList(reader, person, summary.academicYear, termId, &terms);
    if (QTest::currentTestFailed())
        return;

    Average overall;
    Average thai;
    for (const auto &[year, term] : std::as_const(terms)) {
        checkTerm(reader, person, year, term, &overall, &thai);
        if (QTest::currentTestFailed())
            return;
    }
    checkGroupAverages(reader, person, overall, thai);
}

void TestDemoDatabase::findPerson(const Reader &reader,
                                  const QString &code,
                                  int academicYear,
                                  Person *person)
{
    QSqlQuery query = reader.run(
        Statements::person(SqlDialect::Sqlite),
        {{QStringLiteral(":AcademicYear"), academicYear}, {QStringLiteral(":PersonCode"), code}});
    QVERIFY2(query.isActive(), qPrintable(query.lastError().text()));
    // The student must have a row for this academic year; the message names the code.
    QVERIFY2(query.next(), qPrintable(code));

    person->personId = query.value("PersonID").toInt();
    person->curriculumId = query.value("CurriculumID").toInt();
    const QString className = query.value("ClassName").toString();
    // The class name must look like ม.<level>/<room>, and capture 1 is the level digit.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^ม\\.([1-6])/\\d+$")).match(className);
    QVERIFY2(match.hasMatch(), qPrintable(className));
    person->level = match.captured(1).toInt();

    QCOMPARE(query.value("PersonCode").toString(), code);
    QVERIFY(!query.value("LastName").toString().isEmpty());
    QVERIFY(!query.value("CurriculumName").toString().isEmpty());
    // Children below ม.4 are เด็กชาย/เด็กหญิง, older students นาย/นางสาว.
    const QString firstName = query.value("FirstName").toString();
    const bool child = firstName.startsWith(QStringLiteral("เด็กชาย")) ||
                       firstName.startsWith(QStringLiteral("เด็กหญิง"));
    // Levels 1–3 must carry one of the two child prefixes, and levels 4–6 neither.
    QVERIFY2(child == (person->level <= 3), qPrintable(firstName + ' ' + className));
    // A second row would mean a duplicate class-room entry for the year.
    QVERIFY2(!query.next(), "one class-room row per student and year");
}

// The list covers the current curriculum only: from term 1 of the year the student entered its
// stage (ม.1 or ม.4) up to the current term.
void TestDemoDatabase::checkTermList(const Reader &reader,
                                     const Person &person,
                                     int academicYear,
                                     int termId,
                                     QList<std::pair<int, int>> *terms)
{
    QSqlQuery query = reader.run(Statements::termList(SqlDialect::Sqlite),
                                 {{QStringLiteral(":CurriculumID"), person.curriculumId},
                                  {QStringLiteral(":PersonID"), person.personId}});
    QVERIFY2(query.isActive(), qPrintable(query.lastError().text()));
    while (query.next()) {
        // Each term's name must contain its term number as text.
        QVERIFY(query.value("TermName").toString().contains(query.value("TermID").toString()));
        terms->append({query.value("AcademicYear").toInt(), query.value("TermID").toInt()});
    }
    // Counts the full years already spent in the current stage. For example, level 5 gives 1, so
    // in term 2 the list must hold 1*2+2 = 4 terms, from (year-1, 1) to (year, 2). Level 1 in term
    // 1 gives a single term.
    const int yearsInStage = person.level <= 3 ? person.level - 1 : person.level - 4;
    QCOMPARE(terms->size(), yearsInStage * 2 + termId);
    QCOMPARE(terms->first(), std::make_pair(academicYear - yearsInStage, 1));
    QCOMPARE(terms->last(), std::make_pair(academicYear, termId));
}

void TestDemoDatabase::checkTerm(const Reader &reader,
                                 const Person &person,
                                 int academicYear,
                                 int termId,
                                 Average *overall,
                                 Average *thai)
{
    QSqlQuery subjects = reader.run(Statements::transcript(SqlDialect::Sqlite),
                                    termKey(person.personId, academicYear, termId));
    QVERIFY2(subjects.isActive(), qPrintable(subjects.lastError().text()));
    // All expected columns must exist before any row is read, even for a term with no subjects.
    for (const char *column : {"SubjectTypeID", "SubjectGroupID", "ReportSubjectCode",
                               "SubjectName", "CreditsHours", "GradeName", "TermName"}) {
        QVERIFY2(columnsOf(subjects).contains(QLatin1String(column)), column);
    }

    Average term;
    double credits = 0;
    int count = 0;
    while (subjects.next()) {
        ++count;
        // Every subject row must belong to the student's current curriculum.
        QCOMPARE(subjects.value("CurriculumID").toInt(), person.curriculumId);
        const double credit = subjects.value("CreditsHours").toDouble();
        const QString grade = subjects.value("GradeName").toString();
        // Each subject carries 0.5 to 2.0 credits; the count check after the loop allows 8 to 12
        // subjects per term.
        QVERIFY2(credit >= 0.5 && credit <= 2.0, qPrintable(QString::number(credit)));
        credits += credit;
        // The same row feeds this term's average and the running overall one.
        term.add(credit, grade);
        overall->add(credit, grade);
        // Only subjects of group 1 go into thai, which checkGroupAverages compares with ThaiGPA.
        if (subjects.value("SubjectGroupID").toInt() == 1)
            thai->add(credit, grade);
    }
    QVERIFY2(count >= 8 && count <= 12, qPrintable(QString::number(count)));

    QSqlQuery totals = reader.run(Statements::termTotals(SqlDialect::Sqlite),
                                  termKey(person.personId, academicYear, termId));
    QVERIFY2(totals.isActive(), qPrintable(totals.lastError().text()));
    QVERIFY(totals.next());
    // CreditAll must equal the credits of every subject, including those with non-numeric grades.
    // GPA, below, counts only numeric grades.
    QCOMPARE(totals.value("CreditAll").toDouble(), credits);
    // GPA is compared within rounding, since the view shows two decimals.
    QVERIFY2(roundsTo(totals.value("GPA").toDouble(), term.value()),
             qPrintable(
                 QStringLiteral("%1 vs %2").arg(totals.value("GPA").toDouble()).arg(term.value())));
}

void TestDemoDatabase::checkGroupAverages(const Reader &reader,
                                          const Person &person,
                                          const Average &overall,
                                          const Average &thai)
{
    QSqlQuery query = reader.run(Statements::gpaGroup(SqlDialect::Sqlite),
                                 {{QStringLiteral(":CurriculumID"), person.curriculumId},
                                  {QStringLiteral(":PersonID"), person.personId}});
    QVERIFY2(query.isActive(), qPrintable(query.lastError().text()));
    // Exactly one row per student and curriculum. The columns are all checked, but only GPA and
    // ThaiGPA are compared with recomputed values.
    QVERIFY(query.next());
    const QStringList columns = columnsOf(query);
    for (const char *column : {"CurriculumID", "PersonID", "ThaiGPA", "MathGPA", "ScienceGPA",
                               "SocialGPA", "HealthGPA", "ArtGPA", "JobGPA", "EngGPA", "GPA"}) {
        QVERIFY2(columns.contains(QLatin1String(column)), column);
    }
    QVERIFY(roundsTo(query.value("GPA").toDouble(), overall.value()));
    QVERIFY(roundsTo(query.value("ThaiGPA").toDouble(), thai.value()));
    QVERIFY(!query.next());
}

void TestDemoDatabase::schoolAndParameters()
{
    QTemporaryDir dir;
    DemoSummary summary;
    const QString path =
        generate(dir, QStringLiteral("school.sqlite"), optionsFor(termOneDay), &summary);
    Reader reader(path);

    // The school statement must return exactly one row.
    QSqlQuery school = reader.run(Statements::school(SqlDialect::Sqlite));
    QVERIFY2(school.isActive(), qPrintable(school.lastError().text()));
    QVERIFY(school.next());
    QCOMPARE(school.value("SchoolName").toString(), summary.schoolName);
    QVERIFY(summary.schoolName.startsWith(QStringLiteral("โรงเรียน")));
    // Term start dates are stored as day/month text and match the boundaries used in
    // currentTerm_data.
    QCOMPARE(school.value("Term1Date").toString(), QStringLiteral("16/05"));
    QCOMPARE(school.value("Term2Date").toString(), QStringLiteral("01/11"));
    QVERIFY(!school.next());

    // Expected values of parameter 2, by index.
    const QList<std::pair<int, QString>> expected{{1, QStringLiteral("60")},
                                                  {2, QStringLiteral("5")}};
    for (const auto &[index, value] : expected) {
        QSqlQuery param =
            reader.run(Statements::readParam(SqlDialect::Sqlite),
                       {{QStringLiteral(":ParamID"), 2}, {QStringLiteral(":ParamIndex"), index}});
        QVERIFY2(param.isActive(), qPrintable(param.lastError().text()));
        QVERIFY(param.next());
        QCOMPARE(param.value(0).toString(), value);
    }
}

void TestDemoDatabase::everyStudentSitsInAClass()
{
    QTemporaryDir dir;
    DemoSummary summary;
    const QString path =
        generate(dir, QStringLiteral("school.sqlite"), optionsFor(termOneDay), &summary);
    Reader reader(path);

    // Every person has a distinct five-character code, and the person count equals smallSchool.
    QCOMPARE(dumpOf(reader, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT PersonCode), "
                                           "MIN(LENGTH(PersonCode)), MAX(LENGTH(PersonCode)) "
                                           "FROM ComMPerson")),
             QStringLiteral("%1|%1|5|5").arg(smallSchool));
    // Counts persons who have no class-room row in the current academic year; there must be none.
    QSqlQuery missing = reader.run(
        QStringLiteral("SELECT COUNT(*) FROM ComMPerson WHERE PersonID NOT IN "
                       "(SELECT PersonID FROM RegTClassRoom WHERE AcademicYear = :AcademicYear)"),
        {{QStringLiteral(":AcademicYear"), summary.academicYear}});
    QVERIFY(missing.next());
    QCOMPARE(missing.value(0).toInt(), 0);
}

void TestDemoDatabase::sameSeedSameContent()
{
    QTemporaryDir dir;
    const QString first = generate(dir, QStringLiteral("a.sqlite"), optionsFor(termOneDay, 11));
    const QString second = generate(dir, QStringLiteral("b.sqlite"), optionsFor(termOneDay, 11));

    // Limited to person IDs up to 20 and fully ordered, so the two dumps can be compared line by
    // line.
    const QString select = QStringLiteral("SELECT * FROM VRegPP1 WHERE PersonID <= 20 ORDER BY "
                                          "PersonID, AcademicYear, TermID, ReportSubjectCode");
    Reader a(first);
    Reader b(second);
    const QString dump = dumpOf(a, select);
    QVERIFY(!dump.isEmpty());
    QCOMPARE(dumpOf(b, select), dump);
    QCOMPARE(dumpOf(b, QStringLiteral("SELECT * FROM ComMPerson ORDER BY PersonID")),
             dumpOf(a, QStringLiteral("SELECT * FROM ComMPerson ORDER BY PersonID")));
    // The files must also be identical byte for byte, so the same seed and date give the same
    // file, not just the same query results.
    QVERIFY(bytesOf(first) == bytesOf(second));
}

void TestDemoDatabase::otherSeedOtherGrades()
{
    QTemporaryDir dir;
    const QString first = generate(dir, QStringLiteral("a.sqlite"), optionsFor(termOneDay, 11));
    const QString second = generate(dir, QStringLiteral("b.sqlite"), optionsFor(termOneDay, 12));

    // Somewhere in the per-term GPAs, seeds 11 and 12 must differ.
    const QString select = QStringLiteral("SELECT PersonID, AcademicYear, TermID, GPA "
                                          "FROM VRegGPATerm ORDER BY 1, 2, 3");
    Reader a(first);
    Reader b(second);
    QVERIFY(dumpOf(a, select) != dumpOf(b, select));
}

// Each statement must reach the big tables through a key, with the values bound as the program
// binds them.
void TestDemoDatabase::statementsUseKeys()
{
    QTemporaryDir dir;
    DemoSummary summary;
    const QString path =
        generate(dir, QStringLiteral("school.sqlite"), optionsFor(termOneDay), &summary);
    Reader reader(path);
    const QString code = summary.sampleCodes.last();
    Person person;
    findPerson(reader, code, summary.academicYear, &person);
    if (QTest::currentTestFailed())
        return;

    // In SQLite's EXPLAIN QUERY PLAN output, "SCAN <table>" marks a full table scan. Such a scan
    // of any of these three tables fails the test, while SEARCH through an index passes.
    const QRegularExpression bigScan(
        QStringLiteral("\\bSCAN (ComMPerson|RegTClassRoom|DemoResult)\\b"));
    for (const auto &[text, bindings] : statementsFor(code, summary, person, 1)) {
        // The plan is taken with the same bindings as the real statement. Each plan row's "detail"
        // column describes one step.
        QSqlQuery plan = reader.run(QStringLiteral("EXPLAIN QUERY PLAN ") + text, bindings);
        QVERIFY2(plan.isActive(), qPrintable(plan.lastError().text()));
        QStringList details;
        while (plan.next())
            details << plan.value("detail").toString();
        // Statement text and plan together form the failure message.
        const QString described = text + QStringLiteral("\n  ") + details.join("\n  ");
        // An empty plan also fails, so a statement that produced no plan cannot pass for having no
        // scans.
        QVERIFY2(!details.isEmpty(), qPrintable(described));
        QVERIFY2(!bigScan.match(details.join('\n')).hasMatch(), qPrintable(described));
    }
}

void TestDemoDatabase::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("school.sqlite"));
    {
        // A file that exists but holds no database; generation must overwrite it.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a database");
    }
    const DemoSummary summary = createDemoDatabase(path, optionsFor(termOneDay));
    Reader reader(path);
    QCOMPARE(dumpOf(reader, QStringLiteral("SELECT COUNT(*) FROM ComMPerson")),
             QString::number(smallSchool));
    // No ".part" file may remain beside the finished database.
    QVERIFY(!QFile::exists(path + QStringLiteral(".part")));
    QVERIFY(!summary.sampleCodes.isEmpty());
}

void TestDemoDatabase::unwritablePathThrows()
{
    QTemporaryDir dir;
    // Snapshot of the connection names; a failed generation must leave no extra connection behind.
    const QStringList connections = QSqlDatabase::connectionNames();
    // The parent directory "missing" does not exist, so the file cannot be created.
    const QString path = dir.filePath(QStringLiteral("missing/school.sqlite"));
    QVERIFY_THROWS_EXCEPTION(AppError, createDemoDatabase(path, optionsFor(termOneDay)));
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
    // An existing directory as the target path must also throw AppError.
    QVERIFY_THROWS_EXCEPTION(AppError, createDemoDatabase(dir.path(), optionsFor(termOneDay)));
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
}

QTEST_GUILESS_MAIN(TestDemoDatabase)

#include "tst_demodatabase.moc"
