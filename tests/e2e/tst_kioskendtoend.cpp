// Kiosk mode of the real program on a bare X server of 1280 × 800, as a corridor screen runs it:
// no window manager, nobody clicks to give it the keyboard. The database file is missing at the
// start and put in place a moment later.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {

const QString WindowTitle = QStringLiteral("แสดงผลการเรียน");
const QRect Screen(0, 0, 1280, 800);
// The 800 × 600 design enlarged to the screen's height.
constexpr double Scale = 800.0 / 600.0;
constexpr int StepTimeoutMs = 20000;
const QString AdminPin = QStringLiteral("2468");
// The settings dialog's 402 × 422, scaled.
const QSize SettingsSize(qRound(402 * Scale), qRound(422 * Scale));

QPoint scaled(QPoint designPoint)
{
    return QPoint(qRound(designPoint.x() * Scale), qRound(designPoint.y() * Scale));
}

QRect scaled(QRect designRect)
{
    return QRect(scaled(designRect.topLeft()), scaled(designRect.bottomRight()));
}

// In the scaled window, 960 design pixels wide: the title strip's buttons, the student's name,
// and the status line under the term boxes.
QPoint titleButton(int designX)
{
    return scaled(QPoint(960 - 260 + designX + 11, 8 + 10));
}
const QRect NameArea = scaled(QRect(18, 80, 320, 20));
// Screen pixels: the line's text, above the term boxes' bottom ornaments.
const QRect StatusArea(16, 728, 800, 20);

void dieWithParent(QProcess &process)
{
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    Q_UNUSED(process);
#endif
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

// The status line's amber text; the grids' borders and texts are grey, white, pale yellow or blue.
int amberPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) >= 200 && qGreen(pixel) >= 140 && qBlue(pixel) <= 130)
                ++count;
        }
    return count;
}

bool execOn(const QString &path, const QString &statement)
{
    bool done = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("e2e-fault"));
        db.setDatabaseName(path);
        done = db.open() && QSqlQuery(db).exec(statement);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("e2e-fault"));
    return done;
}

} // namespace

class TstKioskEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void coversTheScreenWithoutPointer();
    void waitsForTheDatabaseThenFindsCodes();
    void frameButtonsLeaveTheWindowUp();
    void lookupErrorOpensNoWindow();
    void settingsDialogByKeys();

private:
    QProcessEnvironment childEnvironment() const;
    bool run(const QString &program,
             const QStringList &arguments,
             QString *output = nullptr,
             const QByteArray &input = {});
    bool xdotool(const QStringList &arguments, QString *output = nullptr);
    bool grab(QImage &image, const QString &name);
    int visibleWindows();
    bool settingsDialogShown();
    bool click(QPoint point);
    void typeCode(const QString &code);
    // Types code until the header shows a student (the program may still be connecting).
    bool typeUntilShown(const QString &code, QImage &shot);
    QString pointer();

    QTemporaryDir m_dir;
    QString m_xdotoolPath;
    QString m_display;
    QStringList m_codes;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_app;
    bool m_found = false;
    int m_shotNumber = 0;
};

QProcessEnvironment TstKioskEndToEnd::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    for (const char *name :
         {"WAYLAND_DISPLAY", "SESSION_MANAGER", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=") + QStringLiteral(RD_LSAN_SUPPRESSIONS));
    return env;
}

bool TstKioskEndToEnd::run(const QString &program,
                           const QStringList &arguments,
                           QString *output,
                           const QByteArray &input)
{
    QProcess process;
    dieWithParent(process);
    process.setProcessEnvironment(childEnvironment());
    process.setWorkingDirectory(m_dir.path());
    process.start(program, arguments);
    if (!input.isNull())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(StepTimeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TstKioskEndToEnd::xdotool(const QStringList &arguments, QString *output)
{
    return run(m_xdotoolPath, arguments, output);
}

void TstKioskEndToEnd::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotoolPath = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || m_xdotoolPath.isEmpty())
        QSKIP("Xvfb and xdotool are needed (scripts/install-deps installs them)");
    QVERIFY(m_dir.isValid());
    if (qEnvironmentVariableIntValue("RD_E2E_KEEP"))
        m_dir.setAutoRemove(false);
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("runtime")));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_xvfb = std::make_unique<QProcess>();
    dieWithParent(*m_xvfb);
    m_xvfb->start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QVERIFY(m_xvfb->waitForStarted(5000));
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

    // The school is made under another name: the program starts without its database file.
    QString summary;
    QVERIFY(run(QStringLiteral(RD_DEMO_DB_BIN),
                {QStringLiteral("--students"), QStringLiteral("30"),
                 m_dir.filePath(QStringLiteral("stored.sqlite"))},
                &summary));
    m_codes = QRegularExpression(QStringLiteral("Student codes to try: (.*)"))
                  .match(summary)
                  .captured(1)
                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY(m_codes.size() >= 3);
    QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(
        "[Database]\r\nProvider=MSAccess\r\n\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n"
        "\r\n[Kiosk]\r\nEnabled=1\r\nRetry Seconds=1\r\n");
    config.close();
    // In kiosk mode the menu asks for the administrator PIN; without one it does nothing.
    QVERIFY(run(QStringLiteral(RD_CHECK_BIN), {QStringLiteral("--set-admin-pin")}, nullptr,
                AdminPin.toUtf8() + '\n'));

    m_app = std::make_unique<QProcess>();
    dieWithParent(*m_app);
    m_app->setProcessEnvironment(childEnvironment());
    m_app->setWorkingDirectory(m_dir.path());
    m_app->setProcessChannelMode(QProcess::MergedChannels);
    m_app->start(QStringLiteral(RD_DISPLAY_BIN), {});
    QVERIFY(m_app->waitForStarted(5000));
    QString found;
    QVERIFY2(xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                      QStringLiteral("--onlyvisible"), QStringLiteral("--name"), WindowTitle},
                     &found),
             "the window did not appear");
}

void TstKioskEndToEnd::cleanupTestCase()
{
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->terminate();
        if (!m_app->waitForFinished(5000))
            m_app->kill();
        m_app->waitForFinished(3000);
    }
    if (m_app) {
        const QString output = QString::fromLocal8Bit(m_app->readAll());
        QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
    }
    if (m_xvfb) {
        m_xvfb->kill();
        m_xvfb->waitForFinished(3000);
    }
}

bool TstKioskEndToEnd::grab(QImage &image, const QString &name)
{
    const QString path = m_dir.filePath(
        QStringLiteral("%1-%2.png").arg(++m_shotNumber, 2, 10, QLatin1Char('0')).arg(name));
    if (!run(QStringLiteral(RD_GRAB_BIN), {path}))
        return false;
    image = QImage(path).convertToFormat(QImage::Format_RGB32);
    return image.size() == Screen.size();
}

int TstKioskEndToEnd::visibleWindows()
{
    QString found;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             WindowTitle},
            &found);
    return int(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

bool TstKioskEndToEnd::settingsDialogShown()
{
    QString found;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             WindowTitle},
            &found);
    for (const QString &id : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString geometry;
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &geometry);
        const auto value = [&](const char *key) {
            return QRegularExpression(QLatin1String(key) + QStringLiteral("=(\\d+)"))
                .match(geometry)
                .captured(1)
                .toInt();
        };
        if (qAbs(value("WIDTH") - SettingsSize.width()) <= 1 &&
            qAbs(value("HEIGHT") - SettingsSize.height()) <= 1)
            return true;
    }
    return false;
}

bool TstKioskEndToEnd::click(QPoint point)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"),
                    QString::number(point.x()), QString::number(point.y())}) &&
           xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// No windowfocus, no click: the keys go wherever the X server sends them.
void TstKioskEndToEnd::typeCode(const QString &code)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), code});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
}

bool TstKioskEndToEnd::typeUntilShown(const QString &code, QImage &shot)
{
    QElapsedTimer timer;
    timer.start();
    do {
        typeCode(code);
        QThread::msleep(500);
        if (!grab(shot, QStringLiteral("code-") + code))
            return false;
        if (brightPixels(shot, NameArea) > 100)
            return true;
    } while (timer.elapsed() < StepTimeoutMs);
    return false;
}

QString TstKioskEndToEnd::pointer()
{
#ifdef RD_CURSOR_BIN
    QString output;
    run(QStringLiteral(RD_CURSOR_BIN), {}, &output);
    return output.trimmed();
#else
    return QString();
#endif
}

void TstKioskEndToEnd::coversTheScreenWithoutPointer()
{
    QString found;
    QVERIFY(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), WindowTitle},
                    &found));
    const QString id = found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
    QString geometry;
    QVERIFY(
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &geometry));
    for (const auto &[key, value] : {std::pair{"X", 0}, {"Y", 0}, {"WIDTH", 1280}, {"HEIGHT", 800}})
        QVERIFY2(geometry.contains(QStringLiteral("%1=%2\n").arg(QLatin1String(key)).arg(value)),
                 qPrintable(geometry));
#ifndef RD_CURSOR_BIN
    QSKIP("x11-cursor was not built (libxfixes-dev)");
#endif
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("640"),
                     QStringLiteral("400")}));
    QCOMPARE(pointer(), QStringLiteral("blank"));
}

void TstKioskEndToEnd::waitsForTheDatabaseThenFindsCodes()
{
    QImage shot;
    QVERIFY(grab(shot, QStringLiteral("waiting")));
    QVERIFY2(amberPixels(shot, StatusArea) > 50, "no status line while the database is missing");
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("stored.sqlite")),
                        m_dir.filePath(QStringLiteral("demo.sqlite"))));
    QVERIFY2(typeUntilShown(m_codes.at(0), shot), "the typed code was never shown");
    QCOMPARE(amberPixels(shot, StatusArea), 0);
    QCOMPARE(visibleWindows(), 1);
    m_found = true;
}

void TstKioskEndToEnd::frameButtonsLeaveTheWindowUp()
{
    for (const int designX : {176, 202, 228}) // maximise, minimise, close
        QVERIFY(click(titleButton(designX)));
    QThread::msleep(500);
    QCOMPARE(m_app->state(), QProcess::Running);
    QCOMPARE(visibleWindows(), 1);
    coversTheScreenWithoutPointer();
}

void TstKioskEndToEnd::lookupErrorOpensNoWindow()
{
    if (!m_found)
        QSKIP("the database never opened");
    const QString path = m_dir.filePath(QStringLiteral("demo.sqlite"));
    QVERIFY(execOn(path, QStringLiteral("ALTER TABLE ComMPerson RENAME TO Gone")));
    typeCode(m_codes.at(1));
    QImage shot;
    QElapsedTimer timer;
    timer.start();
    do {
        QThread::msleep(300);
        QVERIFY(grab(shot, QStringLiteral("failure")));
    } while (amberPixels(shot, StatusArea) == 0 && timer.elapsed() < StepTimeoutMs);
    QVERIFY2(amberPixels(shot, StatusArea) > 50, "the failure is not on the status line");
    QCOMPARE(visibleWindows(), 1);

    QVERIFY(execOn(path, QStringLiteral("ALTER TABLE Gone RENAME TO ComMPerson")));
    QVERIFY(typeUntilShown(m_codes.at(2), shot));
    QCOMPARE(amberPixels(shot, StatusArea), 0);
}

void TstKioskEndToEnd::settingsDialogByKeys()
{
    const auto waitFor = [](const std::function<bool()> &condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < StepTimeoutMs)
            QThread::msleep(200);
        return condition();
    };
    // The menu, the PIN typed with no focus help, then the settings dialog.
    const auto openSettings = [&] {
        if (!click(titleButton(150)) || !waitFor([this] { return visibleWindows() == 2; }))
            return false;
        xdotool({QStringLiteral("type"), AdminPin});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return waitFor([this] { return settingsDialogShown(); });
    };
    QVERIFY2(openSettings(), "the settings dialog did not open");
#ifdef RD_CURSOR_BIN
    QVERIFY2(pointer().startsWith(QLatin1String("visible")), "no pointer over the dialog");
#endif
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY2(waitFor([this] { return visibleWindows() == 1; }), "Escape left the dialog open");
    {
        QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY2(!config.readAll().contains("MSSQL"), "Escape saved the settings");
    }

    QVERIFY2(openSettings(), "the settings dialog did not open again");
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY2(waitFor([this] { return visibleWindows() == 1; }), "Enter left the dialog open");
    QFile config(m_dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QByteArray saved = config.readAll();
    QVERIFY2(saved.contains("[MSSQL]") && saved.contains("Enabled=1"), saved.constData());
    // Back to the screen: the pointer hidden, the keyboard there.
#ifdef RD_CURSOR_BIN
    QTRY_COMPARE(pointer(), QStringLiteral("blank"));
#endif
    QImage shot;
    QVERIFY(typeUntilShown(m_codes.at(0), shot));
}

QTEST_GUILESS_MAIN(TstKioskEndToEnd)
#include "tst_kioskendtoend.moc"
