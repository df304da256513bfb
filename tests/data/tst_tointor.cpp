/*
 * Checks toIntOr with a fallback of -1. Only a whole decimal int converts, with an optional sign
 * and optional leading blanks; trailing blanks, surrounding text, fractions, empty or sign-only
 * text, values past 2147483647 and Thai digits all give the fallback.
 */
#include "data/tointor.h"

#include <QTest>

class TestStrToIntDef : public QObject
{
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
};

void TestStrToIntDef::convert_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << "60" << 60;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-5" << -5;
    QTest::newRow("plus sign") << "+7" << 7;
    QTest::newRow("leading blanks") << "  12" << 12;
    QTest::newRow("trailing blank") << "12 " << -1;
    QTest::newRow("text around") << "about 60 s" << -1;
    QTest::newRow("decimal point") << "1.5" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("sign alone") << "-" << -1;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    QTest::newRow("beyond 32 bits") << "2147483648" << -1;
    QTest::newRow("thai digits") << "๖๐" << -1;
}

void TestStrToIntDef::convert()
{
    QFETCH(QString, text);
    // QTEST compares the converted value with this row's "expected" column, looked up by name.
    QTEST(toIntOr(text, -1), "expected");
}

QTEST_GUILESS_MAIN(TestStrToIntDef)
#include "tst_tointor.moc"
