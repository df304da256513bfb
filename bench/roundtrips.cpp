// (i) The SQL Server path over a slower network: exchanges with the server per lookup and per
// page, and the lookup's time at several one-way delays, for the one-request batch and for the
// statements one at a time in a read transaction (as the screen sent them before). The server
// is the stand-in of the tests (tests/tdsserver/tdsstandin.py) on a demo school, reached through
// bench/delayproxy.py, which delays and counts. Not part of the test run.

#include "data/dbconnection.h"
#include "data/readtransaction.h"
#include "demodatabase.h"
#include "results/lookupbatch.h"
#include "statementmap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Measures how many exchanges with the SQL Server path one student lookup and its next page take,
// and how long they last, when a proxy adds a one-way delay and counts the exchanges into a file.
// main builds a 500-student demo SQLite school, writes the statement map as JSON, and starts the
// server script on both. For each delay it then starts a proxy, opens a FreeTDS connection through
// it, and times the batched read against readEach run inside a ReadTransaction. measure() reads
// the proxy's count file before and after each call, so every count is a difference. Each delay
// prints two table rows, and the batched row is checked against a goal built from the delay, the
// SELECT 1 time and the batched lookup at the first delay.
const QString User = QStringLiteral("bench");
const QString Password = QStringLiteral("bench-pw");
const QDate Today(2026, 12, 13);

// Starts a helper script and waits for its "LISTENING <port>"; 0 when it does not come.
int startListener(QProcess &process, const QStringList &arguments)
{
    process.setProgram(QStandardPaths::findExecutable(QStringLiteral("python3")));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    QByteArray line;
    const QDeadlineTimer deadline(10000);
    // Reads stdout until a full line, the 10 s deadline, or the script's exit, so a script that
    // dies early ends the wait instead of blocking for the whole deadline.
    while (!line.contains('\n') && !deadline.hasExpired() &&
           process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(int(deadline.remainingTime()));
        line += process.readAllStandardOutput();
    }
    // "LISTENING 5433\n" trims to two words and gives 5433; anything else, including no output,
    // gives 0, which main treats as a failed start.
    const QList<QByteArray> words = line.trimmed().split(' ');
    return words.size() == 2 && words.first() == "LISTENING" ? words.last().toInt() : 0;
}

void stop(QProcess &process)
{
    // End of input is what a script started with --exit-with-stdin waits for; it is killed only if
    // it is still running after 3 s.
    process.closeWriteChannel();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

int exchanges(const QString &countFile)
{
    QFile file(countFile);
    // Gives -1 when the count file cannot be opened; content that is not a number gives 0 through
    // toInt.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -1;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

struct Measure
{
    // One entry per lookup in each list; exchange counts are doubles so median() serves them too.
    QList<double> lookupMs;
    QList<double> pageMs;
    QList<double> lookupExchanges;
    QList<double> pageExchanges;
};

// One Enter: a new student (the first page) or the same again (the next page).
using Enter = std::function<LookupBatch::Result(const QString &, const TermPager::Mark &)>;

Measure measure(const Enter &enter, const QStringList &codes, int lookups, const QString &counts)
{
    Measure result;
    for (int i = 0; i < lookups; ++i) {
        // Cycles through the codes, so with 30 lookups and hundreds of codes each lookup is a
        // different student.
        const QString &code = codes.at(i % codes.size());
        int before = exchanges(counts);
        QElapsedTimer clock;
        clock.start();
        // An empty mark asks for the first page; the second call passes back the pager this one
        // returned, so it reads the next page of the same student.
        const LookupBatch::Result first = enter(code, {});
        result.lookupMs << clock.nsecsElapsed() / 1e6;
        // The count file is read only after the time is taken, so reading it is not part of the
        // lookup's time.
        result.lookupExchanges << exchanges(counts) - before;
        before = exchanges(counts);
        clock.restart();
        enter(code, first.pager);
        result.pageMs << clock.nsecsElapsed() / 1e6;
        result.pageExchanges << exchanges(counts) - before;
    }
    return result;
}

// One exchange on the connection as it is: a statement that asks the server for next to
// nothing, sent as it is (no parameters, no preparing).
double exchangeMs(DbConnection &connection, int times)
{
    // Median of `times` runs of SELECT 1; each run builds a fresh forward-only query and drains
    // every row, so the time covers the whole reply.
    QList<double> samples;
    for (int i = 0; i < times; ++i) {
        QSqlQuery query(connection.sqlDatabase());
        query.setForwardOnly(true);
        QElapsedTimer clock;
        clock.start();
        query.exec(QStringLiteral("SELECT 1"));
        while (query.next()) {
        }
        samples << clock.nsecsElapsed() / 1e6;
    }
    return median(samples);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Exchanges and lookup time on the SQL Server path through a delaying "
                       "proxy"));
    parser.addHelpOption();
    const QCommandLineOption lookupsOption(QStringLiteral("lookups"),
                                           QStringLiteral("Lookups per path and delay"),
                                           QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption delaysOption(QStringLiteral("delays"),
                                          QStringLiteral("One-way delays in ms, comma-separated"),
                                          QStringLiteral("list"), QStringLiteral("0,2,10,25"));
    parser.addOptions({lookupsOption, delaysOption});
    parser.process(app);
    // At least one lookup, so "0" or a value that is not a number gives 1.
    const int lookups = std::max(1, parser.value(lookupsOption).toInt());

    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("school.sqlite"));
    DemoOptions options;
    options.students = 500;
    // A fixed seed gives the same students, and so the same codes, on every run.
    options.seed = 7;
    options.today = Today;
    const DemoSummary demo = createDemoDatabase(database, options);
    QStringList codes;
    {
        DbConnection sqlite;
        sqlite.setDatabaseName(database);
        sqlite.open();
        QSqlQuery query(sqlite.sqlDatabase());
        // Only persons placed in a classroom in the demo's academic year, sorted by code.
        query.exec(QStringLiteral("SELECT DISTINCT PersonCode FROM ComMPerson INNER JOIN "
                                  "RegTClassRoom ON ComMPerson.PersonID = RegTClassRoom.PersonID "
                                  "WHERE AcademicYear = %1 ORDER BY PersonCode")
                       .arg(demo.academicYear));
        while (query.next())
            codes << query.value(0).toString();
    }
    const QString mapPath = dir.filePath(QStringLiteral("statements.json"));
    {
        QFile map(mapPath);
        map.open(QIODevice::WriteOnly);
        // The server script reads this file through --map.
        map.write(QJsonDocument(StatementMap::build()).toJson());
    }
    QProcess server;
    // The server listens on its own port, and each delay's proxy forwards to it.
    const int serverPort = startListener(
        server, {QStringLiteral(RD_TDS_STANDIN_SCRIPT), QStringLiteral("--database"), database,
                 QStringLiteral("--user"), User, QStringLiteral("--password"), Password,
                 QStringLiteral("--map"), mapPath, QStringLiteral("--exit-with-stdin")});
    if (serverPort == 0) {
        std::fprintf(stderr, "the stand-in server did not start\n");
        return 2;
    }

    std::printf("(i) SQL Server path through a delaying proxy: %d lookups of different students "
                "per path and delay, each followed by its next page; medians\n\n",
                lookups);
    std::printf(
        "| one-way delay | one exchange (SELECT 1) | path | exchanges per lookup | per page "
        "| lookup | page | goal (lookup) | |\n|---:|---:|---|---:|---:|---:|---:|---|---|\n");
    // Set once, from the first delay in the list; with the default "0,2,10,25" that is the
    // zero-delay batched lookup.
    double batchAtZero = -1;
    const QStringList delays = parser.value(delaysOption).split(QLatin1Char(','));
    for (const QString &delayText : delays) {
        const double delay = delayText.toDouble();
        // Same path for every delay; each new proxy is given it through --count.
        const QString counts = dir.filePath(QStringLiteral("exchanges"));
        QProcess proxy;
        const int proxyPort =
            startListener(proxy, {QStringLiteral(RD_DELAY_PROXY_SCRIPT), QStringLiteral("--target"),
                                  QString::number(serverPort), QStringLiteral("--delay-ms"),
                                  delayText, QStringLiteral("--count"), counts});
        if (proxyPort == 0) {
            std::fprintf(stderr, "the proxy did not start\n");
            return 2;
        }
        DbConnection connection;
        connection.setProvider(DbConnection::Provider::SqlServer);
        connection.setOdbcDriver(QStringLiteral("FreeTDS"));
        // "host,port" is the SQL Server form for a server on a given port, here the proxy's.
        connection.setServer(QStringLiteral("127.0.0.1,%1").arg(proxyPort));
        connection.setDatabaseName(QStringLiteral("QUIMA"));
        connection.setUsername(User);
        connection.setPassword(Password);
        connection.open();
        LookupBatch batch(&connection);
        const int year = demo.academicYear;
        const Enter oneRequest = [&](const QString &code, const TermPager::Mark &pager) {
            return batch.read(year, code, pager);
        };
        const Enter eachStatement = [&](const QString &code, const TermPager::Mark &pager) {
            // The transaction lives until the lambda returns, so every statement of readEach runs
            // inside it.
            ReadTransaction transaction(&connection);
            return batch.readEach(year, code, pager);
        };
        // Three lookups per path whose results are discarded, so first-use costs stay out of the
        // medians.
        measure(oneRequest, codes, 3, counts); // warm-up
        measure(eachStatement, codes, 3, counts);
        const Measure batched = measure(oneRequest, codes, lookups, counts);
        const Measure each = measure(eachStatement, codes, lookups, counts);
        // Taken after the measured lookups, from 20 SELECT 1 runs on the same connection.
        const double exchange = exchangeMs(connection, 20);
        if (batchAtZero < 0)
            batchAtZero = median(batched.lookupMs);
        // One round trip: the nominal one (twice the delay), or the one this machine gives
        // through the proxy when that is longer (a busy machine wakes the proxy late).
        const double goal = std::max(2 * delay, exchange) + 2 * batchAtZero;
        const double lookupMs = median(batched.lookupMs);
        std::printf("| %g ms | %.2f ms | one request | %g | %g | %.2f ms | %.2f ms | ≤ %.2f ms | "
                    "%s |\n",
                    delay, exchange, median(batched.lookupExchanges), median(batched.pageExchanges),
                    lookupMs, median(batched.pageMs), goal, lookupMs <= goal ? "met" : "not met");
        std::printf("| %g ms | | each statement (before) | %g | %g | %.2f ms | %.2f ms |  |  |\n",
                    delay, median(each.lookupExchanges), median(each.pageExchanges),
                    median(each.lookupMs), median(each.pageMs));
        std::fflush(stdout);
        // The connection is closed before its proxy stops; the next delay gets a new proxy on a
        // new port.
        connection.close();
        stop(proxy);
    }
    // Closing its stdin lets the server, started with --exit-with-stdin, end by itself.
    stop(server);
    return 0;
}
