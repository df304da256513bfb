/*
 * Tests DbRow's conversions and by-name reads, and DbQuery's select and execute against a real
 * SQLite file. initTestCase builds tables T and P in a temporary file through a throwaway
 * QSqlDatabase connection. openDatabase gives each test that needs a database its own DbConnection
 * on that file. Rows are either built directly from a QSqlRecord of column names plus a positional
 * value list, or returned by DbQuery::select, whose SQL comes from a lambda given the SqlDialect.
 * Several tests check state that DbQuery keeps between calls: the column record of the last
 * select, a prepared statement reused with new bound values, and a statement that recovers after
 * its connection is closed and reopened.
 */
#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/thaitranslation.h"

#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Appends one untyped field per name, in order; DbRow pairs values by position, so values[i]
// belongs to names[i], as rowReadsByName shows with Year reading 2568.
QSqlRecord columnsNamed(const QStringList &names)
{
    QSqlRecord record;
    for (const QString &name : names)
        record.append(QSqlField(name));
    return record;
}

// The message VALUE throws for a missing column; empty when it throws none.
QString missingColumnMessage(const DbRow &row, const QString &name)
{
    // The returned value is discarded; the call is made only to see whether it throws. A lookup
    // that does not throw yields an empty string, which then fails the comparison with the
    // expected message.
    try {
        row.value(name);
    } catch (const DatabaseError &error) {
        return error.message();
    }
    return {};
}

} // namespace

// Test functions run in declaration order and share one database file. executeChangesRows empties
// T again so later readers see it as initTestCase left it.
class TestDbQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valueText_data();
    void valueText();
    void integerOf_data();
    void integerOf();
    void rowReadsByName_data();
    void rowReadsByName();
    void missingColumnThrows_data();
    void missingColumnThrows();
    void missingColumnIsThai();
    void valueTextOfSqliteResults_data();
    void valueTextOfSqliteResults();
    void selectFetchesEveryRow_data();
    void selectFetchesEveryRow();
    void selectKeepsColumnsOfNoRows();
    void executeChangesRows();
    void failedSelectThrowsAndForgetsColumns();
    void statementOutlivesAClosedConnection();

private:
    // Returns an open connection owned by the caller, so the connection closes when the test
    // function's pointer goes out of scope.
    std::unique_ptr<DbConnection> openDatabase();

    // Lives as long as the test object, so the database file stays between test functions and is
    // removed afterwards.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestDbQuery::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("numbers.db"));
    {
        // A named connection avoids Qt's default connection. The inner block destroys setup and
        // query before removeDatabase, which Qt would otherwise warn about as a connection still
        // in use.
        QSqlDatabase setup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
        setup.setDatabaseName(m_path);
        QVERIFY(setup.open());
        QSqlQuery query(setup);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE T (X INTEGER)")));
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE P (Id INTEGER, Name TEXT)")));
        // Three rows, the third with a NULL name; selectFetchesEveryRow expects that NULL to read
        // as empty text.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO P VALUES (1, 'a'), (2, 'b'), (3, NULL)")));
        setup.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

std::unique_ptr<DbConnection> TestDbQuery::openDatabase()
{
    auto connection = std::make_unique<DbConnection>();
    // Uses the database-file provider, the same one the SQLite file needs; open is not wrapped, so
    // a failure ends the calling test with an unhandled exception.
    connection->setProvider(DbConnection::Provider::DatabaseFile);
    connection->setDatabaseName(m_path);
    connection->open();
    return connection;
}

void TestDbQuery::valueText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // The database's own text of a double: 15 significant digits.
    QTest::newRow("0.1 + 0.2") << QVariant(0.1 + 0.2) << "0.3";
    // 10/3 is 3.333… and keeps 15 significant digits: one before the point and fourteen after it.
    QTest::newRow("10 / 3") << QVariant(10.0 / 3) << "3.33333333333333";
    QTest::newRow("3.5") << QVariant(3.5) << "3.5";
    QTest::newRow("3.0") << QVariant(3.0) << "3";
    QTest::newRow("2.67") << QVariant(2.67) << "2.67";
    QTest::newRow("-0.5") << QVariant(-0.5) << "-0.5";
    QTest::newRow("0.0") << QVariant(0.0) << "0";
    // These expectations match printf's %.15g: exponent form below 1e-4 and from 1e15 up, with a
    // signed, two-digit exponent.
    QTest::newRow("1e-7") << QVariant(1e-7) << "1e-07";
    QTest::newRow("1e20") << QVariant(1e20) << "1e+20";
    // Exactly 15 digits, so it still prints without an exponent.
    QTest::newRow("123456789012345") << QVariant(123456789012345.0) << "123456789012345";
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "nan";
    // Integers and texts as they are.
    QTest::newRow("integer") << QVariant(7) << "7";
    QTest::newRow("large integer")
        << QVariant(qint64(1234567890123456789)) << "1234567890123456789";
    // A string that looks like a longer number is not rounded to 15 digits; only real doubles are
    // formatted.
    QTest::newRow("text") << QVariant(QStringLiteral("3.30000000000000004"))
                          << "3.30000000000000004";
    // An invalid QVariant and a typed null double both give empty text, not "0".
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("null double") << QVariant(QMetaType::fromType<double>()) << "";
}

void TestDbQuery::valueText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    QCOMPARE(DbRow::textOf(value), expected);
}

void TestDbQuery::integerOf_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected"); // ignored when it throws
    QTest::addColumn<bool>("throws");

    QTest::newRow("integer") << QVariant(2568) << 2568 << false;
    // Null, typed or not, reads as 0 instead of throwing.
    QTest::newRow("null") << QVariant() << 0 << false;
    QTest::newRow("null integer") << QVariant(QMetaType::fromType<int>()) << 0 << false;
    QTest::newRow("text") << QVariant(QStringLiteral("2568")) << 2568 << false;
    QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 2 ")) << 2 << false;
    // A byte array is parsed like the text "12".
    QTest::newRow("bytes") << QVariant(QByteArray("12")) << 12 << false;
    // Unlike null, empty text throws: a present but blank value is not taken as zero.
    QTest::newRow("empty text") << QVariant(QString(QLatin1String(""))) << 0 << true;
    // Decimal text throws rather than truncating, whereas the double 3.5 in rowReadsByName reads
    // as 4.
    QTest::newRow("decimal text") << QVariant(QStringLiteral("2.5")) << 0 << true;
    QTest::newRow("word") << QVariant(QStringLiteral("two")) << 0 << true;
}

void TestDbQuery::integerOf()
{
    QFETCH(QVariant, value);
    QFETCH(bool, throws);

    // Rows that throw check only the exception type; their "expected" column is never read.
    if (throws) {
        QVERIFY_THROWS_EXCEPTION(AppError, DbRow::integerOf(value));
        return;
    }
    QTEST(DbRow::integerOf(value), "expected");
}

void TestDbQuery::rowReadsByName_data()
{
    QTest::addColumn<QVariantList>("values"); // of the columns Year, Name and Grade
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // -1 marks a column whose integer read must throw (checked below).
    QTest::addColumn<int>("integer");

    const QVariantList values{2568, QStringLiteral("สมชาย"), 3.5};
    QTest::newRow("integer") << values << "Year" << QVariant(2568) << "2568" << 2568;
    // A name is not a number, so -1 makes integer() expect an AppError.
    QTest::newRow("text") << values << "Name" << QVariant(QStringLiteral("สมชาย")) << "สมชาย" << -1;
    // A number with a fraction reads rounded to a whole one.
    QTest::newRow("double") << values << "Grade" << QVariant(3.5) << "3.5" << 4;
    // A row of nulls gives null, empty text and 0 for every column.
    QTest::newRow("null") << QVariantList{QVariant(), QVariant(), QVariant()} << "Name"
                          << QVariant() << "" << 0;
    // A result without rows reads as Null.
    QTest::newRow("no row") << QVariantList{} << "Year" << QVariant() << "" << 0;
}

void TestDbQuery::rowReadsByName()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, column);
    QFETCH(int, integer);

    // Every row uses the same three-column record, so only the value list differs between data
    // rows.
    const DbRow row(
        columnsNamed({QStringLiteral("Year"), QStringLiteral("Name"), QStringLiteral("Grade")}),
        values);
    QTEST(row.value(column), "value");
    QTEST(row.text(column), "text");
    // The sentinel from the data rows: -1 means throw, and any other value is compared.
    if (integer >= 0)
        QCOMPARE(row.integer(column), integer);
    else
        QVERIFY_THROWS_EXCEPTION(AppError, row.integer(column));
}

void TestDbQuery::missingColumnThrows_data()
{
    QTest::addColumn<QVariantList>("values");

    // The missing column throws both with a row and with none, so the lookup checks the column
    // record, not the values.
    QTest::newRow("a row") << QVariantList{1};
    QTest::newRow("no row") << QVariantList{};
}

void TestDbQuery::missingColumnThrows()
{
    QFETCH(QVariantList, values);

    const DbRow row(columnsNamed({QStringLiteral("Year")}), values);
    // No translator is installed yet, since missingColumnIsThai runs later in declaration order,
    // so the message is in English.
    QCOMPARE(missingColumnMessage(row, QStringLiteral("Grade")),
             QStringLiteral("Field 'Grade' not found"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, row.text(QStringLiteral("Grade")));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, row.integer(QStringLiteral("Grade")));
}

// The program's catalogue has the message in Thai.
void TestDbQuery::missingColumnIsThai()
{
    QTranslator thai;
    // Fails the test if the catalogue is not present at ResourcePath.
    QVERIFY(thai.load(QString::fromLatin1(ThaiTranslation::ResourcePath)));
    // thai is a local QTranslator whose destructor uninstalls it, so later tests see the English
    // message again.
    QVERIFY(QCoreApplication::installTranslator(&thai));
    // Built from columns alone, that is, a result with no row.
    const DbRow row(columnsNamed({QStringLiteral("Year")}));
    QCOMPARE(missingColumnMessage(row, QStringLiteral("Grade")),
             QStringLiteral("ไม่พบคอลัมน์ 'Grade'"));
}

void TestDbQuery::valueTextOfSqliteResults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // The same expectations as the valueText rows, so driver doubles go through the same 15-digit
    // formatting.
    QTest::newRow("0.1 + 0.2") << "Sum"
                               << "0.3";
    QTest::newRow("10 / 3") << "Third"
                            << "3.33333333333333";
    QTest::newRow("3.0") << "Whole"
                         << "3";
    QTest::newRow("integer") << "Count"
                             << "7";
    // '2.5' is a text column and comes back exactly as written.
    QTest::newRow("text") << "Name"
                          << "2.5";
    QTest::newRow("null") << "Missing"
                          << "";
}

// Through the real driver, which gives REAL columns as doubles.
void TestDbQuery::valueTextOfSqliteResults()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);

    std::unique_ptr<DbConnection> connection;
    QList<DbRow> rows;
    // Turns an AppError from open or select into a test failure that carries its message; QFAIL
    // also returns from the function.
    try {
        connection = openDatabase();
        // The dialect is ignored, so every dialect gets the same SQL.
        DbQuery query(connection.get(), [](SqlDialect) {
            return QStringLiteral("SELECT 0.1 + 0.2 AS Sum, 10.0 / 3 AS Third, 3.0 AS Whole, "
                                  "7 AS Count, '2.5' AS Name, NULL AS Missing");
        });
        rows = query.select();
    } catch (const AppError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().text(field), expected);
}

void TestDbQuery::selectFetchesEveryRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("all") << 1 << QStringList{"a", "b", ""};
    QTest::newRow("some") << 2 << QStringList{"b", ""};
    // Ids stop at 3, so 4 matches no row and the list is empty.
    QTest::newRow("none") << 4 << QStringList{};
}

// One prepared statement, run again with other values.
void TestDbQuery::selectFetchesEveryRow()
{
    QFETCH(int, from);
    QFETCH(QStringList, names);

    const std::unique_ptr<DbConnection> connection = openDatabase();
    DbQuery query(connection.get(), [](SqlDialect) {
        return QStringLiteral("SELECT Id, Name FROM P WHERE Id >= ? ORDER BY Id");
    });
    // Runs the same DbQuery first with 1 and then with from. The first pass always yields all
    // three rows, so an empty or shorter second result shows the new value was bound rather than
    // the old rows reused. With from = 1, both passes compare names.
    for (const int values : {1, from}) {
        const QList<DbRow> rows = query.select({values});
        QStringList shown;
        for (const DbRow &row : rows)
            shown << row.text(QStringLiteral("Name"));
        if (values == from)
            QCOMPARE(shown, names);
        else
            QCOMPARE(shown.size(), 3);
    }
}

void TestDbQuery::selectKeepsColumnsOfNoRows()
{
    const std::unique_ptr<DbConnection> connection = openDatabase();
    DbQuery query(connection.get(),
                  [](SqlDialect) { return QStringLiteral("SELECT Id, Name FROM P WHERE Id < 0"); });
    // No row comes back, but columns() is still filled from the statement's result: two fields, Id
    // and Name.
    QVERIFY(query.select().isEmpty());
    QCOMPARE(query.columns().count(), 2);
    QCOMPARE(query.columns().fieldName(1), QStringLiteral("Name"));
    // A row made from columns only reads a known column as null text and still throws for an
    // unknown one.
    const DbRow none(query.columns());
    QCOMPARE(none.text(QStringLiteral("Name")), QString());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, none.value(QStringLiteral("Grade")));
}

void TestDbQuery::executeChangesRows()
{
    const std::unique_ptr<DbConnection> connection = openDatabase();
    DbQuery insert(connection.get(),
                   [](SqlDialect) { return QStringLiteral("INSERT INTO T (X) VALUES (?)"); });
    // Each execute binds its own value; two calls insert 41 and 42.
    insert.execute({41});
    insert.execute({42});
    DbQuery read(connection.get(),
                 [](SqlDialect) { return QStringLiteral("SELECT X FROM T ORDER BY X"); });
    const QList<DbRow> rows = read.select();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).integer(QStringLiteral("X")), 41);
    QCOMPARE(rows.at(1).integer(QStringLiteral("X")), 42);
    // Emptying T leaves it as initTestCase made it for any later test.
    DbQuery clear(connection.get(), [](SqlDialect) { return QStringLiteral("DELETE FROM T"); });
    clear.execute();
    // The earlier read statement runs again and sees the deletion, so select does not return the
    // rows it fetched before.
    QVERIFY(read.select().isEmpty());
}

void TestDbQuery::failedSelectThrowsAndForgetsColumns()
{
    const std::unique_ptr<DbConnection> connection = openDatabase();
    // Static so the captureless lambda can read it; it is reset because a static keeps its value
    // across runs of this function.
    static bool broken = false;
    broken = false;
    DbQuery query(connection.get(), [](SqlDialect) {
        return broken ? QStringLiteral("SELECT Id FROM Nowhere")
                      : QStringLiteral("SELECT Id FROM P");
    });
    QCOMPARE(query.select().size(), 3);
    QCOMPARE(query.columns().count(), 1);
    broken = true;
    // After the flag flips, select asks the lambda for its SQL again; the missing table Nowhere
    // makes it throw DatabaseError.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.select());
    // A failed select clears the column record to zero fields instead of keeping the earlier
    // one-field record.
    QCOMPARE(query.columns().count(), 0);
    broken = false;
    // With the flag back, the same DbQuery works again.
    QCOMPARE(query.select().size(), 3);
}

// The prepared statement goes when its connection closes, and is prepared again on the next one.
void TestDbQuery::statementOutlivesAClosedConnection()
{
    const std::unique_ptr<DbConnection> connection = openDatabase();
    DbQuery query(connection.get(),
                  [](SqlDialect) { return QStringLiteral("SELECT Id FROM P ORDER BY Id"); });
    QCOMPARE(query.select().size(), 3);
    // Closing the connection drops the statement that DbQuery prepared on it.
    connection->close();
    try {
        query.select();
        QFAIL("a closed connection answered");
    } catch (const DatabaseError &error) {
        // A select on a closed connection reports Kind::ConnectionLost rather than a generic
        // database error.
        QCOMPARE(error.kind(), DatabaseError::Kind::ConnectionLost);
    }
    connection->open();
    // After reopening, the same DbQuery prepares its statement again and returns all three rows.
    QCOMPARE(query.select().size(), 3);
}

// Provides the QCoreApplication that installTranslator needs, without a GUI.
QTEST_GUILESS_MAIN(TestDbQuery)
#include "tst_dbquery.moc"
