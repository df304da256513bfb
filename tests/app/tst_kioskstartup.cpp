// Kiosk start-up and errors with nobody at the screen: no dialog or error box ever waits for a
// click; the status line says what is wrong and the screen goes on taking codes.
#include "app/resultsapplication.h"
#include "app/startup.h"
#include "demodatabase.h"
#include "display/resultsscreen.h"
#include "openschool.h"
#include "results/sessionworker.h"
#include "schoolfixture.h"
#include "showrecorder.h"

#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Returns the first top-level widget that is a ResultsScreen, or null while none exists yet; poll
// treats that null as "not ready" and waits another tick.
ResultsScreen *formMain()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *screen = qobject_cast<ResultsScreen *>(widget))
            return screen;
    return nullptr;
}

// Steps run one after another inside the program's loop: each waits for its condition, then
// acts. After the last the loop ends; a step that never comes true ends it too, and says so.
class Script : public QObject
{
public:
    // ready is tested on every tick until it first returns true; act then runs once and may be
    // left empty, which poll checks before calling it.
    struct Step
    {
        QString name;
        std::function<bool(ResultsScreen &)> ready;
        std::function<void(ResultsScreen &)> act;
    };

    // Polls every 20 ms and gives up after 60 s. Both timers start here, so a Script must be built
    // before runResultsDisplay starts the loop, and its steps advance only while that loop runs.
    // When the watchdog fires, m_next stays on the step that never came true, which stuckAt then
    // reports.
    explicit Script(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        connect(&m_poll, &QTimer::timeout, this, &Script::poll);
        m_poll.start(20);
        m_watchdog.setSingleShot(true);
        connect(&m_watchdog, &QTimer::timeout, this, [this] { finish(); });
        m_watchdog.start(60000);
    }

    // The step the run stopped at; empty when every step ran.
    QString stuckAt() const
    {
        // m_next only grows, so after a full run it equals the step count and the name is empty.
        return m_next < m_steps.size() ? m_steps.at(m_next).name : QString();
    }

private:
    // Each tick checks one step and advances at most one. Two steps whose conditions are already
    // true therefore take two ticks, about 40 ms.
    void poll()
    {
        ResultsScreen *screen = formMain();
        // Nothing happens until the screen exists and is visible. After the last step, any tick
        // still pending is ignored.
        if (!screen || !screen->isVisible() || m_next >= m_steps.size())
            return;
        const Step &step = m_steps.at(m_next);
        if (!step.ready(*screen))
            return;
        // An act that holds QVERIFY or QCOMPARE returns early on failure and records it. The step
        // still counts as done, so the test's own checks after the loop still run.
        if (step.act)
            step.act(*screen);
        // Finishing straight after the last act ends the loop without waiting for another tick.
        if (++m_next == m_steps.size())
            finish();
    }

    // A kiosk window refuses to close, so quit() would be refused too.
    void finish()
    {
        m_poll.stop();
        m_watchdog.stop();
        // The loop gets 0 however it ended, so whether every step ran is told only by stuckAt.
        QCoreApplication::exit(0);
    }

    QList<Step> m_steps;
    QTimer m_poll;
    QTimer m_watchdog;
    // Index of the step being waited for.
    qsizetype m_next = 0;
};

// Keys go to the widget that has focus, or to the screen when nothing has focus, and Return ends
// the code.
void typeCode(ResultsScreen &screen, const QString &code)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &screen;
    QTest::keyClicks(target, code);
    QTest::keyClick(target, Qt::Key_Return);
}

QString personShown(ResultsScreen &screen)
{
    // Looked up by object name. The steps compare with contains rather than equality, so the label
    // may hold more than the code.
    return screen.findChild<QLabel *>(QStringLiteral("LabelPerson"))->text();
}

QString schoolShown(ResultsScreen &screen)
{
    // Read through the "text" property of a plain QWidget, so this works whatever widget type
    // carries the school name.
    return screen.findChild<QWidget *>(QStringLiteral("LabelSchoolName"))
        ->property("text")
        .toString();
}

// Opens its own SQLite connection named "fault", runs one statement, and returns true only if both
// the open and the exec succeed. The inner block destroys the QSqlDatabase and QSqlQuery before
// removeDatabase, which Qt needs to drop a connection that is no longer in use. Because the name
// is fixed, one call must finish before the next starts.
bool execOn(const QString &path, const QString &statement)
{
    bool done = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fault"));
        db.setDatabaseName(path);
        done = db.open() && QSqlQuery(db).exec(statement);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fault"));
    return done;
}

} // namespace

class TestKioskStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void kioskRequested_data();
    void kioskRequested();
    void waitsForTheDatabaseFile();
    void lookupFailureGoesToTheStatusLine();
    void openNamesWhatIsMissing();
    void unusableConfigIsNamed_data();
    void unusableConfigIsNamed();

private:
    // Messages that would have gone to an error box; every test expects this list to stay empty.
    QStringList m_errors;
    // Every window other than the results screen that shows itself during a test.
    std::unique_ptr<ShowRecorder> m_shown;
};

// Runs before each test and each data row. The presenter records messages instead of showing them,
// and a fresh ShowRecorder counts only this test's windows.
void TestKioskStartup::init()
{
    m_errors.clear();
    ResultsApplication::current()->setErrorPresenter(
        [this](const QString &message) { m_errors << message; });
    m_shown = std::make_unique<ShowRecorder>();
}

void TestKioskStartup::cleanup()
{
    m_shown.reset();
}

// A null config means no file is written. A --kiosk on the command line outweighs Enabled=0, while
// a file over 1 MiB counts as no request even though it says Enabled=1.
void TestKioskStartup::kioskRequested_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("kiosk");
    QTest::newRow("no Config.ini") << QByteArray() << false << false;
    QTest::newRow("--kiosk") << QByteArray() << true << true;
    QTest::newRow("Enabled=1") << QByteArray("[Kiosk]\r\nEnabled=1\r\n") << false << true;
    QTest::newRow("Enabled=0") << QByteArray("[Kiosk]\r\nEnabled=0\r\n") << false << false;
    QTest::newRow("Enabled=0 and --kiosk")
        << QByteArray("[Kiosk]\r\nEnabled=0\r\n") << true << true;
    // It aborted the program before any window.
    QTest::newRow("over 1 MiB") << QByteArray("[Kiosk]\r\nEnabled=1\r\n") +
                                       QByteArray(1024 * 1024, ';')
                                << false << false;
}

// A file is written only for non-null rows, so "no Config.ini" tests an absent file rather than an
// empty one. The current directory is switched to the folder where the file was written.
void TestKioskStartup::kioskRequested()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, commandLine);
    QFETCH(bool, kiosk);
    QTemporaryDir dir;
    if (!config.isNull()) {
        QFile file(dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
    }
    CurrentDirectory cwd(dir.path());
    QCOMPARE(kioskModeRequested(commandLine), kiosk);
}

// The database file is missing at start: the screen comes up with the reason on its status line,
// and once the file is there the next attempt opens it, without a click. A code typed while it
// waited is kept and found then.
void TestKioskStartup::waitsForTheDatabaseFile()
{
    // The database is built as stored.sqlite, so the configured demo.sqlite is missing at start.
    // Retry Seconds=1 keeps the wait for the next attempt short.
    QTemporaryDir dir;
    DemoOptions options;
    options.students = 20;
    const QString stored = dir.filePath(QStringLiteral("stored.sqlite"));
    const DemoSummary summary = createDemoDatabase(stored, options);
    QFile config(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n"
                 "[Kiosk]\r\nRetry Seconds=1\r\n");
    config.close();
    CurrentDirectory cwd(dir.path());
    // value returns an empty string if the demo made fewer codes than asked for.
    const QString code = summary.sampleCodes.value(0);
    const QString other = summary.sampleCodes.value(1);

    QString waitingStatus;
    Script script({
        {QStringLiteral("the status names the missing file"),
         [&](ResultsScreen &screen) {
             // Kept from every poll, so the text last seen is checked again after the loop.
             waitingStatus = screen.status();
             return waitingStatus.contains(QLatin1String("demo.sqlite"));
         },
         [&](ResultsScreen &screen) {
             // A code typed while it waits raises nothing and waits as well.
             typeCode(screen, code);
             QVERIFY(!personShown(screen).contains(code));
             // The file appears only after the code was typed, so the lookup has to be held until
             // the database opens.
             QFile::copy(stored, dir.filePath(QStringLiteral("demo.sqlite")));
         }},
        {QStringLiteral("the database opens"),
         [](ResultsScreen &screen) { return !screen.isWaitingForDatabase(); },
         {}},
        {QStringLiteral("the code typed while it waited is found"),
         [&](ResultsScreen &screen) { return personShown(screen).contains(code); },
         [&](ResultsScreen &screen) {
             // An empty status shows that the waiting message was cleared once the database
             // opened.
             QCOMPARE(screen.status(), QString());
             QCOMPARE(schoolShown(screen), summary.schoolName);
             typeCode(screen, other);
         }},
        {QStringLiteral("the next code is found"),
         [&](ResultsScreen &screen) { return personShown(screen).contains(other); },
         [](ResultsScreen &screen) { QCOMPARE(screen.status(), QString()); }},
    });
    // Returns when Script::finish calls exit, after the last step or when the watchdog fires.
    QCOMPARE(runResultsDisplay(*ResultsApplication::current(), true), 0);

    QCOMPARE(script.stuckAt(), QString());
    QVERIFY2(waitingStatus.startsWith(QStringLiteral("กำลังเชื่อมต่อฐานข้อมูล…")),
             qPrintable(waitingStatus));
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_shown->windowsOtherThan("ResultsScreen"), QStringList());
}

void TestKioskStartup::lookupFailureGoesToTheStatusLine()
{
    QTemporaryDir dir;
    DemoOptions options;
    options.students = 20;
    const QString path = dir.filePath(QStringLiteral("demo.sqlite"));
    const DemoSummary summary = createDemoDatabase(path, options);
    QFile config(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n");
    config.close();
    CurrentDirectory cwd(dir.path());
    const QString code = summary.sampleCodes.value(0);
    const QString other = summary.sampleCodes.value(1);

    QString failureStatus;
    Script script({
        {QStringLiteral("the database opens"),
         [](ResultsScreen &screen) {
             // Also waits for the screen to be the active window, so the focus widget that
             // typeCode uses is inside it.
             return !screen.isWaitingForDatabase() && screen.isActiveWindow();
         },
         [&](ResultsScreen &screen) {
             // The rename goes through a separate connection to the same file while the screen's
             // own session is open, so its next lookup fails.
             QVERIFY(execOn(path, QStringLiteral("ALTER TABLE ComMPerson RENAME TO Gone")));
             typeCode(screen, code);
         }},
        {QStringLiteral("the failure is on the status line"),
         [&](ResultsScreen &screen) {
             failureStatus = screen.status();
             return !failureStatus.isEmpty();
         },
         [&](ResultsScreen &screen) {
             // Renaming the table back shows that the screen recovers from the failure without a
             // restart.
             QVERIFY(execOn(path, QStringLiteral("ALTER TABLE Gone RENAME TO ComMPerson")));
             typeCode(screen, other);
         }},
        {QStringLiteral("the next code is found"),
         [&](ResultsScreen &screen) { return personShown(screen).contains(other); },
         [](ResultsScreen &screen) { QCOMPARE(screen.status(), QString()); }},
    });
    QCOMPARE(runResultsDisplay(*ResultsApplication::current(), true), 0);

    QCOMPARE(script.stuckAt(), QString());
    QVERIFY2(failureStatus.startsWith(QStringLiteral("อ่านข้อมูลไม่สำเร็จ: ")),
             qPrintable(failureStatus));
    QVERIFY2(failureStatus.contains(QLatin1String("ComMPerson")), qPrintable(failureStatus));
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_shown->windowsOtherThan("ResultsScreen"), QStringList());
}

// What the kiosk's status line says while it waits is why the session could not open.
void TestKioskStartup::openNamesWhatIsMissing()
{
    // Calls OpenSchool::open directly, with no screen. The same SessionWorker is reused, so a
    // failed open must not spoil the next one.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=none.sqlite\r\n");
    config.close();
    CurrentDirectory cwd(dir.path());
    SessionWorker session;
    const SessionStart missing = OpenSchool::open(session);
    QVERIFY(!missing.isConnected());
    QVERIFY2(missing.connectFailure.contains(QLatin1String("none.sqlite")),
             qPrintable(missing.connectFailure));
    // Nothing is created by trying.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.sqlite"))));

    const DemoSummary summary =
        createDemoDatabase(dir.filePath(QStringLiteral("none.sqlite")), DemoOptions{});
    // The second call succeeds only because the file now exists; nothing else changed between the
    // two calls.
    const SessionStart found = OpenSchool::open(session);
    QVERIFY2(found.isConnected(), qPrintable(found.connectFailure));
    QCOMPARE(found.schoolFailure, QString());
    QCOMPARE(found.schoolName, summary.schoolName);
}

void TestKioskStartup::unusableConfigIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("naming");
    // The expected fragments are matched as they stand against the status text.
    QTest::newRow("over 1 MiB") << "huge"
                                << "ใหญ่เกิน 1 MiB";
    QTest::newRow("a folder") << "folder"
                              << "ไม่ใช่ไฟล์ธรรมดา";
}

// A Config.ini over 1 MiB threw out of the kiosk's start after its screen was gone, into an error
// presenter that still pointed at it (a use-after-free, restarted every 3 s by the launcher).
// The status line named QUIMADB.mdb, the default the file's failure led to.
void TestKioskStartup::unusableConfigIsNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, naming);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // A directory named Config.ini stands where the file should be. In the other row, the file
    // holds Retry Seconds but is padded past 1 MiB.
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile config(path);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[Kiosk]\r\nRetry Seconds=1\r\n" + QByteArray(1024 * 1024, ';'));
    }
    CurrentDirectory cwd(dir.path());

    QString waitingStatus;
    Script script({
        {QStringLiteral("the status names Config.ini"),
         [&](ResultsScreen &screen) {
             waitingStatus = screen.status();
             return waitingStatus.contains(QLatin1String("Config.ini"));
         },
         {}},
    });
    QCOMPARE(runResultsDisplay(*ResultsApplication::current(), true), 0);

    QCOMPARE(script.stuckAt(), QString());
    QVERIFY2(waitingStatus.contains(naming), qPrintable(waitingStatus));
    // If QUIMADB.mdb is absent, indexOf returns -1 and the check fails. The status must therefore
    // name both files, with Config.ini first.
    QVERIFY2(waitingStatus.indexOf(QLatin1String("Config.ini")) <
                 waitingStatus.indexOf(QLatin1String("QUIMADB.mdb")),
             qPrintable(waitingStatus));
    QCOMPARE(m_errors, QStringList());
}

// The application is built before qExec because init calls ResultsApplication::current().
int main(int argc, char *argv[])
{
    ResultsApplication app(argc, argv);
    TestKioskStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kioskstartup.moc"
