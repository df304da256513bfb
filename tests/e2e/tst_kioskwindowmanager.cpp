// Kiosk mode under the window manager openbox with the key bindings Debian ships, as a student
// would try to get rid of it: show desktop, other desktops, the window menu's Iconify and
// "Send to desktop", the same on the PIN prompt, another program's window that takes the
// keyboard. After each, a typed code is looked up. Then the keyboard layout (Thai, typed and
// scanned), the pointer over the PIN prompt, and the X server's screen saver, which stays off
// while the display runs.
#include "e2esupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

const QString WindowTitle = QStringLiteral("แสดงผลการเรียน");
const QSize Screen(1024, 768);
constexpr double Scale = 1024.0 / 800.0;
constexpr int StepTimeoutMs = 20000;
const QString AdminPin = QStringLiteral("246813");

QRect scaled(QRect design)
{
    return QRect(qRound(design.x() * Scale), qRound(design.y() * Scale),
                 qRound(design.width() * Scale), qRound(design.height() * Scale));
}

const QRect NameArea = scaled(QRect(18, 80, 320, 20));
// The prompt, centred: 316 × 165 design pixels.
const QSize PromptSize(qRound(316 * Scale), qRound(165 * Scale));

using E2e::brightPixels;
using E2e::differingPixels;

// The Thai layout's number row, 1 … 9 and 0: what the keys a scanner presses type there.
QString thaiNumberRow(const QString &digits)
{
    const QString row = QStringLiteral("ๅ/-ภถุึคตจ");
    QString typed;
    for (const QChar digit : digits)
        typed += row.at((digit.digitValue() + 9) % 10);
    return typed;
}

QString thaiDigits(const QString &digits)
{
    QString typed;
    for (const QChar digit : digits)
        typed += QChar(0x0E50 + digit.digitValue());
    return typed;
}

} // namespace

class TstKioskWindowManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void escapes_data();
    void escapes();
    void anotherProgramTakesTheKeyboard();
    void pointerOverThePrompt();
    void thaiLayout_data();
    void thaiLayout();
    void screenSaverStaysOff();
    void screenSaverBackAtTheEnd();

private:
    QStringList visibleWindows();
    bool promptShown();
    QString keyboardWindow();
    void keys(const QStringList &strokes);
    // Keys that open a menu or move in it: each waits until the screen shows its effect.
    void menuKeys(const QStringList &strokes);
    // Types the next sample code as keys (no window named) and waits for its name on the screen.
    void lookUpNext(const std::function<void(const QString &code)> &type = {});
    QString pointer();
    QString saver();

    E2e::Session m_x{
        {Screen,
         StepTimeoutMs,
         StepTimeoutMs,
         QStringLiteral("runtime"),
         {QStringLiteral("SESSION_MANAGER"), QStringLiteral("QT_SCALE_FACTOR"),
          QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"),
          QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"),
          QStringLiteral("DBUS_SESSION_BUS_ADDRESS")}}};
    QStringList m_codes;
    int m_next = 0;
    std::unique_ptr<QProcess> m_openbox;
    std::unique_ptr<QProcess> m_app;
    QString m_window;
};

void TstKioskWindowManager::initTestCase()
{
#ifndef RD_SAVER_BIN
    QSKIP("x11-saver was not built (libxcb-screensaver0-dev, libxcb-dpms0-dev)");
#endif
    if (!m_x.findTools())
        QSKIP("Xvfb and xdotool are needed (scripts/install-deps installs them)");
    for (const char *tool : {"openbox", "xterm", "setxkbmap"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP("openbox, xterm and setxkbmap are needed (scripts/install-deps installs them)");
    m_x.start();
    if (QTest::currentTestFailed())
        return;
        // The screen saver after a second without input, so that the display's hold on it shows.
#ifdef RD_SAVER_BIN
    QVERIFY(m_x.run(QStringLiteral(RD_SAVER_BIN), {QStringLiteral("arm")}));
#endif

    m_x.launch(m_openbox, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (QTest::currentTestFailed())
        return;
    // openbox manages the screen once it announces its desktops.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            QString count;
            return m_x.xdotool({QStringLiteral("get_num_desktops")}, &count) &&
                   count.trimmed().toInt() >= 2;
        }(),
        StepTimeoutMs);

    m_x.makeDemoSchool(m_x.filePath(QStringLiteral("demo.sqlite")), m_codes);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_codes.size() >= 3);
    m_x.writeConfig(m_x.path(), "[Database]\r\nProvider=MSAccess\r\n\r\n[MSAccess]\r\n"
                                "Database File=demo.sqlite\r\n\r\n[Kiosk]\r\nEnabled=1\r\n");
    QVERIFY(m_x.setAdminPin(AdminPin));
    m_x.launch(m_app, QStringLiteral(RD_DISPLAY_BIN));
    if (QTest::currentTestFailed())
        return;
    m_window = m_x.waitForWindow(WindowTitle, StepTimeoutMs);
    QVERIFY2(!m_window.isEmpty(), "the window did not appear");
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowGeometry(m_window), QRect(QPoint(0, 0), Screen),
                              StepTimeoutMs);
    lookUpNext();
}

void TstKioskWindowManager::cleanupTestCase()
{
    if (m_app) {
        const QString output = E2e::stopForOutput(*m_app);
        QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
    }
    E2e::stop(m_openbox);
    m_x.stopXvfb();
}

QStringList TstKioskWindowManager::visibleWindows()
{
    return m_x.search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), WindowTitle});
}

bool TstKioskWindowManager::promptShown()
{
    for (const QString &id : visibleWindows()) {
        const QSize size = m_x.windowGeometry(id).size();
        if (qAbs(size.width() - PromptSize.width()) <= 2 &&
            qAbs(size.height() - PromptSize.height()) <= 2)
            return true;
    }
    return false;
}

QString TstKioskWindowManager::keyboardWindow()
{
    QString focus;
    m_x.xdotool({QStringLiteral("getwindowfocus")}, &focus);
    return focus.trimmed();
}

void TstKioskWindowManager::keys(const QStringList &strokes)
{
    for (const QString &stroke : strokes)
        QVERIFY(m_x.xdotool({QStringLiteral("key"), stroke}));
}

void TstKioskWindowManager::menuKeys(const QStringList &strokes)
{
    // Left of the clock, whose hands move every second; the menus open at a window's corner.
    const QRect area(0, 0, 600, Screen.height());
    for (const QString &stroke : strokes) {
        QImage before;
        QVERIFY(m_x.grab(before, QStringLiteral("menu")));
        QVERIFY(m_x.xdotool({QStringLiteral("key"), stroke}));
        if (stroke == QLatin1String("Return"))
            continue;
        QImage shot;
        QVERIFY2(m_x.waitFor(shot, QStringLiteral("menu"),
                             [&](const QImage &image) {
                                 return differingPixels(image, before, area) > 200;
                             }),
                 qPrintable(QStringLiteral("nothing happened on %1").arg(stroke)));
    }
}

void TstKioskWindowManager::lookUpNext(const std::function<void(const QString &)> &type)
{
    const QString code = m_codes.at(m_next++ % m_codes.size());
    // The keyboard is the display's again before anyone types.
    QTRY_COMPARE_WITH_TIMEOUT(keyboardWindow(), m_window, StepTimeoutMs);
    QImage before;
    QVERIFY(m_x.grab(before, QStringLiteral("before-") + code));
    if (type)
        type(code);
    else
        QVERIFY(m_x.typeLine(code, 30));
    QImage shot;
    QVERIFY2(m_x.waitFor(shot, QStringLiteral("code-") + code,
                         [&](const QImage &image) {
                             return brightPixels(image, NameArea) > 100 &&
                                    differingPixels(image, before, NameArea) > 50;
                         }),
             qPrintable(QStringLiteral("code %1 was not looked up").arg(code)));
}

QString TstKioskWindowManager::pointer()
{
#ifdef RD_CURSOR_BIN
    QString output;
    m_x.run(QStringLiteral(RD_CURSOR_BIN), {}, &output);
    return output.trimmed();
#else
    return QString();
#endif
}

QString TstKioskWindowManager::saver()
{
    QString output;
#ifdef RD_SAVER_BIN
    m_x.run(QStringLiteral(RD_SAVER_BIN), {}, &output);
#endif
    return output.trimmed();
}

// openbox's own bindings (rc.xml as Debian ships it) and its window menu (Alt+Space).
void TstKioskWindowManager::escapes_data()
{
    QTest::addColumn<bool>("onPrompt");
    QTest::addColumn<QStringList>("strokes");
    QTest::addColumn<bool>("menu"); // the strokes go through openbox's window menu
    const QStringList iconify{QStringLiteral("alt+space"), QStringLiteral("n")};
    const QStringList sendToDesktop2{QStringLiteral("alt+space"), QStringLiteral("s"),
                                     QStringLiteral("Down"), QStringLiteral("Return")};
    QTest::newRow("Super+D, show desktop")
        << false << QStringList{QStringLiteral("super+d")} << false;
    QTest::newRow("Super+F2, desktop 2")
        << false << QStringList{QStringLiteral("super+F2")} << false;
    QTest::newRow("Ctrl+Alt+Right, next desktop")
        << false << QStringList{QStringLiteral("ctrl+alt+Right")} << false;
    QTest::newRow("Alt+Space, Iconify") << false << iconify << true;
    QTest::newRow("Alt+Space, Send to desktop 2") << false << sendToDesktop2 << true;
    QTest::newRow("PIN prompt: Super+D") << true << QStringList{QStringLiteral("super+d")} << false;
    QTest::newRow("PIN prompt: Alt+Space, Iconify") << true << iconify << true;
    QTest::newRow("PIN prompt: Alt+Space, Send to desktop 2") << true << sendToDesktop2 << true;
    QTest::newRow("PIN prompt: Ctrl+Alt+Right")
        << true << QStringList{QStringLiteral("ctrl+alt+Right")} << false;
}

void TstKioskWindowManager::escapes()
{
    QFETCH(bool, onPrompt);
    QFETCH(QStringList, strokes);
    QFETCH(bool, menu);
    if (onPrompt) {
        keys({QStringLiteral("ctrl+alt+shift+s")});
        QTRY_VERIFY_WITH_TIMEOUT(promptShown(), StepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(keyboardWindow() != m_window, StepTimeoutMs);
    }
    if (menu)
        menuKeys(strokes);
    else
        keys(strokes);
    // The display (and the prompt with it) on the screen again, covering it.
    QTRY_VERIFY_WITH_TIMEOUT(visibleWindows().contains(m_window), StepTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_x.windowGeometry(m_window), QRect(QPoint(0, 0), Screen),
                              StepTimeoutMs);
    if (onPrompt) {
        QTRY_VERIFY_WITH_TIMEOUT(promptShown(), StepTimeoutMs);
        // It has the keyboard: Escape closes it.
        keys({QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!promptShown(), StepTimeoutMs);
    }
    lookUpNext();
}

void TstKioskWindowManager::anotherProgramTakesTheKeyboard()
{
    std::unique_ptr<QProcess> xterm;
    m_x.launch(xterm, QStringLiteral("xterm"), {QStringLiteral("-title"), QStringLiteral("other")});
    const QString other = m_x.waitForWindow(QStringLiteral("other"), StepTimeoutMs);
    QVERIFY2(!other.isEmpty(), "xterm did not appear");
    QVERIFY(m_x.xdotool({QStringLiteral("windowfocus"), other}));
    lookUpNext();
    E2e::stop(xterm);
    // Closed: the keyboard, wherever the window manager left it, comes back too.
    lookUpNext();
}

void TstKioskWindowManager::pointerOverThePrompt()
{
#ifndef RD_CURSOR_BIN
    QSKIP("x11-cursor was not built (libxfixes-dev)");
#else
    QVERIFY(m_x.xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                         QStringLiteral("512"), QStringLiteral("384")}));
    QTRY_COMPARE(pointer(), QStringLiteral("blank"));
    keys({QStringLiteral("ctrl+alt+shift+s")});
    QTRY_VERIFY_WITH_TIMEOUT(promptShown(), StepTimeoutMs);
    QTRY_VERIFY(pointer().startsWith(QLatin1String("visible")));
    keys({QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(!promptShown(), StepTimeoutMs);
    QTRY_COMPARE(pointer(), QStringLiteral("blank"));
#endif
}

void TstKioskWindowManager::thaiLayout_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("typed on the number row") << "typed";
    QTest::newRow("scanned on the number row") << "scanned";
    QTest::newRow("Thai digits") << "thai-digits";
}

// The Thai layout as a Thai PC is often left: the number row types Thai letters.
void TstKioskWindowManager::thaiLayout()
{
    QFETCH(QString, how);
    QVERIFY(m_x.run(QStringLiteral("setxkbmap"), {QStringLiteral("th")}));
    lookUpNext([&](const QString &code) {
        if (how == QLatin1String("thai-digits"))
            QVERIFY(m_x.typeLine(thaiDigits(code), 30));
        else
            QVERIFY(m_x.typeLine(thaiNumberRow(code), how == QLatin1String("scanned") ? 2 : 60));
    });
    QVERIFY(m_x.run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}));
}

// A second without input would start the X server's screen saver: not while the display runs.
void TstKioskWindowManager::screenSaverStaysOff()
{
    QTRY_VERIFY_WITH_TIMEOUT(saver().section(QLatin1Char(' '), 3, 3).toInt() > 2500, 10000);
    const QString state = saver();
    QVERIFY2(state.startsWith(QLatin1String("saver off")), qPrintable(state));
    QVERIFY2(!state.endsWith(QLatin1String("dpms enabled")), qPrintable(state));
}

// Stopped as results-display-kiosk --stop stops it: the server's settings are as before.
void TstKioskWindowManager::screenSaverBackAtTheEnd()
{
    const bool hadDpms = !saver().endsWith(QLatin1String("dpms none"));
    m_app->terminate();
    QVERIFY(m_app->waitForFinished(StepTimeoutMs));
    QCOMPARE(m_app->exitStatus(), QProcess::NormalExit);
    if (hadDpms)
        QVERIFY2(saver().endsWith(QLatin1String("dpms enabled")), qPrintable(saver()));
    QTRY_VERIFY_WITH_TIMEOUT(saver().startsWith(QLatin1String("saver on")), 10000);
}

QTEST_GUILESS_MAIN(TstKioskWindowManager)
#include "tst_kioskwindowmanager.moc"
