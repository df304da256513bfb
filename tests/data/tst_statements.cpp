/*
 * Checks the program's SQL statements: their text in each dialect, and their results on a demo
 * SQLite file through Qt's own driver and through an ODBC SQLite driver. statementCases pairs each
 * statement with parameters built from a Student found in initTestCase and the columns the program
 * reads by name. Connections are cached by engine name and opened on first use. The update tests
 * build small SysMParam tables to show that updateParam changes the row first read, and also any
 * row that cannot be told apart from it.
 */
#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/statements.h"
#include "demodatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Filled once in initTestCase from the demo file. The later cases bind these ids, so they must
// name a student who has terms.
struct Student
{
    QString code;
    int academicYear = 0;
    int personId = 0;
    int curriculumId = 0;
    int termYear = 0;
    int termId = 0;
};

// text is called with a dialect to get the statement. params returns the bound values in the
// statement's order, and each listed column must be non-empty on the first row.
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
             // The person statement finds a student by academic year and code.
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
             // A person and one term: the first row that termList returned.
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

// Returns nullptr when no case has the name; dialects only asks for names taken from the same
// list.
DbQuery::StatementText statementNamed(const QString &name)
{
    for (const StatementCase &c : statementCases())
        if (name == QLatin1String(c.name))
            return c.text;
    return nullptr;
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
    void updatesRowsLikeTheFirst_data();
    void updatesRowsLikeTheFirst();
    void sqlServerComparesAsText();

private:
    DbConnection &connection(const QString &engine);
    QString odbcUnavailable(const QString &engine);

    QTemporaryDir m_dir;
    QString m_path;
    Student m_student;
    // Keyed "sqlite" or "odbc"; both open the same demo file.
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
    // Other statements need this student's ids, which are read next through the SQLite connection.
    m_student.code = summary.sampleCodes.last(); // an upper-secondary student: the longest history
    m_student.academicYear = summary.academicYear;

    DbQuery person(&connection(QStringLiteral("sqlite")), &Statements::person);
    const QList<DbRow> people = person.select({m_student.academicYear, m_student.code});
    // Without a row, the ids would stay 0 and every later case would query for nobody.
    QVERIFY(!people.isEmpty());
    m_student.personId = people.first().integer(QStringLiteral("PersonID"));
    m_student.curriculumId = people.first().integer(QStringLiteral("CurriculumID"));

    DbQuery terms(&connection(QStringLiteral("sqlite")), &Statements::termList);
    const QList<DbRow> termRows = terms.select({m_student.curriculumId, m_student.personId});
    QVERIFY(!termRows.isEmpty());
    // The first term row supplies the term that transcript and termTotals read.
    m_student.termYear = termRows.first().integer(QStringLiteral("AcademicYear"));
    m_student.termId = termRows.first().integer(QStringLiteral("TermID"));
}

// The SQLite ODBC driver is Debian's: a Windows build reaches it only where Windows' ODBC has it
// registered, so there a connection that does not open is a reason to skip; elsewhere it fails.
QString TestStatements::odbcUnavailable(const QString &engine)
{
#ifdef Q_OS_WIN
    if (engine != QLatin1String("odbc"))
        return {};
    try {
        connection(engine);
    } catch (const std::exception &error) {
        // The entry is erased, so a later call builds and tries a new connection instead of
        // returning the one that failed to open.
        m_connections.erase(engine);
        return QStringLiteral("no SQLite ODBC driver on this Windows: %1")
            .arg(QString::fromUtf8(error.what()));
    }
#else
    Q_UNUSED(engine);
#endif
    return {};
}

DbConnection &TestStatements::connection(const QString &engine)
{
    // operator[] creates an empty slot for a new engine name, which is filled just below.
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
            slot->setProvider(DbConnection::Provider::DatabaseFile);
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
    // Access and SQL Server must give the same text.
    const QString access = text(SqlDialect::Access);
    QCOMPARE(text(SqlDialect::SqlServer), access);
    QString sqlite = text(SqlDialect::Sqlite);
    // SQLite text joins strings with || and never uses +. For example, "a || b" becomes "a+b" once
    // || turns into + and spaces are removed, which matches Access "a + b".
    QVERIFY(!sqlite.contains(QLatin1Char('+')));
    QCOMPARE(sqlite.replace(QLatin1String("||"), QLatin1String("+")).remove(QLatin1Char(' ')),
             QString(access).remove(QLatin1Char(' ')));
}

void TestStatements::runsOnDemoDatabase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("index");
    // Two engines times eight statements give sixteen rows.
    for (const char *engine : {"sqlite", "odbc"})
        for (int i = 0; i < statementCases().size(); ++i)
            QTest::addRow("%s %s", engine, statementCases().at(i).name) << engine << i;
}

void TestStatements::runsOnDemoDatabase()
{
    QFETCH(QString, engine);
    QFETCH(int, index);
    if (const QString why = odbcUnavailable(engine); !why.isEmpty())
        QSKIP(qPrintable(why));
    const StatementCase &c = statementCases().at(index);

    DbQuery query(&connection(engine), c.text);
    const QList<DbRow> firstRows = query.select(c.params(m_student));
    // An empty result would make the column checks below pass with nothing to check.
    QVERIFY(!firstRows.isEmpty());
    for (const QString &column : c.columns)
        QVERIFY2(!firstRows.first().text(column).isEmpty(), qPrintable(column));
    // The same prepared statement runs again with the same result.
    QCOMPARE(query.select(c.params(m_student)), firstRows);
}

void TestStatements::valuesReadTheSameThroughOdbc()
{
    // Compares each case through both engines, row by row, so the rows must also come back in the
    // same order.
    if (const QString why = odbcUnavailable(QStringLiteral("odbc")); !why.isEmpty())
        QSKIP(qPrintable(why));
    for (const StatementCase &c : statementCases()) {
        DbQuery embedded(&connection(QStringLiteral("sqlite")), c.text);
        DbQuery odbc(&connection(QStringLiteral("odbc")), c.text);
        const QList<DbRow> embeddedRows = embedded.select(c.params(m_student));
        const QList<DbRow> odbcRows = odbc.select(c.params(m_student));
        QCOMPARE(odbcRows.size(), embeddedRows.size());
        for (qsizetype i = 0; i < embeddedRows.size(); ++i)
            for (const QString &column : c.columns)
                QCOMPARE(odbcRows.at(i).text(column), embeddedRows.at(i).text(column));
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
    if (const QString why = odbcUnavailable(engine); !why.isEmpty())
        QSKIP(qPrintable(why));
    DbConnection &db = connection(engine);
    DbQuery read(&db, &Statements::readParam);
    const QList<DbRow> before = read.select({2, 2});
    QCOMPARE(before.size(), 1);
    const QVariant old = before.first().value(QStringLiteral("ParamValue"));
    // Both engines update the same demo row, and SQLite runs first. With a different value per
    // engine, a failed ODBC update would leave "7" and not pass as "8".
    const QString value =
        engine == QLatin1String("odbc") ? QStringLiteral("8") : QStringLiteral("7");

    DbQuery update(&db, &Statements::updateParam);
    // Binds the new value, ID, index, old value, and 1 when the old value is null.
    update.execute({value, 2, 2, old, old.isNull() ? 1 : 0});

    const QList<DbRow> after = read.select({2, 2});
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first().text(QStringLiteral("ParamValue")), value);
}

void TestStatements::updatesRowsLikeTheFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("valueType");
    QTest::addColumn<QStringList>("rows"); // ParamID, ParamIndex, ParamValue
    QTest::addColumn<QStringList>("after");

    // Each case runs once per engine. after lists every row in insertion order once the update has
    // set (2, 1) from the first row read to "9".
    for (const char *engine : {"sqlite", "odbc"}) {
        const auto add = [engine](const char *name, const char *type, const QStringList &rows,
                                  const QStringList &after) {
            QTest::addRow("%s %s", engine, name) << engine << type << rows << after;
        };
        add("one row", "TEXT", {"2, 1, '60'", "2, 2, '60'"}, {"2,1=9", "2,2=60"});
        // Only the row that matches the first value read changes; '61' stays.
        add("duplicate with another value", "TEXT", {"2, 1, '60'", "2, 1, '61'"},
            {"2,1=9", "2,1=61"});
        // Both '60' rows match the first row read and both change; '61' in between stays.
        add("identical duplicates", "TEXT", {"2, 1, '60'", "2, 1, '61'", "2, 1, '60'"},
            {"2,1=9", "2,1=61", "2,1=9"});
        // The first row is null, so the null flag matches it and leaves '61' alone.
        add("null first", "TEXT", {"2, 1, NULL", "2, 1, '61'"}, {"2,1=9", "2,1=61"});
        // The values are stored as integers, and the row is still found by the value read.
        add("number column", "INTEGER", {"2, 1, 60", "2, 1, 61"}, {"2,1=9", "2,1=61"});
    }
}

// As the dialog writes a parameter: the first row read, and rows nobody can tell from it.
void TestStatements::updatesRowsLikeTheFirst()
{
    QFETCH(QString, engine);
    if (const QString why = odbcUnavailable(engine); !why.isEmpty())
        QSKIP(qPrintable(why));
    QFETCH(QString, valueType);
    QFETCH(QStringList, rows);

    // A separate file per engine, removed first, so each run starts from exactly these rows.
    const QString path = m_dir.filePath(QStringLiteral("params-%1.sqlite").arg(engine));
    QFile::remove(path);
    DbConnection db;
    db.setProvider(DbConnection::Provider::DatabaseFile);
    db.setDatabaseName(path);
    {
        // A connection of its own under the name "setup", closed and left in scope so it is
        // released before removeDatabase.
        QSqlDatabase setup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
        setup.setDatabaseName(path);
        QVERIFY(setup.open());
        QSqlQuery query(setup);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE SysMParam (ParamID INTEGER, ParamIndex "
                                          "INTEGER, ParamValue %1)")
                               .arg(valueType)));
        for (const QString &row : rows)
            QVERIFY(query.exec(QStringLiteral("INSERT INTO SysMParam VALUES (%1)").arg(row)));
        setup.close();
    }
    // Runs after setup and query have gone out of scope, so Qt finds the connection no longer in
    // use.
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    if (engine == QLatin1String("odbc"))
        db.openOdbc(
            QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(DbConnection::odbcValue(path)),
            SqlDialect::Sqlite);
    else
        db.open();

    DbQuery edit(&db, &Statements::editParam);
    const QList<DbRow> edited = edit.select({2, 1});
    QVERIFY(!edited.isEmpty());
    const QVariant old = edited.first().value(QStringLiteral("ParamValue"));
    DbQuery update(&db, &Statements::updateParam);
    update.execute({QStringLiteral("9"), 2, 1, old, old.isNull() ? 1 : 0});

    // rowid follows insertion order, so the list lines up with the rows in the data.
    DbQuery all(&db, [](SqlDialect) {
        return QStringLiteral(
            "SELECT ParamID, ParamIndex, ParamValue FROM SysMParam ORDER BY rowid");
    });
    QStringList after;
    for (const DbRow &row : all.select())
        after << QStringLiteral("%1,%2=%3")
                     .arg(row.text(QStringLiteral("ParamID")),
                          row.text(QStringLiteral("ParamIndex")),
                          row.text(QStringLiteral("ParamValue")));
    // Compares the list with the "after" column of the current data row.
    QTEST(after, "after");
}

// SQL Server cannot compare text and ntext with =: its text differs by the casts alone, so it
// finds the rows the other engines find.
void TestStatements::sqlServerComparesAsText()
{
    // Access and SQLite share the same update text.
    const QString access = Statements::updateParam(SqlDialect::Access);
    QCOMPARE(Statements::updateParam(SqlDialect::Sqlite), access);
    QString sqlServer = Statements::updateParam(SqlDialect::SqlServer);
    // Each side of the old-value comparison is cast exactly once.
    QCOMPARE(sqlServer.count(QLatin1String("CAST(ParamValue AS NVARCHAR(MAX))")), 1);
    QCOMPARE(sqlServer.count(QLatin1String("CAST(:OldValue AS NVARCHAR(MAX))")), 1);
    sqlServer
        .replace(QLatin1String("CAST(ParamValue AS NVARCHAR(MAX))"), QLatin1String("ParamValue"))
        .replace(QLatin1String("CAST(:OldValue AS NVARCHAR(MAX))"), QLatin1String(":OldValue"));
    // With the casts removed, the text equals Access up to whitespace.
    QCOMPARE(sqlServer.simplified(), access.simplified());
    // Without TOP, the update is not limited to one row, so it changes identical duplicates as the
    // other engines do.
    QVERIFY(!sqlServer.contains(QLatin1String("TOP")));
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
