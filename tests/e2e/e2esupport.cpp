/*
 * Runs end-to-end test children against a private virtual X server and inspects its screen. A
 * Session owns a temporary folder and an Xvfb child: start() creates the folder and its owner-only
 * runtime folder, then launches Xvfb and reads the display number it reports. environment() then
 * points every later child at that display and runtime folder, so start() must come before run(),
 * search(), launch() and grab(). Tools go through run(), which waits with a time-out and prints
 * any failure. The free functions end children and count screen pixels.
 */
#include "e2esupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace E2e {

void dieWithParent(QProcess &process)
{
#ifdef Q_OS_LINUX
    // The lambda runs in the child between fork and exec, so the kernel sends SIGKILL to the child
    // when its parent dies, even if the parent is killed without cleaning up.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
}

QString stopForOutput(QProcess &process)
{
    // A child that has already ended only gives up the output it left buffered.
    if (process.state() != QProcess::NotRunning) {
        // SIGTERM first, with 5 s to exit, then SIGKILL with 3 s more.
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Reads the current read channel; with MergedChannels, as launch() sets, this includes the
    // child's errors.
    return QString::fromLocal8Bit(process.readAll());
}

void stop(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    stopForOutput(*process);
    // The QProcess is destroyed only after it has ended, so its destructor has no child left to
    // wait for.
    process.reset();
}

int brightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // QRect's bottom() and right() are inclusive: QRect(18, 80, 320, 20) covers y 80..99 and x
    // 18..337, 6400 pixels.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) >= 100)
                ++count;
        }
    return count;
}

Session::Session(Options options)
    : m_options(std::move(options))
{}

Session::~Session()
{
    // stop() does nothing when Xvfb was never started.
    stopXvfb();
}

bool Session::findTools()
{
    m_xvfbPath = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotoolPath = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    return !m_xvfbPath.isEmpty() && !m_xdotoolPath.isEmpty();
}

void Session::start()
{
    prepareFolder();
    // QVERIFY returns only from prepareFolder(), so the failure is checked here before Xvfb is
    // started.
    if (QTest::currentTestFailed())
        return;
    startXvfb();
}

void Session::prepareFolder()
{
    QVERIFY(m_dir.isValid());
    // Any non-zero integer in RD_E2E_KEEP keeps the folder; an unset or non-numeric value reads as
    // 0.
    if (qEnvironmentVariableIntValue("RD_E2E_KEEP")) {
        m_dir.setAutoRemove(false);
        qInfo().noquote() << "keeping" << m_dir.path();
    }
    QVERIFY(QDir(m_dir.path()).mkdir(m_options.runtimeFolder));
    // Mode 0700, the owner-only permissions an XDG runtime folder is expected to have.
    QFile::setPermissions(m_dir.filePath(m_options.runtimeFolder),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Xvfb picks a free display itself and writes its number once it accepts clients.
void Session::startXvfb()
{
    m_xvfb = std::make_unique<QProcess>();
    dieWithParent(*m_xvfb);
    const QString screen =
        QStringLiteral("%1x%2x24").arg(m_options.screen.width()).arg(m_options.screen.height());
    // -displayfd 1 makes Xvfb print its display number on stdout; -noreset keeps it from resetting
    // when its last client disconnects.
    m_xvfb->start(m_xvfbPath,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                   QStringLiteral("-noreset")});
    QVERIFY2(m_xvfb->waitForStarted(5000), qPrintable(m_xvfb->errorString()));
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // Polls until a whole line has arrived, the step time is up, or Xvfb has exited.
    while (!number.contains('\n') && timer.elapsed() < m_options.stepTimeoutMs &&
           m_xvfb->state() == QProcess::Running) {
        m_xvfb->waitForReadyRead(500);
        number += m_xvfb->readAllStandardOutput();
    }
    QVERIFY2(number.contains('\n'),
             qPrintable(QStringLiteral("Xvfb did not start: ") +
                        QString::fromLocal8Bit(m_xvfb->readAllStandardError())));
    // Output "99\n" gives the display ":99".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qInfo().noquote() << "Xvfb on display" << m_display;
}

void Session::stopXvfb()
{
    stop(m_xvfb);
}

QProcessEnvironment Session::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(m_options.runtimeFolder));
    // QT_QPA_PLATFORM=xcb together with removing WAYLAND_DISPLAY sends Qt children to this X
    // server only.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const QString &name : m_options.unsetVariables)
        env.remove(name);
    // libdbus, which Qt's X11 platform loads, keeps one buffer until the process ends.
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=") + QStringLiteral(RD_LSAN_SUPPRESSIONS));
    return env;
}

bool Session::run(const QString &program,
                  const QStringList &arguments,
                  QString *output,
                  const QByteArray &input,
                  const QString &workingDir,
                  int timeoutMs)
{
    // A time-out of zero or less means the tool time-out from the options.
    if (timeoutMs <= 0)
        timeoutMs = m_options.toolTimeoutMs;
    QProcess process;
    dieWithParent(process);
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(workingDir.isEmpty() ? m_dir.path() : workingDir);
    process.start(program, arguments);
    // A null input writes nothing; closing the write channel anyway gives the child end-of-file on
    // stdin, so a tool reading it doesn't wait forever.
    if (!input.isNull())
        process.write(input);
    process.closeWriteChannel();
    // On a time-out the child is killed and output is left untouched.
    if (!process.waitForFinished(timeoutMs)) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "did not finish in"
                             << timeoutMs << "ms";
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    // output is filled even when the exit code is non-zero, before that failure is reported.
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

bool Session::xdotool(const QStringList &arguments, QString *output)
{
    return run(m_xdotoolPath, arguments, output);
}

QStringList Session::search(const QStringList &criteria)
{
    QProcess process;
    dieWithParent(process);
    process.setProcessEnvironment(environment());
    // The exit code is ignored, and output is still read after a time-out, because the ids printed
    // so far are the result.
    process.start(m_xdotoolPath, QStringList{QStringLiteral("search")} + criteria);
    if (!process.waitForFinished(m_options.stepTimeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
    }
    return QString::fromLatin1(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString Session::waitForWindow(const QString &title, int timeoutMs)
{
    // --sync waits as long as it takes; the time-out bounds it.
    QString found;
    if (!run(m_xdotoolPath,
             {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
              QStringLiteral("--name"), title},
             &found, {}, {}, timeoutMs))
        return {};
    // Only the first matching window id is returned; --sync prints every match once one appears.
    return found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).trimmed();
}

QRect Session::windowGeometry(const QString &id)
{
    QString geometry;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &geometry))
        return {};
    // getwindowgeometry --shell prints lines such as "X=10"; a key that is missing yields an empty
    // capture, which toInt() turns into 0.
    const auto value = [&](const char *key) {
        const QRegularExpression line(QLatin1String(key) + QStringLiteral("=(-?\\d+)"));
        return line.match(geometry).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

bool Session::click(QPoint at)
{
    // --sync waits until the pointer is at the spot, so the click lands there; the click is
    // skipped when the move failed.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y())}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool Session::typeLine(const QString &text, int delayMs)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs),
                    text}) &&
           xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

bool Session::grab(QImage &screen, const QString &name)
{
    // The counter goes up on every grab, so repeated names don't overwrite each other: the third
    // grab named "clock" is "03-clock.png".
    const QString path = m_dir.filePath(
        QStringLiteral("%1-%2.png").arg(++m_shotNumber, 2, 10, QLatin1Char('0')).arg(name));
    if (!run(QStringLiteral(RD_GRAB_BIN), {path}))
        return false;
    // RGB32 gives all grabs one format for pixel comparisons; an unreadable file yields a null
    // image, which fails the size check.
    screen = QImage(path).convertToFormat(QImage::Format_RGB32);
    return screen.size() == m_options.screen;
}

bool Session::waitFor(QImage &screen,
                      const QString &name,
                      const std::function<bool(const QImage &)> &ready)
{
    QElapsedTimer timer;
    timer.start();
    do {
        // Sleeping before each grab gives the screen time to change and ensures at least one grab
        // is made, even with a step time of zero.
        QThread::msleep(300);
        if (!grab(screen, name))
            return false;
        if (ready(screen))
            return true;
    } while (timer.elapsed() < m_options.stepTimeoutMs);
    return false;
}

void Session::makeDemoSchool(const QString &path, QStringList &codes)
{
    QString summary;
    // The demo maker's summary names sample codes after "Student codes to try:", separated by
    // spaces.
    QVERIFY(run(QStringLiteral(RD_DEMO_DB_BIN),
                {QStringLiteral("--students"), QStringLiteral("30"), path}, &summary));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Student codes to try: (.*)")).match(summary);
    QVERIFY2(match.hasMatch(), qPrintable(summary));
    codes = match.captured(1).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(!codes.isEmpty());
}

void Session::writeConfig(const QString &dir, const QByteArray &content)
{
    // WriteOnly truncates any existing Config.ini; the file is closed when config goes out of
    // scope.
    QFile config(QDir(dir).filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(content);
}

bool Session::setAdminPin(const QString &pin, const QString &workingDir)
{
    // The PIN is fed on stdin, ended by a newline.
    return run(QStringLiteral(RD_CHECK_BIN), {QStringLiteral("--set-admin-pin")}, nullptr,
               pin.toUtf8() + '\n', workingDir);
}

void Session::launch(std::unique_ptr<QProcess> &process,
                     const QString &program,
                     const QStringList &arguments,
                     const QString &workingDir)
{
    process = std::make_unique<QProcess>();
    dieWithParent(*process);
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(workingDir.isEmpty() ? m_dir.path() : workingDir);
    // Merged channels let stopForOutput() return the child's errors along with its output.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    // Failure is reported through Qt Test only; callers check QTest::currentTestFailed().
    QVERIFY2(process->waitForStarted(5000), qPrintable(process->errorString()));
}

} // namespace E2e
