// The real program on a virtual X server while another program holds the database locked, after
// start-up and during it (in kiosk mode): the window keeps drawing its clock, and every code
// typed meanwhile is looked up, in order, once the lock is gone.

#include "e2esupport.h"
#include "exclusivelock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QString WindowTitle = QStringLiteral("แสดงผลการเรียน");
// The title strip with the clock, in window coordinates.
const QRect TitleStrip(0, 0, 800, 70);
constexpr int StepTimeoutMs = 15000;

} // namespace

class TstSessionEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stalledDatabaseLeavesTheScreenAlive();
    void kioskKeepsCodesTypedWhileItStarts();

private:
    QString output();
    QStringList logged(const QString &what);
    bool waitForLogged(const QString &what, int count);
    bool grabTitle(QImage &title, const QString &name);
    bool clockMoves(const QString &name);

    E2e::Session m_x{{QSize(1024, 768),
                      StepTimeoutMs,
                      StepTimeoutMs,
                      QStringLiteral("runtime"),
                      {QStringLiteral("SESSION_MANAGER"), QStringLiteral("QT_SCALE_FACTOR"),
                       QStringLiteral("QT_SCREEN_SCALE_FACTORS"),
                       QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR")}}};
    QStringList m_codes;
    QString m_output;
    QRect m_window;
    std::unique_ptr<QProcess> m_app;
};

void TstSessionEndToEnd::initTestCase()
{
    if (!m_x.findTools())
        QSKIP("Xvfb and xdotool are needed (Debian packages xvfb and xdotool; "
              "scripts/install-deps installs them)");
    m_x.start();
    if (QTest::currentTestFailed())
        return;
    m_x.makeDemoSchool(m_x.filePath(QStringLiteral("demo.sqlite")), m_codes);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_codes.size() >= 4);
    // Long enough that the lock below is released before any statement gives up.
    m_x.writeConfig(m_x.path(), "[Database]\r\nProvider=MSAccess\r\nStatement Timeout=60\r\n"
                                "[MSAccess]\r\nDatabase File=demo.sqlite\r\n");
    // Which code the session looks up when: the program says so on this logging rule.
    qputenv("QT_LOGGING_RULES", "rd.session.debug=true");
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    m_x.launch(m_app, QStringLiteral(RD_DISPLAY_BIN));
    if (QTest::currentTestFailed())
        return;
    const QString id = m_x.waitForWindow(WindowTitle, 60000);
    QVERIFY2(!id.isEmpty(), "the window did not appear");
    m_window = m_x.windowGeometry(id);
    QVERIFY(m_x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}));
}

void TstSessionEndToEnd::cleanupTestCase()
{
    if (m_app && m_app->state() != QProcess::NotRunning && QTest::currentTestFailed())
        qInfo().noquote() << "results-display output:\n" << output();
    E2e::stop(m_app);
    m_x.stopXvfb();
}

QString TstSessionEndToEnd::output()
{
    if (m_app) {
        // No event loop runs here: the pipe is read only when asked.
        m_app->waitForReadyRead(50);
        m_output += QString::fromLocal8Bit(m_app->readAll());
    }
    return m_output;
}

// The codes of the session's log lines of one kind ("lookup", "answer"), in order.
QStringList TstSessionEndToEnd::logged(const QString &what)
{
    QStringList codes;
    const QRegularExpression line(QStringLiteral("rd\\.session: %1 (\\S+)").arg(what));
    QRegularExpressionMatchIterator it = line.globalMatch(output());
    while (it.hasNext())
        codes << it.next().captured(1);
    return codes;
}

bool TstSessionEndToEnd::grabTitle(QImage &title, const QString &name)
{
    QImage screen;
    if (!m_x.grab(screen, name))
        return false;
    title = screen.copy(TitleStrip.translated(m_window.topLeft()));
    return !title.isNull();
}

// Whether the title strip (its clock) changes within a step: the screen's thread is alive.
bool TstSessionEndToEnd::clockMoves(const QString &name)
{
    QImage before;
    if (!grabTitle(before, name))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < StepTimeoutMs) {
        QThread::msleep(300);
        QImage after;
        if (!grabTitle(after, name))
            return false;
        if (E2e::differingPixels(before, after, QRect(QPoint(), before.size())) > 0)
            return true;
    }
    return false;
}

// Waits until the session has logged count lines of one kind ("lookup", "answer").
bool TstSessionEndToEnd::waitForLogged(const QString &what, int count)
{
    QElapsedTimer waited;
    waited.start();
    while (logged(what).size() < count && waited.elapsed() < StepTimeoutMs)
        QThread::msleep(100);
    return logged(what).size() >= count;
}

void TstSessionEndToEnd::stalledDatabaseLeavesTheScreenAlive()
{
    // The screen is ready once a first code is answered.
    QVERIFY(m_x.typeLine(m_codes.at(0), 20));
    QVERIFY2(waitForLogged(QStringLiteral("answer"), 1), qPrintable(output()));

    ExclusiveLock lock(m_x.filePath(QStringLiteral("demo.sqlite")));
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));

    const QStringList typed{m_codes.at(1), m_codes.at(2), m_codes.at(3)};
    for (const QString &code : typed)
        QVERIFY(m_x.typeLine(code, 20));

    // The first of them waits for the lock; the clock goes on meanwhile.
    QVERIFY2(waitForLogged(QStringLiteral("lookup"), 2), qPrintable(output()));
    QVERIFY2(logged(QStringLiteral("lookup")) == (QStringList{m_codes.at(0), typed.first()}),
             qPrintable(output()));
    QVERIFY2(clockMoves(QStringLiteral("stalled")),
             "the clock stood still while the database was locked");
    QCOMPARE(logged(QStringLiteral("answer")).size(), 1);

    QVERIFY(lock.release());
    QVERIFY2(waitForLogged(QStringLiteral("answer"), 1 + int(typed.size())), qPrintable(output()));
    QCOMPARE(logged(QStringLiteral("lookup")), QStringList{m_codes.at(0)} + typed);
    QCOMPARE(logged(QStringLiteral("answer")), QStringList{m_codes.at(0)} + typed);
    QVERIFY2(!output().contains(QLatin1String("failed")), qPrintable(output()));
}

// The kiosk shows its window before the database is ready; codes typed on it meanwhile (here
// while another program holds the database locked through the whole start-up) are looked up, in
// order, once it is.
void TstSessionEndToEnd::kioskKeepsCodesTypedWhileItStarts()
{
    E2e::stop(m_app);
    m_output.clear();
    m_x.writeConfig(m_x.path(), "[Database]\r\nProvider=MSAccess\r\nStatement Timeout=60\r\n"
                                "[MSAccess]\r\nDatabase File=demo.sqlite\r\n"
                                "[Kiosk]\r\nEnabled=1\r\nRetry Seconds=1\r\n");
    ExclusiveLock lock(m_x.filePath(QStringLiteral("demo.sqlite")));
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));
    m_x.launch(m_app, QStringLiteral(RD_DISPLAY_BIN));
    const QString id = m_x.waitForWindow(WindowTitle, 60000);
    QVERIFY2(!id.isEmpty(), "the window did not appear");
    m_window = m_x.windowGeometry(id);
    QVERIFY(m_x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}));

    const QStringList typed{m_codes.at(2), m_codes.at(1)};
    for (const QString &code : typed)
        QVERIFY(m_x.typeLine(code, 20));
    // The window lives (its clock moves) and nothing is looked up while the start waits.
    QVERIFY2(clockMoves(QStringLiteral("starting")),
             "the clock stood still while the database was locked");
    QCOMPARE(logged(QStringLiteral("lookup")), QStringList());

    QVERIFY(lock.release());
    QVERIFY2(waitForLogged(QStringLiteral("lookup"), int(typed.size())), qPrintable(output()));
    QVERIFY2(waitForLogged(QStringLiteral("answer"), int(typed.size())), qPrintable(output()));
    QCOMPARE(logged(QStringLiteral("lookup")), typed);
    QCOMPARE(logged(QStringLiteral("answer")), typed);
    QVERIFY2(!output().contains(QLatin1String("failed")), qPrintable(output()));
}

QTEST_GUILESS_MAIN(TstSessionEndToEnd)
#include "tst_sessionendtoend.moc"
