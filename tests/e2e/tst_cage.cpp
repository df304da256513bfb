// The display as the cage service runs it: under the Wayland kiosk compositor cage, on Qt's
// native Wayland platform, as an ordinary user. cage draws into a window of a virtual X server
// (its X11 back end), which is where xdotool types and x11-grab reads the pixels back.
//
// Measured here: the display fills cage's output, typed keys reach it (a code shows a student,
// the same code pages on), the clock runs, the PIN prompt and the settings dialog come up over
// it and take keys, and the close button ends the program and with it cage.
#include "e2esupport.h"
#include "runningasroot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <memory>

#ifdef Q_OS_LINUX
#include <pwd.h>
#endif

namespace {

// cage refuses to run as root: as root, the test runs it as this user, made when missing.
const QString KioskUser = QStringLiteral("rdkiosk");
const QString AdminPin = QStringLiteral("246813");
// wlroots' X11 back end opens its output window at this size.
const QSize OutputSize(1024, 768);

// Places on the output, for the display stretched to 1024×768 (see tst_endtoend for 800×600).
const QRect NameArea(18, 80, 320, 20);
const QRect GridsArea(14, 180, 996, 540);
const QRect ClockArea(OutputSize.width() - 260 + 3, 2, 84, 66);
const QRect DialogArea(312, 174, 400, 420); // the settings dialog, centred
const QRect PromptArea(356, 302, 312, 162); // the PIN prompt, centred
const QPoint MenuButton(OutputSize.width() - 260 + 161, 18);
const QPoint CloseButton(OutputSize.width() - 260 + 239, 18);
const QPoint SettingsCancel(512 + 148, 384 + 173);

constexpr int StepTimeoutMs = 20000;

using E2e::brightPixels;
using E2e::differingPixels;

// Pure black is cage's empty output: the skin has no such pixel.
int blackPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == 0;
    return count;
}

} // namespace

class TstCage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void displayFillsTheOutput();
    void typedCodeShowsTheStudent();
    void sameCodePages();
    void clockRuns();
    void pinThenSettingsDialog();
    void closeButtonEndsCage();

private:
    void prepareUser();
    void prepareFolder();
    void startCage();

    E2e::Session m_x{{OutputSize, StepTimeoutMs, 120000, QStringLiteral("grab-runtime"), {}}};
    QString m_cage;
    QString m_window;
    QString m_code;
    bool m_asUser = false;
    std::unique_ptr<QProcess> m_session;
    QImage m_blankScreen;
    QImage m_studentScreen;
};

void TstCage::initTestCase()
{
    m_cage = QStandardPaths::findExecutable(QStringLiteral("cage"));
    if (m_cage.isEmpty())
        QSKIP("cage is needed (Debian packages cage, xwayland and qt6-wayland; "
              "scripts/install-deps installs them)");
    // The Debian cage starts an Xwayland server and ends when it cannot.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty(),
             "cage needs Xwayland (Debian package xwayland)");
    QVERIFY2(m_x.findTools(), "Xvfb and xdotool are needed (Debian packages xvfb and xdotool)");
    m_x.start();
    if (QTest::currentTestFailed())
        return;
    m_asUser = runningAsRoot();
    if (m_asUser) {
        prepareUser();
        if (QTest::currentTestFailed())
            return;
    }
    prepareFolder();
    if (QTest::currentTestFailed())
        return;
    startCage();
}

void TstCage::cleanupTestCase()
{
    if (m_session && m_session->state() != QProcess::NotRunning)
        qInfo().noquote() << "cage output:\n" << QString::fromLocal8Bit(m_session->readAll());
    E2e::stop(m_session);
    m_x.stopXvfb();
    // The files belong to the kiosk user now; root removes them all the same.
}

void TstCage::prepareUser()
{
#ifdef Q_OS_LINUX
    if (!::getpwnam(qPrintable(KioskUser)))
        QVERIFY(m_x.run(QStringLiteral("useradd"), {QStringLiteral("-m"), KioskUser}));
#endif
}

// The folder the display works in: the demo school, Config.ini with a PIN set the way the
// README says, and the program itself (the build tree may be closed to other users).
void TstCage::prepareFolder()
{
    QDir dir(m_x.path());
    QVERIFY(dir.mkdir(QStringLiteral("work")) && dir.mkdir(QStringLiteral("runtime")));
    const QString work = m_x.filePath(QStringLiteral("work"));
    QStringList codes;
    m_x.makeDemoSchool(work + QStringLiteral("/demo.sqlite"), codes);
    if (QTest::currentTestFailed())
        return;
    m_code = codes.constFirst();
    m_x.writeConfig(
        work, "[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n");
    QVERIFY(m_x.setAdminPin(AdminPin, work));
    const QString program = m_x.filePath(QStringLiteral("results-display"));
    QVERIFY(QFile::copy(QStringLiteral(RD_DISPLAY_BIN), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (m_asUser) {
        QVERIFY(m_x.run(QStringLiteral("chown"),
                        {QStringLiteral("-R"), KioskUser + QLatin1Char(':'), m_x.path()}));
        // The grabs run as root and keep their own runtime folder.
        QVERIFY(m_x.run(QStringLiteral("chown"),
                        {QStringLiteral("root:"), m_x.filePath(QStringLiteral("grab-runtime"))}));
        QFile::setPermissions(m_x.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ExeOther);
    }
    QFile::setPermissions(m_x.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// As the systemd unit starts it: cage -d, QT_QPA_PLATFORM=wayland, a private runtime folder.
void TstCage::startCage()
{
    const QStringList topLevel{QStringLiteral("--onlyvisible"), QStringLiteral("--maxdepth"),
                               QStringLiteral("1"), QStringLiteral("--name"), QStringLiteral("^")};
    const QStringList before = m_x.search(topLevel);
    QStringList environment{
        QStringLiteral("PATH=/usr/bin:/bin"),
        QStringLiteral("HOME=") + m_x.path(),
        QStringLiteral("DISPLAY=") + m_x.display(),
        QStringLiteral("XDG_RUNTIME_DIR=") + m_x.filePath(QStringLiteral("runtime")),
        QStringLiteral("XDG_SESSION_TYPE=wayland"),
        QStringLiteral("WLR_BACKENDS=x11"),
        // Xvfb has no GPU: wlroots draws in software.
        QStringLiteral("WLR_RENDERER=pixman"),
        QStringLiteral("QT_QPA_PLATFORM=wayland"),
        // Leaks of the Wayland and EGL client libraries are not ours to report here.
        QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
    };
    QStringList command{QStringLiteral("-i")};
    command << environment << m_cage << QStringLiteral("-d") << QStringLiteral("--")
            << m_x.filePath(QStringLiteral("results-display"));
    QString program = QStringLiteral("env");
    if (m_asUser) {
        command.prepend(program);
        command = QStringList{QStringLiteral("-u"), KioskUser, QStringLiteral("--")} + command;
        program = QStringLiteral("runuser");
    }
    m_x.launch(m_session, program, command, m_x.filePath(QStringLiteral("work")));
    if (QTest::currentTestFailed())
        return;

    QElapsedTimer timer;
    timer.start();
    QStringList added;
    while (added.isEmpty() && timer.elapsed() < StepTimeoutMs &&
           m_session->state() == QProcess::Running) {
        QThread::msleep(200);
        added = m_x.search(topLevel);
        for (const QString &id : before)
            added.removeAll(id);
    }
    QVERIFY2(!added.isEmpty(), qPrintable(QStringLiteral("cage opened no output window:\n") +
                                          QString::fromLocal8Bit(m_session->readAll())));
    m_window = added.constFirst();
    QVERIFY(m_x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
}

void TstCage::displayFillsTheOutput()
{
    QImage screen;
    // Drawn once the header shows its captions and no part of the output is left empty.
    const bool filled = m_x.waitFor(screen, QStringLiteral("start"), [](const QImage &image) {
        return blackPixels(image) < image.width() * image.height() / 100;
    });
    QVERIFY2(filled, qPrintable(QStringLiteral("%1 of %2 pixels of the output are empty")
                                    .arg(blackPixels(screen))
                                    .arg(screen.width() * screen.height())));
    // The four corners are the skin's frame, not cage's background.
    for (const QPoint corner : {QPoint(2, 2), QPoint(1021, 2), QPoint(2, 765), QPoint(1021, 765)})
        QVERIFY2((screen.pixel(corner) & 0xFFFFFF) != 0,
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
    QCOMPARE(brightPixels(screen, NameArea) > 0, true); // the caption "Student"
    m_blankScreen = screen;
}

void TstCage::typedCodeShowsTheStudent()
{
    QVERIFY(!m_blankScreen.isNull());
    QVERIFY(m_x.typeLine(m_code, 40));
    QImage screen;
    const bool shown = m_x.waitFor(screen, QStringLiteral("student"), [this](const QImage &image) {
        return differingPixels(m_blankScreen, image, NameArea) > 100 &&
               differingPixels(m_blankScreen, image, GridsArea) > 2000;
    });
    QVERIFY2(shown, "the typed code did not show the student");
    m_studentScreen = screen;
}

void TstCage::sameCodePages()
{
    QVERIFY(!m_studentScreen.isNull());
    QVERIFY(m_x.typeLine(m_code, 40));
    QImage screen;
    const bool paged =
        m_x.waitFor(screen, QStringLiteral("next-terms"), [this](const QImage &image) {
            return differingPixels(m_studentScreen, image, GridsArea) > 500;
        });
    QVERIFY2(paged, "the same code did not page to the next terms");
    // The same student still heads the screen.
    QCOMPARE(differingPixels(m_studentScreen, screen, NameArea), 0);
}

void TstCage::clockRuns()
{
    QImage first;
    QVERIFY(m_x.grab(first, QStringLiteral("clock")));
    QImage later;
    QVERIFY2(m_x.waitFor(later, QStringLiteral("clock"),
                         [&first](const QImage &image) {
                             return differingPixels(first, image, ClockArea) > 0;
                         }),
             "the clock did not move");
}

void TstCage::pinThenSettingsDialog()
{
    QImage before;
    QVERIFY(m_x.grab(before, QStringLiteral("before-menu")));
    QVERIFY(m_x.click(MenuButton));
    QImage screen;
    QVERIFY2(m_x.waitFor(screen, QStringLiteral("prompt"),
                         [&before](const QImage &image) {
                             return differingPixels(before, image, PromptArea) > 5000;
                         }),
             "the menu button showed no PIN prompt");
    // The settings dialog is larger than the prompt: pixels outside the prompt change with it.
    const QRect aroundPrompt(DialogArea.left(), DialogArea.top(), DialogArea.width(), 100);
    QCOMPARE(differingPixels(before, screen, aroundPrompt) < 500, true);

    QVERIFY(m_x.typeLine(AdminPin, 40));
    QVERIFY2(m_x.waitFor(screen, QStringLiteral("settings"),
                         [&before](const QImage &image) {
                             return differingPixels(before, image,
                                                    QRect(DialogArea.left(), DialogArea.top(),
                                                          DialogArea.width(), 100)) > 5000;
                         }),
             "the PIN typed under cage did not open the settings dialog");

    QVERIFY(m_x.click(SettingsCancel));
    QVERIFY2(m_x.waitFor(screen, QStringLiteral("settings-closed"),
                         [&before](const QImage &image) {
                             return differingPixels(before, image, DialogArea) <
                                    DialogArea.width() * DialogArea.height() / 100;
                         }),
             "the settings dialog did not close");
}

void TstCage::closeButtonEndsCage()
{
    QVERIFY(m_session && m_session->state() == QProcess::Running);
    QVERIFY(m_x.click(CloseButton));
    QVERIFY2(m_session->waitForFinished(StepTimeoutMs), "cage did not end with the display");
    const QString output = QString::fromLocal8Bit(m_session->readAll());
    QCOMPARE(m_session->exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_session->exitCode() == 0, qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TstCage)
#include "tst_cage.moc"
