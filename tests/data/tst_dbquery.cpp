#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/dbquery.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

class TestDbQuery : public QObject
{
    Q_OBJECT

private slots:
    void valueText_data();
    void valueText();
    void valueTextOfSqliteResults_data();
    void valueTextOfSqliteResults();

private:
    QTemporaryDir m_dir;
};

void TestDbQuery::valueText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    // The database's own text of a double: 15 significant digits.
    QTest::newRow("0.1 + 0.2") << QVariant(0.1 + 0.2) << "0.3";
    QTest::newRow("10 / 3") << QVariant(10.0 / 3) << "3.33333333333333";
    QTest::newRow("3.5") << QVariant(3.5) << "3.5";
    QTest::newRow("3.0") << QVariant(3.0) << "3";
    QTest::newRow("2.67") << QVariant(2.67) << "2.67";
    QTest::newRow("-0.5") << QVariant(-0.5) << "-0.5";
    QTest::newRow("0.0") << QVariant(0.0) << "0";
    QTest::newRow("1e-7") << QVariant(1e-7) << "1e-07";
    QTest::newRow("1e20") << QVariant(1e20) << "1e+20";
    QTest::newRow("123456789012345") << QVariant(123456789012345.0) << "123456789012345";
    QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "nan";
    // Integers and texts as they are.
    QTest::newRow("integer") << QVariant(7) << "7";
    QTest::newRow("large integer")
        << QVariant(qint64(1234567890123456789)) << "1234567890123456789";
    QTest::newRow("text") << QVariant(QStringLiteral("3.30000000000000004"))
                          << "3.30000000000000004";
    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("null double") << QVariant(QMetaType::fromType<double>()) << "";
}

void TestDbQuery::valueText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    QCOMPARE(DbQuery::valueText(value), expected);
}

void TestDbQuery::valueTextOfSqliteResults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.1 + 0.2") << "Sum"
                               << "0.3";
    QTest::newRow("10 / 3") << "Third"
                            << "3.33333333333333";
    QTest::newRow("3.0") << "Whole"
                         << "3";
    QTest::newRow("integer") << "Count"
                             << "7";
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
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("numbers.db"));
    {
        QSqlDatabase setup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
        setup.setDatabaseName(path);
        QVERIFY(setup.open());
        QSqlQuery(setup).exec(QStringLiteral("CREATE TABLE T (X INTEGER)"));
        setup.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));

    DbConnection connection;
    connection.setProvider(DbConnection::Provider::DatabaseFile);
    connection.setDatabaseName(path);
    try {
        connection.open();
    } catch (const AppError &error) {
        QFAIL(qPrintable(error.message()));
    }
    DbQuery query(&connection, [](SqlDialect) {
        return QStringLiteral("SELECT 0.1 + 0.2 AS Sum, 10.0 / 3 AS Third, 3.0 AS Whole, "
                              "7 AS Count, '2.5' AS Name, NULL AS Missing");
    });
    try {
        query.open();
    } catch (const AppError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(query.fieldAsString(field), expected);
}

QTEST_GUILESS_MAIN(TestDbQuery)
#include "tst_dbquery.moc"
