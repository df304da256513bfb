// Kiosk mode of the real program on a bare X server whose resolution changes while it runs
// (xrandr, as a technician or a monitor swap does): the program starts itself again at the
// new scale, in the same process, and a code typed right after the change is not lost.
#include "e2esupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString WindowTitle = QStringLiteral("แสดงผลการเรียน");
const QSize LargeScreen(1920, 1080);
const QSize SmallScreen(1366, 768);
// A CVT mode line for the small screen; Xvfb offers only the size it started with.
const QStringList SmallMode = {
    QStringLiteral("85.25"), QStringLiteral("1366"), QStringLiteral("1440"),
    QStringLiteral("1576"),  QStringLiteral("1784"), QStringLiteral("768"),
    QStringLiteral("771"),   QStringLiteral("781"),  QStringLiteral("798")};
constexpr int StepTimeoutMs = 20000;

using E2e::brightPixels;

// Where the design's places land on a screen of that size: enlarged by the smaller ratio.
QRect onScreen(QSize screen, QRect design)
{
    const double factor = qMax(1.0, qMin(screen.width() / 800.0, screen.height() / 600.0));
    return QRect(qRound(design.x() * factor), qRound(design.y() * factor),
                 qRound(design.width() * factor), qRound(design.height() * factor));
}

QRect nameArea(QSize screen)
{
    return onScreen(screen, QRect(18, 80, 320, 20));
}

// "เกรด" over the right grid's last column, at the right edge of the scaled window.
QRect lastGradeHeader(QSize screen)
{
    const double factor = qMax(1.0, qMin(screen.width() / 800.0, screen.height() / 600.0));
    const int width = qRound(screen.width() / factor);
    return onScreen(screen, QRect(width - 50, 172, 33, 15));
}

} // namespace

class TstKioskResize : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsASmallerScreen();
    void keepsTheStudentOnALargerScreen();

private:
    bool setMode(QSize size);
    // A variable of the environment the process was last started (exec) with, not as it set
    // it since: each start hands the next one its factor and the keys typed.
    QByteArray startedWith(const QByteArray &name, bool *found = nullptr);
    // Waits until the program has started again in its process (the factor handed on is
    // another than `before`) and its one window covers a screen of that size.
    bool waitForRestart(const QByteArray &before, QSize screen);
    bool waitForName(QSize screen, QImage &shot, const QString &name);

    E2e::Session m_x{
        {LargeScreen,
         StepTimeoutMs,
         StepTimeoutMs,
         QStringLiteral("runtime"),
         {QStringLiteral("SESSION_MANAGER"), QStringLiteral("QT_SCALE_FACTOR"),
          QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"),
          QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
          QStringLiteral("RD_KIOSK_SCALE_FACTOR"), QStringLiteral("RD_KIOSK_HANDED_KEYS")}}};
    QString m_xrandr;
    QString m_output;
    QStringList m_codes;
    std::unique_ptr<QProcess> m_app;
    qint64 m_pid = 0;
};

void TstKioskResize::initTestCase()
{
    m_xrandr = QStandardPaths::findExecutable(QStringLiteral("xrandr"));
    if (!m_x.findTools() || m_xrandr.isEmpty())
        QSKIP("Xvfb, xdotool and xrandr are needed (scripts/install-deps installs them)");
    m_x.start();
    if (QTest::currentTestFailed())
        return;
    // Xvfb's one output, and the small mode added to it.
    QString state;
    QVERIFY(m_x.run(m_xrandr, {}, &state));
    m_output =
        QRegularExpression(QStringLiteral("^(\\S+) connected"), QRegularExpression::MultilineOption)
            .match(state)
            .captured(1);
    QVERIFY2(!m_output.isEmpty(), qPrintable(state));
    const QString name = QStringLiteral("%1x%2").arg(SmallScreen.width()).arg(SmallScreen.height());
    QVERIFY(m_x.run(m_xrandr, QStringList{QStringLiteral("--newmode"), name} + SmallMode));
    QVERIFY(m_x.run(m_xrandr, {QStringLiteral("--addmode"), m_output, name}));

    m_x.makeDemoSchool(m_x.filePath(QStringLiteral("demo.sqlite")), m_codes);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_codes.size() >= 2);
    m_x.writeConfig(m_x.path(), "[Database]\r\nProvider=MSAccess\r\n\r\n[MSAccess]\r\n"
                                "Database File=demo.sqlite\r\n\r\n[Kiosk]\r\nEnabled=1\r\n");
    m_x.launch(m_app, QStringLiteral(RD_DISPLAY_BIN));
    if (QTest::currentTestFailed())
        return;
    m_pid = m_app->processId();
    const QString id = m_x.waitForWindow(WindowTitle, StepTimeoutMs);
    QVERIFY2(!id.isEmpty(), "the window did not appear");
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowGeometry(id), QRect(QPoint(0, 0), LargeScreen),
                              StepTimeoutMs);
    // Not started again yet.
    bool handed = true;
    startedWith("RD_KIOSK_HANDED_KEYS", &handed);
    QVERIFY(!handed);
}

void TstKioskResize::cleanupTestCase()
{
    if (m_app) {
        const QString output = E2e::stopForOutput(*m_app);
        QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
    }
    m_x.stopXvfb();
}

bool TstKioskResize::setMode(QSize size)
{
    m_x.setScreenSize(size);
    return m_x.run(m_xrandr, {QStringLiteral("--output"), m_output, QStringLiteral("--mode"),
                              QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
}

QByteArray TstKioskResize::startedWith(const QByteArray &name, bool *found)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(m_pid));
    if (found)
        *found = false;
    if (!environ.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : environ.readAll().split('\0')) {
        if (entry.startsWith(prefix)) {
            if (found)
                *found = true;
            return entry.mid(prefix.size());
        }
    }
    return {};
}

bool TstKioskResize::waitForRestart(const QByteArray &before, QSize screen)
{
    QElapsedTimer timer;
    timer.start();
    bool restarted = false;
    do {
        restarted = restarted || startedWith("RD_KIOSK_SCALE_FACTOR") != before;
        const QStringList ids =
            m_x.search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), WindowTitle});
        if (restarted && ids.size() == 1 &&
            m_x.windowGeometry(ids.front()) == QRect(QPoint(0, 0), screen)) {
            qInfo("started again, its window covering the screen, %lld ms after the change",
                  timer.elapsed());
            return true;
        }
        QTest::qSleep(100);
    } while (timer.elapsed() < StepTimeoutMs);
    return false;
}

bool TstKioskResize::waitForName(QSize screen, QImage &shot, const QString &name)
{
    return m_x.waitFor(shot, name, [&](const QImage &image) {
        return brightPixels(image, nameArea(screen)) > 100;
    });
}

// The code is typed while the old window is still up at the old scale: the program at the new
// scale looks it up.
void TstKioskResize::followsASmallerScreen()
{
    const QByteArray before = startedWith("RD_KIOSK_SCALE_FACTOR");
    QVERIFY(setMode(SmallScreen));
    QVERIFY(m_x.typeLine(m_codes.at(0), 30));
    QVERIFY2(waitForRestart(before, SmallScreen), "no new start covering the new screen");
    // The first start had chosen 1.8 for the large screen, and handed on the code typed.
    QVERIFY(qAbs(startedWith("RD_KIOSK_SCALE_FACTOR").toDouble() - 1.8) < 0.01);
    QCOMPARE(startedWith("RD_KIOSK_HANDED_KEYS"), m_codes.at(0).toLatin1() + '\r');
    QImage shot;
    QVERIFY2(waitForName(SmallScreen, shot, QStringLiteral("small")),
             "the code typed after the change was not looked up");
    QVERIFY2(brightPixels(shot, lastGradeHeader(SmallScreen)) > 10, "no grade column on the right");
    // The same process: nobody waiting for it saw it end.
    QCOMPARE(m_app->state(), QProcess::Running);
    QCOMPARE(m_app->processId(), m_pid);
}

// Nobody types: the student shown stays shown at the new scale, and the keyboard is the new
// start's.
void TstKioskResize::keepsTheStudentOnALargerScreen()
{
    const QByteArray before = startedWith("RD_KIOSK_SCALE_FACTOR");
    QVERIFY(setMode(LargeScreen));
    QVERIFY2(waitForRestart(before, LargeScreen), "no new start covering the new screen");
    QVERIFY(qAbs(startedWith("RD_KIOSK_SCALE_FACTOR").toDouble() - 1.28) < 0.01);
    QImage shot;
    QVERIFY2(waitForName(LargeScreen, shot, QStringLiteral("large")),
             "the student shown before the change is gone");
    QVERIFY2(brightPixels(shot, lastGradeHeader(LargeScreen)) > 10, "no grade column on the right");
    // The new start has the keyboard: another code shows another student.
    QVERIFY(m_x.typeLine(m_codes.at(1), 30));
    QImage next;
    QVERIFY2(m_x.waitFor(next, QStringLiteral("next"),
                         [&](const QImage &image) {
                             return E2e::differingPixels(image, shot, nameArea(LargeScreen)) > 50;
                         }),
             "a code typed after the new start was not looked up");
    QCOMPARE(m_app->state(), QProcess::Running);
    QCOMPARE(m_app->processId(), m_pid);
}

QTEST_GUILESS_MAIN(TstKioskResize)
#include "tst_kioskresize.moc"
