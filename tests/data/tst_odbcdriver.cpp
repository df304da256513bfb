#include "data/dbconnection.h"
#include "data/odbcdriver.h"
#include "demodatabase.h"
#include "openfailure.h"
#include "tdsstandin.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

// unixODBC reads odbcinst.ini from ODBCSYSINI: these tests register drivers of their own there,
// FreeTDS under Microsoft's old name among them.
const QByteArray PrivateDrivers =
    "[FreeTDS]\n"
    "Driver=libtdsodbc.so\n"
    "[SQL Server]\n"
    "Description=FreeTDS under another name\n"
    "Driver=libtdsodbc.so\n"
    "[ODBC Driver 18 for SQL Server]\n"
    "Driver=/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1\n"
    "[School FreeTDS]\n"
    "Driver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n"
    "[Mystery]\n"
    "Driver=libmystery.so\n";

// Fills every field the connection string uses. The timeout of 2 is what appears as
// ConnectionTimeout=2 or ConnectTimeout=2 in the expected strings.
void configure(DbConnection &connection, const QString &driver, const QString &password)
{
    connection.setProvider(DbConnection::Provider::SqlServer);
    connection.setOdbcDriver(driver);
    connection.setServer(QStringLiteral("127.0.0.1,1"));
    connection.setDatabaseName(QStringLiteral("QUIMA"));
    connection.setUsername(QStringLiteral("sa"));
    connection.setPassword(password);
    connection.setTimeoutSeconds(2);
}

} // namespace

// Lets QTest data columns and QTEST comparisons hold Family values.
Q_DECLARE_METATYPE(OdbcDriver::Family)

// The connection string's escaping follows what the driver is (the library the driver manager
// loads for its name), never the name it was registered under.
class TestOdbcDriver : public QObject
{
    Q_OBJECT

private slots:
    void familyOfLibrary_data();
    void familyOfLibrary();
    void familyOfRegisteredName_data();
    void familyOfRegisteredName();
    void connectionStringByLibrary_data();
    void connectionStringByLibrary();
    void valueNoFormCarriesIsRefused_data();
    void valueNoFormCarriesIsRefused();
    void freeTdsUnderAnotherNameLogsIn();
};

// Only the library file decides the family. A bare name like "FreeTDS-alike" or an empty string
// gives Unknown.
void TestOdbcDriver::familyOfLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<OdbcDriver::Family>("family");
    using F = OdbcDriver::Family;
    QTest::newRow("FreeTDS, bare") << "libtdsodbc.so" << F::FreeTds;
    QTest::newRow("FreeTDS, path")
        << "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so.0" << F::FreeTds;
    QTest::newRow("FreeTDS on Windows") << "C:\\FreeTDS\\bin\\tdsodbc.dll" << F::FreeTds;
    QTest::newRow("Microsoft 18") << "/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1"
                                  << F::Microsoft;
    QTest::newRow("Microsoft, Windows") << "C:\\Windows\\system32\\SQLSRV32.dll" << F::Microsoft;
    QTest::newRow("Native Client") << "C:\\Windows\\system32\\sqlncli11.dll" << F::Microsoft;
    QTest::newRow("other") << "libsqliteodbc.so" << F::Unknown;
    QTest::newRow("a name, not a library") << "FreeTDS-alike" << F::Unknown;
    QTest::newRow("none") << "" << F::Unknown;
}

void TestOdbcDriver::familyOfLibrary()
{
    QFETCH(QString, library);
    QTEST(OdbcDriver::familyOfLibrary(library), "family");
}

// Names are looked up in the private odbcinst.ini. "SQL Server" maps to libtdsodbc.so, so it is
// FreeTds, and the lookup ignores case. "My FreeTDS" is not registered, so it is Unknown despite
// its wording. A path given as the name is classified as a library.
void TestOdbcDriver::familyOfRegisteredName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<OdbcDriver::Family>("family");
    using F = OdbcDriver::Family;
    QTest::newRow("FreeTDS") << "FreeTDS" << F::FreeTds;
    QTest::newRow("FreeTDS as SQL Server") << "SQL Server" << F::FreeTds;
    QTest::newRow("any case") << "sql server" << F::FreeTds;
    QTest::newRow("FreeTDS by path") << "School FreeTDS" << F::FreeTds;
    QTest::newRow("Microsoft's") << "ODBC Driver 18 for SQL Server" << F::Microsoft;
    QTest::newRow("unknown library") << "Mystery" << F::Unknown;
    QTest::newRow("not registered, FreeTDS in its name") << "My FreeTDS" << F::Unknown;
    QTest::newRow("a library path") << "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so" << F::FreeTds;
}

void TestOdbcDriver::familyOfRegisteredName()
{
    QFETCH(QString, name);
    QTEST(OdbcDriver::familyOf(name), "family");
}

// The same password "pym;84}" comes out three ways. For FreeTDS it is wrapped as {pym;84}} with no
// doubling. For the Microsoft family the inner brace is doubled, giving {pym;84}}}. For an unknown
// driver only a brace-free value is tested, because plain braces are the one form both families
// read. Each family also gets its own trailing keys, and the unknown one gets no timeout key.
void TestOdbcDriver::connectionStringByLibrary_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("FreeTDS as SQL Server: braces as FreeTDS reads them")
        << "SQL Server"
        << "pym;84}"
        << "DRIVER={SQL Server};SERVER=127.0.0.1,1;DATABASE=QUIMA;UID=sa;PWD={pym;84}};"
           "TDS_Version=7.4;Timeout=5;ConnectionTimeout=2;";
    QTest::newRow("Microsoft's under any name: braces doubled")
        << "ODBC Driver 18 for SQL Server"
        << "pym;84}"
        << "DRIVER={ODBC Driver 18 for SQL Server};SERVER=127.0.0.1,1;DATABASE=QUIMA;UID=sa;"
           "PWD={pym;84}}};ConnectTimeout=2;";
    QTest::newRow("unknown driver: only the form both read")
        << "Mystery"
        << "pym;84"
        << "DRIVER={Mystery};SERVER=127.0.0.1,1;DATABASE=QUIMA;UID=sa;PWD={pym;84};";
}

void TestOdbcDriver::connectionStringByLibrary()
{
    QFETCH(QString, driver);
    QFETCH(QString, password);
    DbConnection connection;
    configure(connection, driver, password);
    QTEST(connection.sqlServerConnectionString(), "expected");
}

// Each password holds a brace sequence the chosen family cannot carry. For FreeTDS, "};" would end
// the braced value early, so DATABASE=master would become a separate key. For Unknown or
// unregistered drivers, any brace is refused.
void TestOdbcDriver::valueNoFormCarriesIsRefused_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("password");
    QTest::newRow("FreeTDS as SQL Server, \"};\"") << "SQL Server"
                                                   << "x};DATABASE=master";
    QTest::newRow("FreeTDS by path, \"};\"") << "School FreeTDS"
                                             << "x};DATABASE=master";
    QTest::newRow("unknown driver, a brace") << "Mystery"
                                             << "x}y;DATABASE=master";
    QTest::newRow("unregistered name, a brace") << "My FreeTDS"
                                                << "x}DATABASE=master";
}

// Refused before anything reaches the driver, in Thai, naming the setting and never the value.
void TestOdbcDriver::valueNoFormCarriesIsRefused()
{
    QFETCH(QString, driver);
    QFETCH(QString, password);
    DbConnection connection;
    configure(connection, driver, password);
    const QString failure = openFailure(connection);
    QVERIFY(!connection.isConnected());
    QVERIFY2(failure.contains(QStringLiteral("รหัสผ่าน")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("ไม่ได้")), qPrintable(failure));
    // The message must echo neither the injected key's value nor the password itself.
    QVERIFY2(!failure.contains(QLatin1String("master")), qPrintable(failure));
    QVERIFY2(!failure.contains(password), qPrintable(failure));
}

// A password with a semicolon and a brace logs in through FreeTDS registered as "SQL Server": the
// doubled braces Microsoft's drivers want would have reached FreeTDS as another password.
void TestOdbcDriver::freeTdsUnderAnotherNameLogsIn()
{
    if (const QString why = TdsStandIn::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoOptions options;
    options.students = 3;
    const QString database = dir.filePath(QStringLiteral("school.sqlite"));
    createDemoDatabase(database, options);
    TdsStandIn server(database);
    QVERIFY2(server.start(), qPrintable(server.error()));
    DbConnection connection;
    server.configure(connection);
    // Overrides whatever driver server.configure chose, so the login goes through FreeTDS by its
    // other registered name.
    connection.setOdbcDriver(QStringLiteral("SQL Server"));
    QVERIFY(TdsStandIn::Password.contains(QLatin1Char('}')));
    // An empty openFailure means the open succeeded.
    QCOMPARE(openFailure(connection), QString());
    QVERIFY(connection.isConnected());
}

// Exit code 2 reports a setup failure before any test runs. The temporary directory, and the ini
// inside it, lives until qExec returns.
int main(int argc, char *argv[])
{
    QTemporaryDir drivers;
    if (!drivers.isValid())
        return 2;
    QFile ini(drivers.filePath(QStringLiteral("odbcinst.ini")));
    // A short write would leave unixODBC with a truncated driver list, so it also counts as
    // failure.
    if (!ini.open(QIODevice::WriteOnly) || ini.write(PrivateDrivers) != PrivateDrivers.size())
        return 2;
    ini.close();
    // Before the first ODBC call: unixODBC reads the file when it is first asked.
    qputenv("ODBCSYSINI", QFile::encodeName(drivers.path()));
    QCoreApplication app(argc, argv);
    TestOdbcDriver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_odbcdriver.moc"
