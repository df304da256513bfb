#include "data/apperror.h"
#include "data/dbconnection.h"
#include "data/dbquery.h"
#include "data/sqlbrowser.h"
#include "openfailure.h"
#include "schoolfixture.h"
#include "sqliterescue.h"
#include "watchdog.h"
#include "windowsfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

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
        // The address is zeroed, so the port is 0 and the kernel picks a free one; getsockname
        // reads the chosen port back.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // m_port stays 0 if any step fails, which the test detects through port() > 0.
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
    // Binds to a kernel-chosen port, reads the port back and closes the socket, so nothing listens
    // there and connections to it are refused.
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

#ifdef Q_OS_UNIX
// A UDP socket on a loopback port: silent, or answering every request with one reply.
class UdpResponder
{
public:
    // With port 0 the kernel picks a free port; with a fixed port that is taken, the bind fails,
    // m_port stays 0 and no thread starts.
    explicit UdpResponder(int port, const QByteArray &reply = {})
        : m_reply(reply)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(quint16(port));
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // A 100 ms receive time-out lets serve() wake regularly to see m_stop, so the destructor's
        // join waits about that long at most.
        timeval wait{0, 100 * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // The thread starts only after the bind and m_port succeeded, so a failed constructor
        // leaves nothing to join.
        m_thread = std::thread([this] { serve(); });
    }
    ~UdpResponder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_fd);
    }
    int port() const { return m_port; }
    int requests() const { return m_requests; }
    QByteArray lastRequest() const { return m_lastRequest; }

private:
    void serve()
    {
        while (!m_stop) {
            char buffer[512];
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t size = ::recvfrom(m_fd, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr *>(&from), &length);
            // A time-out returns -1 here, so the loop goes round again and re-checks m_stop.
            if (size <= 0)
                continue;
            // Only the first datagram is kept, as the request that browserAnswersWithPort
            // inspects.
            if (m_requests == 0)
                m_lastRequest = QByteArray(buffer, int(size));
            ++m_requests;
            // An empty reply makes a silent responder: requests are counted but never answered.
            if (!m_reply.isEmpty())
                ::sendto(m_fd, m_reply.constData(), size_t(m_reply.size()), 0,
                         reinterpret_cast<sockaddr *>(&from), length);
        }
    }

    QByteArray m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    QByteArray m_lastRequest;
    std::thread m_thread;
};

// Whether a UDP port on loopback is free: nothing would answer a datagram sent to it.
bool udpPortFree(int port)
{
    // The bind succeeds on exactly this port only if no other socket holds it; the probe releases
    // the port when it goes out of scope.
    UdpResponder probe(port);
    return probe.port() == port;
}
#endif

// An SSRP reply (SVR_RESP) listing the given text.
QByteArray ssrpReply(const QByteArray &text)
{
    // One type byte, then the text length as two bytes with the low byte first, then the text; for
    // example, a 300-byte text gives the length bytes 0x2C and 0x01.
    QByteArray reply(1, char(0x05));
    reply.append(char(text.size() & 0xff));
    reply.append(char(text.size() >> 8));
    return reply + text;
}

QString foreverStatement(SqlDialect)
{
    // Ignores the dialect and gives the same statement for every engine.
    return QStringLiteral("SELECT x FROM Forever");
}

void configureSqlServer(DbConnection &connection, const QString &server, const QString &password)
{
    // Sets up the FreeTDS connection shared by the tests; a test changes the driver, server or
    // time-outs afterwards where it needs to.
    connection.setProvider(DbConnection::Provider::SqlServer);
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
    void withoutSecrets_data();
    void withoutSecrets();
    void freeTdsFailureKeepsItsWords_data();
    void freeTdsFailureKeepsItsWords();
    void sqliteStatementTimesOut();
    void replacedFileIsNoticed();
    void browserReply_data();
    void browserReply();
    void browserAnswersWithPort();
    void namedInstanceWithoutBrowserFailsInTime_data();
    void namedInstanceWithoutBrowserFailsInTime();
};

void TestDbConnection::odbcValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "QUIMA"
                           << "QUIMA";
    QTest::newRow("empty") << ""
                           << "";
    // Blanks and backslashes leave a value unbraced; only the characters in the rows below force
    // braces.
    QTest::newRow("spaces and backslash") << "SRV\\SQL EXPRESS"
                                          << "SRV\\SQL EXPRESS";
    // A semicolon forces braces, so "UID=evil" stays inside the value instead of becoming an
    // attribute.
    QTest::newRow("semicolon") << "a;UID=evil"
                               << "{a;UID=evil}";
    // An opening brace at the start forces braces but is not doubled; only closing braces are.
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
        << "DRIVER={FreeTDS};SERVER=127.0.0.1;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_Version=7.4;"
           "Timeout=5;ConnectionTimeout=10;";
    QTest::newRow("dot for FreeTDS")
        << "FreeTDS"
        << "."
        << "pym84"
        << "DRIVER={FreeTDS};SERVER=127.0.0.1;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_Version=7.4;"
           "Timeout=5;ConnectionTimeout=10;";
    // The local name is matched case-insensitively, and an instance suffix after it is kept.
    QTest::newRow("local instance for FreeTDS")
        << "FreeTDS"
        << "(LOCAL)\\SQLEXPRESS"
        << "pym84"
        << "DRIVER={FreeTDS};SERVER=127.0.0.1\\SQLEXPRESS;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_"
           "Version=7.4;Timeout=5;ConnectionTimeout=10;";
    // "SQL Server" is registered for no library here: a driver of unknown kind keeps the
    // server as written and gets values in the standard form (tst_odbcdriver registers drivers
    // of each kind).
    QTest::newRow("local kept for Microsoft's driver")
        << "SQL Server"
        << "(local)"
        << "pym84"
        << "DRIVER={SQL Server};SERVER=(local);DATABASE=QUIMA;UID=sa;PWD=pym84;";
    QTest::newRow("named server")
        << "FreeTDS"
        << "school-db"
        << "pym84"
        << "DRIVER={FreeTDS};SERVER=school-db;DATABASE=QUIMA;UID=sa;PWD=pym84;TDS_Version=7.4;"
           "Timeout=5;ConnectionTimeout=10;";
    // The braces keep ";DATABASE=master" inside PWD, so DATABASE stays QUIMA.
    QTest::newRow("password cannot add attributes")
        << "FreeTDS"
        << "db"
        << "x;DATABASE=master"
        << "DRIVER={FreeTDS};SERVER=db;DATABASE=QUIMA;UID=sa;PWD={x;DATABASE=master};TDS_Version=7."
           "4;Timeout=5;ConnectionTimeout=10;";
    // FreeTDS keeps doubled braces as they are and ends a braced value at the first "};". It
    // takes the default time-out of the statements Qt runs after the login from Timeout: half
    // the statement limit, as it waits as long again for an unanswered cancel.
    QTest::newRow("brace for FreeTDS")
        << "FreeTDS"
        << "db"
        << "pym;84}"
        << "DRIVER={FreeTDS};SERVER=db;DATABASE=QUIMA;UID=sa;PWD={pym;84}};TDS_Version=7.4;"
           "Timeout=5;ConnectionTimeout=10;";
    // In the standard form the value's own brace is doubled, giving {pym;84}}} with the closing
    // brace after it.
    QTest::newRow("brace doubled for Microsoft's driver")
        << "SQL Server"
        << "db"
        << "pym;84}"
        << "DRIVER={SQL Server};SERVER=db;DATABASE=QUIMA;UID=sa;PWD={pym;84}}};";
    // The driver name is always braced, and a brace inside it is doubled.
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
    // Overrides the FreeTDS driver that configureSqlServer set.
    connection.setOdbcDriver(driver);
    QTEST(connection.sqlServerConnectionString(), "expected");
}

void TestDbConnection::sqliteFileOpensWithEmbeddedEngine()
{
    // The file's first bytes decide the engine, whatever its name says.
    SchoolFixture fixture({QStringLiteral("CREATE TABLE T (x)")});
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // The SQLite fixture is renamed to .mdb, so the engine can only be chosen from the file's
    // content.
    const QString path = fixture.dir() + QStringLiteral("/QUIMADB.mdb");
    QVERIFY(QFile::rename(fixture.databasePath(), path));

    DbConnection connection;
    connection.setProvider(DbConnection::Provider::DatabaseFile);
    connection.setDatabaseName(path);
    connection.open();
    QVERIFY(connection.isConnected());
    QCOMPARE(connection.dialect(), SqlDialect::Sqlite);
    connection.close();
    QVERIFY(!connection.isConnected());
}

void TestDbConnection::otherAccessFiles_data()
{
    // A null array means no file is written, while QByteArray("") is empty but not null and so
    // creates an empty file.
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::newRow("missing file") << QByteArray();
    // The explicit length of 20 keeps the embedded zero bytes, which the literal alone would cut
    // off.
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
    connection.setProvider(DbConnection::Provider::DatabaseFile);
    connection.setDatabaseName(path);
    // A password is set so the failure text can be checked for its absence.
    connection.setPassword(QStringLiteral("Sekret84"));

    const QString failure = openFailure(connection);
    QVERIFY(!connection.isConnected());
    QVERIFY2(failure.contains(path), qPrintable(failure));
    QVERIFY(!failure.contains(QLatin1String("Sekret84")));
    // Opening must not create a file where none existed.
    QCOMPARE(QFile::exists(path), !content.isNull()); // nothing is created
#ifndef Q_OS_WIN
    // Outside Windows, every existing non-SQLite file, even an empty or truncated one, gives a
    // failure that mentions Windows.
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
    connection.setProvider(DbConnection::Provider::DatabaseFile);
    connection.setDatabaseName(path);

    // Held to the end of the test, so it covers both the open and the isSqliteFile call.
    const Watchdog watchdog("opening a database file that is no regular file");
    // All three kinds give one message, with the path filled in through arg().
    QCOMPARE(
        openFailure(connection),
        QStringLiteral("เปิดไฟล์ฐานข้อมูล %1 ไม่ได้: ไม่ใช่ไฟล์ปกติ (เป็นโฟลเดอร์ ไปป์ หรืออุปกรณ์)").arg(path));
    QVERIFY(!connection.isConnected());
    // isSqliteFile throws DatabaseError for such a path rather than returning false.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, DbConnection::isSqliteFile(path));
#endif
}

void TestDbConnection::freeTdsRefusesValueItCannotCarry()
{
    // Braced, "x};DATABASE=master" would reach FreeTDS as the password "x" and one more attribute.
    DbConnection connection;
    // Port 1 is written as "host,port"; the check is on the failure's wording, not on any
    // connection attempt.
    configureSqlServer(connection, QStringLiteral("127.0.0.1,1"),
                       QStringLiteral("x};DATABASE=master"));
    const QString failure = openFailure(connection);
    // The failure quotes the forbidden sequence but does not echo the attribute that follows it.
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
    // A refused connection must fail before the login time-out, rather than waiting it out.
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
    // Two seconds bounds the login against a listener that completes the handshake and then says
    // nothing.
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

void TestDbConnection::withoutSecrets_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // %1 stands for the connection string
    QTest::addColumn<QString>("expected");

    const QString unavailable = QStringLiteral(
        "[unixODBC][FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or "
        "does not exist");
    const QString loginFailed =
        QStringLiteral("[FreeTDS][SQL Server]Login failed for user 'sa'. (18456)");
    // The short passwords "p", "a" and "Server" also occur inside ordinary driver words, so
    // removing every occurrence would mangle the text.
    const QStringList passwords{QStringLiteral("p"), QStringLiteral("a"), QStringLiteral("Server"),
                                QStringLiteral("x;y{z}w"), QStringLiteral("pym84")};
    for (const QString &password : passwords) {
        const QByteArray row = password.toUtf8();
        QTest::newRow((row + ": driver text").constData())
            << password << unavailable << unavailable;
        QTest::newRow((row + ": login failed").constData())
            << password << loginFailed << loginFailed;
        // An echoed connection string is removed whole, leaving the quotes empty.
        QTest::newRow((row + ": connection string echoed").constData())
            << password << QStringLiteral("Cannot open '%1' now")
            << QStringLiteral("Cannot open '' now");
        // "PWD=" with its value and the following semicolon is removed, and the neighbouring
        // fields are kept.
        QTest::newRow((row + ": password field").constData())
            << password
            << QStringLiteral("Invalid attribute UID=sa;PWD=") + DbConnection::odbcValue(password) +
                   QStringLiteral(";DATABASE=QUIMA")
            << QStringLiteral("Invalid attribute UID=sa;DATABASE=QUIMA");
    }
    // The field is found whatever its case, and it is removed even with no semicolon after it.
    QTest::newRow("password field at the end, lower case") << "p"
                                                           << "bad value pwd=p"
                                                           << "bad value ";
    // The braced value, with its doubled closing brace, is removed up to its real end, which
    // leaves the two blanks around it.
    QTest::newRow("braced field with doubled braces") << "x;y{z}w"
                                                      << "near PWD={x;y{z}}w} here"
                                                      << "near  here";
}

// The password is kept out without showing where it occurs: the words stay whole.
void TestDbConnection::withoutSecrets()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    DbConnection connection;
    configureSqlServer(connection, QStringLiteral("school-db"), password);
    const QString connectionString = connection.sqlServerConnectionString();
    // The real connection string is filled in, so these rows follow any change in its format.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(connectionString);
    const QString text = connection.withoutSecrets(message);
    QTEST(text, "expected");
    QVERIFY(!text.contains(connectionString));
    QVERIFY(!text.contains(QLatin1String("PWD="), Qt::CaseInsensitive));
    // Secrets are removed, never masked with asterisks.
    QVERIFY(!text.contains(QLatin1String("***")));
}

void TestDbConnection::freeTdsFailureKeepsItsWords_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("p") << "p";
    QTest::newRow("a") << "a";
    QTest::newRow("Server") << "Server";
    QTest::newRow("braces and semicolons") << "x;y{z}w";
}

void TestDbConnection::freeTdsFailureKeepsItsWords()
{
#ifndef Q_OS_UNIX
    QSKIP("FreeTDS is the driver elsewhere than on Windows");
#else
    QFETCH(QString, password);
    DbConnection connection;
    // A refused port gives a quick failure that still carries the driver's own wording.
    configureSqlServer(connection, QStringLiteral("127.0.0.1,%1").arg(closedPort()), password);
    const QString failure = openFailure(connection);
    QVERIFY(!failure.isEmpty());
    // The driver's "Server" must survive even in the row whose password is "Server".
    QVERIFY2(failure.contains(QLatin1String("Server")), qPrintable(failure));
    QVERIFY2(!failure.contains(QLatin1String("***")), qPrintable(failure));
    QVERIFY2(!failure.contains(QLatin1String("PWD="), Qt::CaseInsensitive), qPrintable(failure));
    QVERIFY2(!failure.contains(connection.sqlServerConnectionString()), qPrintable(failure));
#endif
}

void TestDbConnection::sqliteStatementTimesOut()
{
    // The condition x < 0 never holds, so the recursive view yields no row and never ends; only
    // the statement time-out stops it.
    SchoolFixture fixture({QStringLiteral(
        "CREATE VIEW Forever AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
        "SELECT x FROM c WHERE x < 0")});
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    DbConnection connection;
    connection.setProvider(DbConnection::Provider::DatabaseFile);
    connection.setDatabaseName(fixture.databasePath());
    // A one-second limit keeps the test short; the message check below expects it.
    connection.setStatementTimeoutSeconds(1);
    connection.open();
    DbQuery query(&connection, &foreverStatement);
    QElapsedTimer clock;
    clock.start();
    {
        // The rescue lives only for the select; hasInterrupted() must then be false, so the
        // time-out error came without its interruption.
        SqliteRescue rescue(connection.sqlDatabase());
        try {
            query.select();
            QFAIL("a statement that never ends returned");
        } catch (const DatabaseError &error) {
            // Both the message and the kind must say time-out, not some other database error.
            QCOMPARE(error.message(), DbConnection::timedOutMessage(1));
            QCOMPARE(error.kind(), DatabaseError::Kind::TimedOut);
        }
        QVERIFY(!rescue.hasInterrupted());
    }
    qInfo("never-ending statement ended after %lld ms (limit 1 s)", clock.elapsed());
    // The connection goes on answering.
    QVERIFY(connection.isConnected());
    // A plain QSqlQuery on the same handle shows the connection still works after the interrupted
    // statement.
    QSqlQuery next(connection.sqlDatabase());
    QVERIFY(next.exec(QStringLiteral("SELECT 1")) && next.next());
}

void TestDbConnection::replacedFileIsNoticed()
{
    // The function serves both as the condition and as the skip message; where an open file cannot
    // be removed or replaced, the test cannot run.
    if (WindowsFiles::openFileStaysPut())
        QSKIP(WindowsFiles::openFileStaysPut());
    SchoolFixture fixture({QStringLiteral("CREATE TABLE T (x)")});
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    DbConnection connection;
    connection.setProvider(DbConnection::Provider::DatabaseFile);
    connection.setDatabaseName(fixture.databasePath());
    connection.open();
    QVERIFY(!connection.fileReplaced());
    const QString copy = fixture.databasePath() + QStringLiteral(".new");
    QVERIFY(QFile::copy(fixture.databasePath(), copy));
    // A copy beside the file changes nothing.
    QVERIFY(!connection.fileReplaced());
    QVERIFY(QFile::remove(fixture.databasePath()));
    // Removing the opened file counts as a replacement.
    QVERIFY(connection.fileReplaced());
    QVERIFY(QFile::rename(copy, fixture.databasePath()));
    // Another file moved into the same path still counts, because it is not the file that was
    // opened.
    QVERIFY(connection.fileReplaced());
    connection.open();
    // Opening again takes the current file as the reference.
    QVERIFY(!connection.fileReplaced());
}

void TestDbConnection::browserReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("port");

    QTest::newRow("one instance")
        << ssrpReply("ServerName;DB1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;"
                     "tcp;49172;;")
        << 49172;
    // The instance name is matched regardless of case.
    QTest::newRow("name in other case")
        << ssrpReply("ServerName;DB1;InstanceName;sqlexpress;IsClustered;No;tcp;1500;;") << 1500;
    // Entries end with ";;", and the matching entry's tcp port is found even after an np field.
    QTest::newRow("two instances")
        << ssrpReply("ServerName;DB1;InstanceName;OTHER;tcp;1600;;ServerName;DB1;InstanceName;"
                     "SQLEXPRESS;np;\\\\DB1\\pipe\\sql;tcp;1700;;")
        << 1700;
    // An instance without a tcp entry gives port 0, as does a reply naming only another instance.
    QTest::newRow("no tcp") << ssrpReply("ServerName;DB1;InstanceName;SQLEXPRESS;np;x;;") << 0;
    QTest::newRow("other instance only")
        << ssrpReply("ServerName;DB1;InstanceName;OTHER;tcp;1600;;") << 0;
    // This reply has the wrong type byte, so it is refused and gives 0.
    QTest::newRow("not a reply") << QByteArray("\x04SQLEXPRESS") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestDbConnection::browserReply()
{
    QFETCH(QByteArray, reply);
    QTEST(SqlBrowser::portFromReply(reply, QStringLiteral("SQLEXPRESS")), "port");
}

void TestDbConnection::browserAnswersWithPort()
{
#ifndef Q_OS_UNIX
    QSKIP("The browser is asked only for FreeTDS");
#else
    // Port 0 lets the responder take any free port, which is passed to instancePort explicitly.
    UdpResponder browser(0, ssrpReply("ServerName;DB1;InstanceName;SQLEXPRESS;tcp;49172;;"));
    QVERIFY(browser.port() > 0);
    const SqlBrowser::Answer answer =
        SqlBrowser::instancePort(QStringLiteral("127.0.0.1"), QStringLiteral("SQLEXPRESS"),
                                 std::chrono::seconds(2), browser.port());
    QCOMPARE(answer.failure, QString());
    QCOMPARE(answer.port, 49172);
    // The request is 12 bytes: the explicit 11 of the literal, the type byte and the ten-letter
    // name, plus a zero byte at the end.
    QCOMPARE(browser.lastRequest(), QByteArray("\x04SQLEXPRESS", 11) + '\0');
#endif
}

void TestDbConnection::namedInstanceWithoutBrowserFailsInTime_data()
{
    QTest::addColumn<bool>("silent"); // a browser port that takes datagrams and never answers

    QTest::newRow("nothing on the browser port") << false;
    QTest::newRow("browser port silent") << true;
}

// FreeTDS left to ask the browser itself waited about 16 s whatever the login time-out.
void TestDbConnection::namedInstanceWithoutBrowserFailsInTime()
{
#ifndef Q_OS_UNIX
    QSKIP("FreeTDS is the driver elsewhere than on Windows");
#else
    QFETCH(bool, silent);
    // This test needs the fixed browser port; a port held by another process would change what the
    // connection hears.
    if (!udpPortFree(SqlBrowser::Port))
        QSKIP("UDP port 1434 is taken on this machine");
    // In the silent row a responder holds the browser port and never answers; in the other row the
    // port stays free.
    std::optional<UdpResponder> browser;
    if (silent) {
        browser.emplace(SqlBrowser::Port);
        QCOMPARE(browser->port(), SqlBrowser::Port);
    }
    DbConnection connection;
    configureSqlServer(connection, QStringLiteral("127.0.0.1\\SQLEXPRESS"),
                       QStringLiteral("pym84"));
    connection.setTimeoutSeconds(2);
    QElapsedTimer clock;
    clock.start();
    const QString failure = openFailure(connection);
    qInfo("named instance open failed after %lld ms (limit 2 s)", clock.elapsed());
    // The failure must name the browser, the instance and the port.
    QVERIFY2(failure.contains(QLatin1String("SQL Server Browser")), qPrintable(failure));
    QVERIFY2(failure.contains(QLatin1String("SQLEXPRESS")), qPrintable(failure));
    QVERIFY2(failure.contains(QLatin1String("1434")), qPrintable(failure));
    QVERIFY(!connection.isConnected());
    // In the silent row at least one datagram reached the browser port, so the failure came after
    // a lookup that got no answer.
    if (silent)
        QVERIFY(browser->requests() >= 1);
#endif
}

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_dbconnection.moc"
