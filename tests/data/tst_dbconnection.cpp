#include "data/apperror.h"
#include "data/dbconnection.h"
#include "openfailure.h"
#include "schoolfixture.h"
#include "watchdog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// A loopback socket in listening state that nobody serves: the kernel completes the handshake,
// then the peer hears nothing, as from a hung server.
class SilentListener
{
public:
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback port that refuses: bound, never listened on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}
#endif

void configureSqlServer(DbConnection &connection, const QString &server, const QString &password)
{
    connection.setProviderName(DbConnection::SqlServerProvider);
    connection.setOdbcDriver(QStringLiteral("FreeTDS"));
    connection.setServer(server);
    connection.setDatabaseName(QStringLiteral("QUIMA"));
    connection.setUsername(QStringLiteral("sa"));
    connection.setPassword(password);
}

} // namespace

class TestDbConnection : public QObject
{
    Q_OBJECT

private slots:
    void odbcValue_data();
    void odbcValue();
    void sqlServerConnectionString_data();
    void sqlServerConnectionString();
    void sqliteFileOpensWithEmbeddedEngine();
    void otherAccessFiles_data();
    void otherAccessFiles();
    void irregularDatabaseFiles_data();
    void irregularDatabaseFiles();
    void freeTdsRefusesValueItCannotCarry();
    void freeTdsClosedPortFailsAtOnce();
    void freeTdsSilentServerTimesOut();
};

void TestDbConnection::odbcValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "QUIMA"
                           << "QUIMA";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("spaces and backslash") << "SRV\\SQL EXPRESS"
                                          << "SRV\\SQL EXPRESS";
    QTest::newRow("semicolon") << "a;UID=evil"
                               << "{a;UID=evil}";
    QTest::newRow("open brace") << "{x"
                                << "{{x}";
    QTest::newRow("close brace doubled") << "p}w;"
                                         << "{p}}w;}";
    QTest::newRow("thai") << "รหัสผ่าน"
                          << "รหัสผ่าน";
}

void TestDbConnection::odbcValue()
{
    QFETCH(QString, value);
    QTEST(DbConnection::odbcValue(value), "expected");
}

void TestDbConnection::sqlServerConnectionString_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");

    QTest::newRow("local for FreeTDS")
        << "FreeTDS"
        << "(local)"
        << "pym84"
        << "DRIVER={FreeTDS};SERVER=127.0.0.1;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_Version=7.4;";
    QTest::newRow("dot for FreeTDS")
        << "FreeTDS"
        << "."
        << "pym84"
        << "DRIVER={FreeTDS};SERVER=127.0.0.1;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_Version=7.4;";
    QTest::newRow("local instance for FreeTDS")
        << "FreeTDS"
        << "(LOCAL)\\SQLEXPRESS"
        << "pym84"
        << "DRIVER={FreeTDS};SERVER=127.0.0.1\\SQLEXPRESS;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_"
           "Version=7.4;";
    QTest::newRow("local kept for Microsoft's driver")
        << "SQL Server"
        << "(local)"
        << "pym84"
        << "DRIVER={SQL Server};SERVER=(local);DATABASE=QUIMA;UID=sa;PWD=pym84;";
    QTest::newRow("named server")
        << "FreeTDS"
        << "school-db"
        << "pym84"
        << "DRIVER={FreeTDS};SERVER=school-db;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_Version=7.4;";
    QTest::newRow("password cannot add attributes")
        << "FreeTDS"
        << "db"
        << "x;DATABASE=master"
        << "DRIVER={FreeTDS};SERVER=db;DATABASE=QUIMA;UID=sa;PWD={x;DATABASE=master};TDS_Version=7."
           "4;";
    // FreeTDS keeps doubled braces as they are and ends a braced value at the first "};".
    QTest::newRow("brace for FreeTDS")
        << "FreeTDS"
        << "db"
        << "pym;84}"
        << "DRIVER={FreeTDS};SERVER=db;DATABASE=QUIMA;UID=sa;PWD={pym;84}};TDS_Version=7.4;";
    QTest::newRow("brace doubled for Microsoft's driver")
        << "SQL Server"
        << "db"
        << "pym;84}"
        << "DRIVER={SQL Server};SERVER=db;DATABASE=QUIMA;UID=sa;PWD={pym;84}}};";
    QTest::newRow("driver name with brace")
        << "Odd}Driver"
        << "db"
        << "p"
        << "DRIVER={Odd}}Driver};SERVER=db;DATABASE=QUIMA;UID=sa;PWD=p;";
}

void TestDbConnection::sqlServerConnectionString()
{
    QFETCH(QString, driver);
    QFETCH(QString, server);
    QFETCH(QString, password);
    DbConnection connection;
    configureSqlServer(connection, server, password);
    connection.setOdbcDriver(driver);
    QTEST(connection.sqlServerConnectionString(), "expected");
}

void TestDbConnection::sqliteFileOpensWithEmbeddedEngine()
{
    // The file's first bytes decide the engine, whatever its name says.
    SchoolFixture fixture({QStringLiteral("CREATE TABLE T (x)")});
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    const QString path = fixture.dir() + QStringLiteral("/QUIMADB.mdb");
    QVERIFY(QFile::rename(fixture.databasePath(), path));

    DbConnection connection;
    connection.setProviderName(DbConnection::AccessProvider);
    connection.setDatabaseName(path);
    connection.open();
    QVERIFY(connection.isConnected());
    QCOMPARE(connection.dialect(), SqlDialect::Sqlite);
    connection.close();
    QVERIFY(!connection.isConnected());
}

void TestDbConnection::otherAccessFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("access file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("truncated sqlite header") << QByteArray("SQLite format");
}

void TestDbConnection::otherAccessFiles()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QUIMADB.mdb"));
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    DbConnection connection;
    connection.setProviderName(DbConnection::AccessProvider);
    connection.setDatabaseName(path);
    connection.setPassword(QStringLiteral("Sekret84"));

    const QString failure = openFailure(connection);
    QVERIFY(!connection.isConnected());
    QVERIFY2(failure.contains(path), qPrintable(failure));
    QVERIFY(!failure.contains(QLatin1String("Sekret84")));
    QCOMPARE(QFile::exists(path), !content.isNull()); // nothing is created
#ifndef Q_OS_WIN
    if (!content.isNull())
        QVERIFY2(failure.contains(QLatin1String("Windows")), qPrintable(failure));
#endif
}

void TestDbConnection::irregularDatabaseFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "devzero";
    QTest::newRow("folder") << "folder";
}

// A FIFO as the database file blocked the open for ever, before any window showed.
void TestDbConnection::irregularDatabaseFiles()
{
    QFETCH(QString, kind);
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and /dev/zero are Unix files");
#else
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QUIMADB.mdb"));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == QLatin1String("devzero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    DbConnection connection;
    connection.setProviderName(DbConnection::AccessProvider);
    connection.setDatabaseName(path);

    const Watchdog watchdog("opening a database file that is no regular file");
    QCOMPARE(
        openFailure(connection),
        QStringLiteral("เปิดไฟล์ฐานข้อมูล %1 ไม่ได้: ไม่ใช่ไฟล์ปกติ (เป็นโฟลเดอร์ ไปป์ หรืออุปกรณ์)").arg(path));
    QVERIFY(!connection.isConnected());
    QVERIFY_THROWS_EXCEPTION(DatabaseError, DbConnection::isSqliteFile(path));
#endif
}

void TestDbConnection::freeTdsRefusesValueItCannotCarry()
{
    // Braced, "x};DATABASE=master" would reach FreeTDS as the password "x" and one more attribute.
    DbConnection connection;
    configureSqlServer(connection, QStringLiteral("127.0.0.1,1"),
                       QStringLiteral("x};DATABASE=master"));
    const QString failure = openFailure(connection);
    QVERIFY2(failure.contains(QLatin1String("\"};\"")), qPrintable(failure));
    QVERIFY2(!failure.contains(QLatin1String("master")), qPrintable(failure));
    QVERIFY(!connection.isConnected());
}

void TestDbConnection::freeTdsClosedPortFailsAtOnce()
{
#ifndef Q_OS_UNIX
    QSKIP("FreeTDS is the driver elsewhere than on Windows");
#else
    DbConnection connection;
    configureSqlServer(connection, QStringLiteral("127.0.0.1,%1").arg(closedPort()),
                       QStringLiteral("Sekret;84"));
    QElapsedTimer clock;
    clock.start();
    const QString failure = openFailure(connection);
    QVERIFY(!failure.isEmpty());
    QVERIFY2(clock.elapsed() < DbConnection::DefaultTimeoutSeconds * 1000, qPrintable(failure));
    QVERIFY2(!failure.contains(QLatin1String("Sekret")), qPrintable(failure));
    QVERIFY(!connection.isConnected());
#endif
}

void TestDbConnection::freeTdsSilentServerTimesOut()
{
#ifndef Q_OS_UNIX
    QSKIP("FreeTDS is the driver elsewhere than on Windows");
#else
    SilentListener listener;
    QVERIFY(listener.port() > 0);
    DbConnection connection;
    configureSqlServer(connection, QStringLiteral("127.0.0.1,%1").arg(listener.port()),
                       QStringLiteral("pym84"));
    connection.setTimeoutSeconds(2);
    QElapsedTimer clock;
    clock.start();
    const QString failure = openFailure(connection);
    QVERIFY(!failure.isEmpty());
    // Without the timeouts this call never returns; the margin only guards against a hang.
    QVERIFY2(clock.elapsed() < 30 * 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!connection.isConnected());
#endif
}

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_dbconnection.moc"
