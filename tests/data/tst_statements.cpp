#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/statements.h"
#include "demodatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

struct Student
{
    QString code;
    int academicYear = 0;
    int personId = 0;
    int curriculumId = 0;
    int termYear = 0;
    int termId = 0;
};

struct StatementCase
{
    const char *name;
    DbQuery::StatementText text;
    std::function<QVariantList(const Student &)> params;
    QStringList columns; // columns the program reads by name
};

const QList<StatementCase> &statementCases()
{
    static const QList<StatementCase> cases{
        {"school",
         &Statements::school,
         [](const Student &) { return QVariantList(); },
         {"SchoolName", "Term1Date", "Term2Date"}},
        {"readParam",
         &Statements::readParam,
         [](const Student &) {
             return QVariantList{2, 1};
         },
         {"ParamValue"}},
        {"editParam",
         &Statements::editParam,
         [](const Student &) {
             return QVariantList{2, 2};
         },
         {"ParamID", "ParamIndex", "ParamValue"}},
        {"person",
         &Statements::person,
         [](const Student &s) {
             return QVariantList{s.academicYear, s.code};
         },
         {"PersonID", "PersonCode", "FirstName", "LastName", "CurriculumName", "ClassName",
          "CurriculumID"}},
        {"gpaGroup",
         &Statements::gpaGroup,
         [](const Student &s) {
             return QVariantList{s.curriculumId, s.personId};
         },
         {"ThaiGPA", "MathGPA", "ScienceGPA", "SocialGPA", "HealthGPA", "ArtGPA", "JobGPA",
          "EngGPA", "GPA"}},
        {"termList",
         &Statements::termList,
         [](const Student &s) {
             return QVariantList{s.curriculumId, s.personId};
         },
         {"AcademicYear", "TermID", "TermName"}},
        {"transcript",
         &Statements::transcript,
         [](const Student &s) {
             return QVariantList{s.personId, s.termYear, s.termId};
         },
         {"ReportSubjectCode", "SubjectName", "CreditsHours", "GradeName"}},
        {"termTotals",
         &Statements::termTotals,
         [](const Student &s) {
             return QVariantList{s.personId, s.termYear, s.termId};
         },
         {"CreditAll", "GPA"}},
    };
    return cases;
}

DbQuery::StatementText statementNamed(const QString &name)
{
    for (const StatementCase &c : statementCases())
        if (name == QLatin1String(c.name))
            return c.text;
    return nullptr;
}

void runQuery(DbQuery &query, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        query.setParam(i, params.at(i));
    query.open();
}

} // namespace

class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialects_data();
    void dialects();
    void runsOnDemoDatabase_data();
    void runsOnDemoDatabase();
    void valuesReadTheSameThroughOdbc();
    void updatesParamRows_data();
    void updatesParamRows();

private:
    DbConnection &connection(const QString &engine);

    QTemporaryDir m_dir;
    QString m_path;
    Student m_student;
    std::map<QString, std::unique_ptr<DbConnection>> m_connections;
};

void TestStatements::initTestCase()
{
    m_path = m_dir.filePath(QStringLiteral("demo.sqlite"));
    DemoOptions options;
    options.students = 40;
    options.today = QDate(2026, 12, 13);
    const DemoSummary summary = createDemoDatabase(m_path, options);
    QVERIFY(!summary.sampleCodes.isEmpty());
    m_student.code = summary.sampleCodes.last(); // an upper-secondary student: the longest history
    m_student.academicYear = summary.academicYear;

    DbQuery person(&connection(QStringLiteral("sqlite")), &Statements::person);
    runQuery(person, {m_student.academicYear, m_student.code});
    QVERIFY(!person.isEmpty());
    m_student.personId = person.fieldAsInteger(QStringLiteral("PersonID"));
    m_student.curriculumId = person.fieldAsInteger(QStringLiteral("CurriculumID"));

    DbQuery terms(&connection(QStringLiteral("sqlite")), &Statements::termList);
    runQuery(terms, {m_student.curriculumId, m_student.personId});
    QVERIFY(!terms.isEmpty());
    m_student.termYear = terms.fieldAsInteger(QStringLiteral("AcademicYear"));
    m_student.termId = terms.fieldAsInteger(QStringLiteral("TermID"));
}

DbConnection &TestStatements::connection(const QString &engine)
{
    auto &slot = m_connections[engine];
    if (!slot) {
        slot = std::make_unique<DbConnection>();
        if (engine == QLatin1String("odbc")) {
            // Debian's SQLite ODBC driver: the ODBC layer's handling of named parameters and
            // values, exercised on the demo schema.
            slot->openOdbc(QStringLiteral("DRIVER={SQLite3};Database=%1;")
                               .arg(DbConnection::odbcValue(m_path)),
                           SqlDialect::Sqlite);
        } else {
            slot->setProviderName(DbConnection::AccessProvider);
            slot->setDatabaseName(m_path);
            slot->open();
        }
    }
    return *slot;
}

void TestStatements::dialects_data()
{
    QTest::addColumn<QString>("statement");
    for (const StatementCase &c : statementCases())
        QTest::newRow(c.name) << QString::fromLatin1(c.name);
}

void TestStatements::dialects()
{
    QFETCH(QString, statement);
    const auto text = statementNamed(statement);
    const QString access = text(SqlDialect::Access);
    QCOMPARE(text(SqlDialect::SqlServer), access);
    QString sqlite = text(SqlDialect::Sqlite);
    QVERIFY(!sqlite.contains(QLatin1Char('+')));
    QCOMPARE(sqlite.replace(QLatin1String("||"), QLatin1String("+")).remove(QLatin1Char(' ')),
             QString(access).remove(QLatin1Char(' ')));
}

void TestStatements::runsOnDemoDatabase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("index");
    for (const char *engine : {"sqlite", "odbc"})
        for (int i = 0; i < statementCases().size(); ++i)
            QTest::addRow("%s %s", engine, statementCases().at(i).name) << engine << i;
}

void TestStatements::runsOnDemoDatabase()
{
    QFETCH(QString, engine);
    QFETCH(int, index);
    const StatementCase &c = statementCases().at(index);

    DbQuery query(&connection(engine), c.text);
    runQuery(query, c.params(m_student));
    QVERIFY(!query.isEmpty());
    for (const QString &column : c.columns)
        QVERIFY2(!query.fieldAsString(column).isEmpty(), qPrintable(column));
    // The same prepared statement runs again with the same result.
    const auto firstRows = query.rows();
    runQuery(query, c.params(m_student));
    QCOMPARE(query.rows(), firstRows);
}

void TestStatements::valuesReadTheSameThroughOdbc()
{
    for (const StatementCase &c : statementCases()) {
        DbQuery embedded(&connection(QStringLiteral("sqlite")), c.text);
        DbQuery odbc(&connection(QStringLiteral("odbc")), c.text);
        runQuery(embedded, c.params(m_student));
        runQuery(odbc, c.params(m_student));
        QCOMPARE(odbc.recordCount(), embedded.recordCount());
        for (; !embedded.eof(); embedded.next(), odbc.next())
            for (const QString &column : c.columns)
                QCOMPARE(odbc.fieldAsString(column), embedded.fieldAsString(column));
    }
}

void TestStatements::updatesParamRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("odbc") << "odbc";
}

// The demo keeps SysMParam as a table without row ids, as a school's copy may.
void TestStatements::updatesParamRows()
{
    QFETCH(QString, engine);
    DbConnection &db = connection(engine);
    DbQuery read(&db, &Statements::readParam);
    runQuery(read, {2, 2});
    const QVariant old = read.field(QStringLiteral("ParamValue"));
    const QString value =
        engine == QLatin1String("odbc") ? QStringLiteral("8") : QStringLiteral("7");

    DbQuery update(&db, &Statements::updateParam);
    update.setParam(0, value);
    update.setParam(1, 2);
    update.setParam(2, 2);
    update.setParam(3, old);
    update.setParam(4, old.isNull() ? 1 : 0);
    update.execute();

    runQuery(read, {2, 2});
    QCOMPARE(read.fieldAsString(QStringLiteral("ParamValue")), value);
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
