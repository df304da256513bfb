/*
 * Tests choosing an Access ODBC driver from a list of installed names, and the help text shown
 * when none fits. accessDriverFor gets the file and a list built by hand, so no real driver
 * manager is needed. The message tests pass the bitness explicitly and check for required and
 * forbidden fragments. Only listsWithoutFailing queries the real driver manager.
 */
#include "data/odbcdrivers.h"

#include <QTest>

class TestOdbcDrivers : public QObject
{
    Q_OBJECT

private slots:
    void accessDriverFor_data();
    void accessDriverFor();
    void missingDriverMessage_data();
    void missingDriverMessage();
    void listsWithoutFailing();
};

// The engine driver wins whenever it is listed, in any order. The Jet driver is accepted only for
// .mdb files, in any case of the extension, and never for .accdb. Names match ignoring case but
// must match whole, as the "old" suffix row shows. What is returned is the constant's spelling,
// not the listed one.
void TestOdbcDrivers::accessDriverFor_data()
{
    const QString engine = OdbcDrivers::AccessEngineDriver;
    const QString jet = OdbcDrivers::JetDriver;
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("engine and jet: engine")
        << "C:\\QUIMA\\QUIMADB.mdb" << QStringList{jet, engine, "SQL Server"} << engine;
    QTest::newRow("engine only") << "QUIMADB.mdb" << QStringList{engine} << engine;
    QTest::newRow("jet only, mdb") << "QUIMADB.mdb" << QStringList{"SQL Server", jet} << jet;
    QTest::newRow("jet only, upper-case MDB") << "QUIMADB.MDB" << QStringList{jet} << jet;
    QTest::newRow("jet only, accdb") << "QUIMADB.accdb" << QStringList{jet} << QString();
    QTest::newRow("jet only, upper-case ACCDB")
        << "D:/QUIMA.ACCDB" << QStringList{jet} << QString();
    QTest::newRow("engine, accdb") << "QUIMADB.accdb" << QStringList{jet, engine} << engine;
    QTest::newRow("name in other case")
        << "QUIMADB.mdb" << QStringList{"MICROSOFT ACCESS DRIVER (*.MDB)"} << jet;
    QTest::newRow("none") << "QUIMADB.mdb" << QStringList{"SQL Server", "FreeTDS"} << QString();
    QTest::newRow("nothing listed") << "QUIMADB.mdb" << QStringList{} << QString();
    QTest::newRow("similar name is not it")
        << "QUIMADB.mdb" << QStringList{"Microsoft Access Driver (*.mdb) old"} << QString();
}

void TestOdbcDrivers::accessDriverFor()
{
    QFETCH(QString, file);
    QFETCH(QStringList, installed);
    QTEST(OdbcDrivers::accessDriverFor(file, installed), "expected");
}

// mentions must all appear and omits must all be absent. Only the 64-bit .mdb case may point to
// the 32-bit zip and the Jet driver, and .accdb never mentions the zip.
void TestOdbcDrivers::missingDriverMessage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("is64Bit");
    QTest::addColumn<QStringList>("mentions");
    QTest::addColumn<QStringList>("omits");
    QTest::newRow("64-bit, mdb: engine or the 32-bit zip")
        << "QUIMADB.mdb" << true
        << QStringList{"QUIMADB.mdb", OdbcDrivers::AccessEngineDriver,   "Access Database Engine",
                       "64 บิต",       "results-display-windows-x86.zip", OdbcDrivers::JetDriver}
        << QStringList{};
    QTest::newRow("64-bit, accdb: engine only")
        << "QUIMADB.accdb" << true
        << QStringList{"QUIMADB.accdb", "Access Database Engine", "64 บิต"}
        << QStringList{"results-display-windows-x86.zip"};
    QTest::newRow("32-bit, mdb: engine, jet named")
        << "QUIMADB.mdb" << false
        << QStringList{OdbcDrivers::JetDriver, "Access Database Engine", "32 บิต"}
        << QStringList{"results-display-windows-x86.zip"};
    QTest::newRow("32-bit, accdb")
        << "QUIMADB.accdb" << false << QStringList{"Access Database Engine", "32 บิต"}
        << QStringList{"results-display-windows-x86.zip"};
}

void TestOdbcDrivers::missingDriverMessage()
{
    QFETCH(QString, file);
    QFETCH(bool, is64Bit);
    QFETCH(QStringList, mentions);
    QFETCH(QStringList, omits);
    const QString message = OdbcDrivers::missingAccessDriverMessage(file, is64Bit);
    for (const QString &text : mentions)
        QVERIFY2(message.contains(text), qPrintable(message));
    for (const QString &text : omits)
        QVERIFY2(!message.contains(text), qPrintable(message));
}

// The driver manager lists what is registered; every name it gives is a non-empty one.
void TestOdbcDrivers::listsWithoutFailing()
{
    // The list may be empty on a machine with no drivers; the checks below then pass trivially.
    QStringList names = OdbcDrivers::installed();
    for (const QString &name : names)
        QVERIFY(!name.trimmed().isEmpty());
    // removeDuplicates returns how many entries it dropped, so 0 means every name appeared once.
    QCOMPARE(names.removeDuplicates(), 0);
}

QTEST_GUILESS_MAIN(TestOdbcDrivers)
#include "tst_odbcdrivers.moc"
