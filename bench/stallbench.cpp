// (g) How long the screen's own thread is held up while a lookup waits for a database that does
// not answer: an SQLite file locked by another process, and a SQL Server (the stand-in) that
// never answers a statement on one table. The screen runs offscreen as the program starts it; a
// 1 ms timer on its thread records the longest gap between two of its ticks from Enter until the
// lookup's answer (the statement time-out, 10 s).

#include "data/displaysettings.h"
#include "demodatabase.h"
#include "display/resultsscreen.h"
#include "results/sessionworker.h"
#include "tdsstandin.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

constexpr int StatementTimeoutSeconds = 10;

void print(const QString &text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

struct StallResult
{
    qint64 longestBlockMs = -1; // the longest gap between two ticks, less the tick itself
    qint64 answerMs = -1;       // Enter to the lookup's answer
    QString failure;            // what the answer said
};

// Waits in an event loop of this thread until done() or the time is up.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The screen on the database the working directory's Config.ini names; code is typed and Enter
// pressed once stall() has made the database stop answering.
StallResult measure(const QString &code, const std::function<bool()> &stall)
{
    StallResult result;
    SessionWorker session([] { return QDate(2026, 12, 13); });
    std::optional<SessionStart> start;
    QObject::connect(&session, &SessionWorker::opened,
                     [&start](const SessionStart &opened) { start = opened; });
    session.open();
    if (!waitFor([&] { return start.has_value(); }, 30000) || !start->isConnected()) {
        result.failure = start ? start->connectFailure : QStringLiteral("no answer to the open");
        return result;
    }
    ResultsScreen screen(session);
    screen.show();
    waitFor([&] { return session.isIdle(); }, 30000);
    if (!stall()) {
        result.failure = QStringLiteral("could not make the database stall");
        return result;
    }

    bool answered = false;
    QObject::connect(&session, &SessionWorker::lookedUp, &screen,
                     [&](const LookupOutcome &outcome) {
                         answered = true;
                         result.failure = outcome.failure;
                     });
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    for (const QChar key : code + QChar(13))
        screen.typeCharacter(key);
    waitFor([&] { return answered; }, (StatementTimeoutSeconds * 2 + 5) * 1000);
    result.answerMs = answered ? clock.elapsed() : -1;
    ticker.stop();
    result.longestBlockMs = qMax<qint64>(0, longest - 1);
    return result;
}

void writeConfig(const QString &dir, const QByteArray &content)
{
    QFile config(QDir(dir).filePath(QStringLiteral("Config.ini")));
    if (config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        config.write(content);
}

// The child that holds the file locked: prints LOCKED, then keeps the lock for seconds.
int holdLock(const QString &path, int seconds)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("l"));
        db.setDatabaseName(path);
        QSqlQuery lock(db);
        if (!db.open() || !lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            print(QStringLiteral("cannot lock: ") + lock.lastError().text());
            return 1;
        }
        print(QStringLiteral("LOCKED"));
        QThread::sleep(seconds);
        lock.exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("l"));
    return 0;
}

StallResult lockedSqlite(const QString &dir, const QString &code)
{
    writeConfig(dir, QByteArrayLiteral("[Database]\r\nProvider=MSAccess\r\nStatement Timeout=10\r\n"
                                       "[MSAccess]\r\nDatabase File=demo.sqlite\r\n"));
    QProcess holder;
    const auto stall = [&] {
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold-lock"),
                      QDir(dir).filePath(QStringLiteral("demo.sqlite")),
                      QString::number(StatementTimeoutSeconds + 5)});
        return holder.waitForReadyRead(10000) && holder.readAll().contains("LOCKED");
    };
    const StallResult result = measure(code, stall);
    holder.kill();
    holder.waitForFinished();
    return result;
}

StallResult stalledServer(const QString &dir, const QString &code)
{
    TdsStandIn server(QDir(dir).filePath(QStringLiteral("demo.sqlite")));
    if (const QString why = TdsStandIn::unavailable(); !why.isEmpty())
        return {-1, -1, why};
    if (!server.start())
        return {-1, -1, server.error()};
    server.writeConfig(dir);
    QFile config(QDir(dir).filePath(QStringLiteral("Config.ini")));
    if (config.open(QIODevice::Append))
        config.write("[Database]\r\nStatement Timeout=10\r\n");
    config.close();
    return measure(code, [&] {
        server.setCue(TdsStandIn::Cue::StallTable, QStringLiteral("ComMPerson"));
        return true;
    });
}

QString row(const QString &what, const StallResult &result)
{
    const bool met = result.longestBlockMs >= 0 && result.longestBlockMs <= 50;
    return QStringLiteral("| (g) %1 | %2 ms | %3 ms | %4 | %5 |")
        .arg(what)
        .arg(result.longestBlockMs)
        .arg(result.answerMs)
        .arg(result.failure.isEmpty() ? QStringLiteral("-") : result.failure.simplified().left(60))
        .arg(met ? QStringLiteral("met") : QStringLiteral("NOT met"));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--hold-lock") == 0) {
        QCoreApplication app(argc, argv);
        return holdLock(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DemoOptions options;
    options.students = 200;
    options.today = QDate(2026, 12, 13);
    const DemoSummary demo =
        createDemoDatabase(dir.filePath(QStringLiteral("demo.sqlite")), options);
    QDir::setCurrent(dir.path());
    const QString code = demo.sampleCodes.constFirst();

    print(QStringLiteral("| measure | longest block of the screen's thread | Enter to answer | "
                         "answer | goal ≤ 50 ms |"));
    print(QStringLiteral("|---|---|---|---|---|"));
    print(row(QStringLiteral("SQLite file locked by another process"),
              lockedSqlite(dir.path(), code)));
    print(row(QStringLiteral("SQL Server stand-in, table never answered"),
              stalledServer(dir.path(), code)));
    return 0;
}
