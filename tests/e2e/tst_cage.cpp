// The display as the cage service runs it: under the Wayland kiosk compositor cage, on Qt's
// native Wayland platform, as an ordinary user. cage draws into a window of a virtual X server
// (its X11 back end), which is where xdotool types and x11-grab reads the pixels back.
//
// Measured here: the display fills cage's output, typed keys reach it (a code shows a student,
// the same code pages on), the clock runs, the PIN prompt and the settings dialog come up over
// it and take keys, and the close button ends the program and with it cage.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

// cage refuses to run as root: as root, the test runs it as this user, made when missing.
const QString KioskUser = QStringLiteral("rdkiosk");
const QString AdminPin = QStringLiteral("2468");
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

void dieWithParent(QProcess &process)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
}

void stop(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
    process.reset();
}

int brightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) >= 100)
                ++count;
        }
    return count;
}

int differingPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}

// Pure black is cage's empty output: the skin has no such pixel.
int blackPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == 0;
    return count;
}

bool runningAsRoot()
{
#ifdef Q_OS_LINUX
    return ::geteuid() == 0;
#else
    return false;
#endif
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
    QProcessEnvironment xEnvironment() const;
    bool runTool(const QString &program,
                 const QStringList &arguments,
                 QString *output = nullptr,
                 const QByteArray &input = {},
                 const QString &workingDir = {});
    QStringList windows();
    void startXvfb();
    void prepareUser();
    void prepareFolder();
    void startCage();
    bool grab(QImage &screen, const QString &name);
    // Grabs until ready(screen) or the step time is up; the last grab stays in screen.
    bool
    waitFor(QImage &screen, const QString &name, const std::function<bool(const QImage &)> &ready);
    bool xdotool(const QStringList &arguments);
    bool click(QPoint at);
    bool typeLine(const QString &text);

    QTemporaryDir m_dir;
    QString m_cage;
    QString m_xvfbPath;
    QString m_xdotoolPath;
    QString m_display;
    QString m_window;
    QString m_code;
    bool m_asUser = false;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_session;
    QImage m_blankScreen;
    QImage m_studentScreen;
    int m_shotNumber = 0;
};

QProcessEnvironment TstCage::xEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("grab-runtime")));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=") + QStringLiteral(RD_LSAN_SUPPRESSIONS));
    return env;
}

bool TstCage::runTool(const QString &program,
                      const QStringList &arguments,
                      QString *output,
                      const QByteArray &input,
                      const QString &workingDir)
{
    QProcess process;
    dieWithParent(process);
    process.setProcessEnvironment(xEnvironment());
    process.setWorkingDirectory(workingDir.isEmpty() ? m_dir.path() : workingDir);
    process.start(program, arguments);
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(120000)) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "did not finish";
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (output)
        *output = out;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed, exit code"
                             << process.exitCode() << '\n'
                             << out << QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    return true;
}

void TstCage::initTestCase()
{
    m_cage = QStandardPaths::findExecutable(QStringLiteral("cage"));
    if (m_cage.isEmpty())
        QSKIP("cage is needed (Debian packages cage, xwayland and qt6-wayland; "
              "scripts/install-deps installs them)");
    // The Debian cage starts an Xwayland server and ends when it cannot.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty(),
             "cage needs Xwayland (Debian package xwayland)");
    m_xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotoolPath = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QVERIFY2(!m_xvfbPath.isEmpty() && !m_xdotoolPath.isEmpty(),
             "Xvfb and xdotool are needed (Debian packages xvfb and xdotool)");
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIntValue("RD_E2E_KEEP")) {
        m_dir.setAutoRemove(false);
        qInfo().noquote() << "keeping" << m_dir.path();
    }
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("grab-runtime")));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("grab-runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_asUser = runningAsRoot();
    if (m_asUser) {
        prepareUser();
        if (QTest::currentTestFailed())
            return;
    }
    prepareFolder();
    if (QTest::currentTestFailed())
        return;
    startXvfb();
    if (QTest::currentTestFailed())
        return;
    startCage();
}

void TstCage::cleanupTestCase()
{
    if (m_session && m_session->state() != QProcess::NotRunning)
        qInfo().noquote() << "cage output:\n" << QString::fromLocal8Bit(m_session->readAll());
    stop(m_session);
    stop(m_xvfb);
    // The files belong to the kiosk user now; root removes them all the same.
}

void TstCage::prepareUser()
{
#ifdef Q_OS_LINUX
    if (!::getpwnam(qPrintable(KioskUser)))
        QVERIFY(runTool(QStringLiteral("useradd"), {QStringLiteral("-m"), KioskUser}));
#endif
}

// The folder the display works in: the demo school, Config.ini with a PIN set the way the
// README says, and the program itself (the build tree may be closed to other users).
void TstCage::prepareFolder()
{
    QDir dir(m_dir.path());
    QVERIFY(dir.mkdir(QStringLiteral("work")) && dir.mkdir(QStringLiteral("runtime")));
    const QString work = m_dir.filePath(QStringLiteral("work"));
    QString summary;
    QVERIFY(runTool(
        QStringLiteral(RD_DEMO_DB_BIN),
        {QStringLiteral("--students"), QStringLiteral("30"), work + QStringLiteral("/demo.sqlite")},
        &summary));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Student codes to try: (\\S+)")).match(summary);
    QVERIFY2(match.hasMatch(), qPrintable(summary));
    m_code = match.captured(1);
    QFile config(work + QStringLiteral("/Config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n");
    config.close();
    QVERIFY(runTool(QStringLiteral(RD_CHECK_BIN), {QStringLiteral("--set-admin-pin")}, nullptr,
                    AdminPin.toUtf8() + '\n', work));
    const QString program = m_dir.filePath(QStringLiteral("results-display"));
    QVERIFY(QFile::copy(QStringLiteral(RD_DISPLAY_BIN), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (m_asUser) {
        QVERIFY(runTool(QStringLiteral("chown"),
                        {QStringLiteral("-R"), KioskUser + QLatin1Char(':'), m_dir.path()}));
        // The grabs run as root and keep their own runtime folder.
        QVERIFY(runTool(QStringLiteral("chown"),
                        {QStringLiteral("root:"), m_dir.filePath(QStringLiteral("grab-runtime"))}));
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ExeOther);
    }
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TstCage::startXvfb()
{
    m_xvfb = std::make_unique<QProcess>();
    dieWithParent(*m_xvfb);
    m_xvfb->start(m_xvfbPath,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QVERIFY2(m_xvfb->waitForStarted(5000), qPrintable(m_xvfb->errorString()));
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (!number.contains('\n') && timer.elapsed() < StepTimeoutMs &&
           m_xvfb->state() == QProcess::Running) {
        m_xvfb->waitForReadyRead(500);
        number += m_xvfb->readAllStandardOutput();
    }
    QVERIFY2(number.contains('\n'), "Xvfb did not start");
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

QStringList TstCage::windows()
{
    // Exit code 1 only means that no window matched.
    QProcess process;
    process.setProcessEnvironment(xEnvironment());
    process.start(m_xdotoolPath, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--maxdepth"), QStringLiteral("1"),
                                  QStringLiteral("--name"), QStringLiteral("^")});
    process.waitForFinished(StepTimeoutMs);
    return QString::fromLatin1(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// As the systemd unit starts it: cage -d, QT_QPA_PLATFORM=wayland, a private runtime folder.
void TstCage::startCage()
{
    const QStringList before = windows();
    QStringList environment{
        QStringLiteral("PATH=/usr/bin:/bin"),
        QStringLiteral("HOME=") + m_dir.path(),
        QStringLiteral("DISPLAY=") + m_display,
        QStringLiteral("XDG_RUNTIME_DIR=") + m_dir.filePath(QStringLiteral("runtime")),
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
            << m_dir.filePath(QStringLiteral("results-display"));
    QString program = QStringLiteral("env");
    if (m_asUser) {
        command.prepend(program);
        command = QStringList{QStringLiteral("-u"), KioskUser, QStringLiteral("--")} + command;
        program = QStringLiteral("runuser");
    }
    m_session = std::make_unique<QProcess>();
    dieWithParent(*m_session);
    m_session->setWorkingDirectory(m_dir.filePath(QStringLiteral("work")));
    m_session->setProcessChannelMode(QProcess::MergedChannels);
    m_session->start(program, command);
    QVERIFY2(m_session->waitForStarted(5000), qPrintable(m_session->errorString()));

    QElapsedTimer timer;
    timer.start();
    QStringList added;
    while (added.isEmpty() && timer.elapsed() < StepTimeoutMs &&
           m_session->state() == QProcess::Running) {
        QThread::msleep(200);
        added = windows();
        for (const QString &id : before)
            added.removeAll(id);
    }
    QVERIFY2(!added.isEmpty(), qPrintable(QStringLiteral("cage opened no output window:\n") +
                                          QString::fromLocal8Bit(m_session->readAll())));
    m_window = added.constFirst();
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window}));
}

bool TstCage::grab(QImage &screen, const QString &name)
{
    const QString path = m_dir.filePath(
        QStringLiteral("%1-%2.png").arg(++m_shotNumber, 2, 10, QLatin1Char('0')).arg(name));
    if (!runTool(QStringLiteral(RD_GRAB_BIN), {path}))
        return false;
    screen = QImage(path).convertToFormat(QImage::Format_RGB32);
    return screen.size() == OutputSize;
}

bool TstCage::waitFor(QImage &screen,
                      const QString &name,
                      const std::function<bool(const QImage &)> &ready)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QThread::msleep(300);
        if (!grab(screen, name))
            return false;
        if (ready(screen))
            return true;
    } while (timer.elapsed() < StepTimeoutMs);
    return false;
}

bool TstCage::xdotool(const QStringList &arguments)
{
    return runTool(m_xdotoolPath, arguments);
}

bool TstCage::click(QPoint at)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y())}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool TstCage::typeLine(const QString &text)
{
    return xdotool(
               {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}) &&
           xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

void TstCage::displayFillsTheOutput()
{
    QImage screen;
    // Drawn once the header shows its captions and no part of the output is left empty.
    const bool filled = waitFor(screen, QStringLiteral("start"), [](const QImage &image) {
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
    QVERIFY(typeLine(m_code));
    QImage screen;
    const bool shown = waitFor(screen, QStringLiteral("student"), [this](const QImage &image) {
        return differingPixels(m_blankScreen, image, NameArea) > 100 &&
               differingPixels(m_blankScreen, image, GridsArea) > 2000;
    });
    QVERIFY2(shown, "the typed code did not show the student");
    m_studentScreen = screen;
}

void TstCage::sameCodePages()
{
    QVERIFY(!m_studentScreen.isNull());
    QVERIFY(typeLine(m_code));
    QImage screen;
    const bool paged = waitFor(screen, QStringLiteral("next-terms"), [this](const QImage &image) {
        return differingPixels(m_studentScreen, image, GridsArea) > 500;
    });
    QVERIFY2(paged, "the same code did not page to the next terms");
    // The same student still heads the screen.
    QCOMPARE(differingPixels(m_studentScreen, screen, NameArea), 0);
}

void TstCage::clockRuns()
{
    QImage first;
    QVERIFY(grab(first, QStringLiteral("clock")));
    QImage later;
    QVERIFY2(waitFor(later, QStringLiteral("clock"),
                     [&first](const QImage &image) {
                         return differingPixels(first, image, ClockArea) > 0;
                     }),
             "the clock did not move");
}

void TstCage::pinThenSettingsDialog()
{
    QImage before;
    QVERIFY(grab(before, QStringLiteral("before-menu")));
    QVERIFY(click(MenuButton));
    QImage screen;
    QVERIFY2(waitFor(screen, QStringLiteral("prompt"),
                     [&before](const QImage &image) {
                         return differingPixels(before, image, PromptArea) > 5000;
                     }),
             "the menu button showed no PIN prompt");
    // The settings dialog is larger than the prompt: pixels outside the prompt change with it.
    const QRect aroundPrompt(DialogArea.left(), DialogArea.top(), DialogArea.width(), 100);
    QCOMPARE(differingPixels(before, screen, aroundPrompt) < 500, true);

    QVERIFY(typeLine(AdminPin));
    QVERIFY2(waitFor(screen, QStringLiteral("settings"),
                     [&before](const QImage &image) {
                         return differingPixels(before, image,
                                                QRect(DialogArea.left(), DialogArea.top(),
                                                      DialogArea.width(), 100)) > 5000;
                     }),
             "the PIN typed under cage did not open the settings dialog");

    QVERIFY(click(SettingsCancel));
    QVERIFY2(waitFor(screen, QStringLiteral("settings-closed"),
                     [&before](const QImage &image) {
                         return differingPixels(before, image, DialogArea) <
                                DialogArea.width() * DialogArea.height() / 100;
                     }),
             "the settings dialog did not close");
}

void TstCage::closeButtonEndsCage()
{
    QVERIFY(m_session && m_session->state() == QProcess::Running);
    QVERIFY(click(CloseButton));
    QVERIFY2(m_session->waitForFinished(StepTimeoutMs), "cage did not end with the display");
    const QString output = QString::fromLocal8Bit(m_session->readAll());
    QCOMPARE(m_session->exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_session->exitCode() == 0, qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TstCage)
#include "tst_cage.moc"
