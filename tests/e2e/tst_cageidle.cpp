// The kiosk under the Wayland kiosk compositor cage asks it not to blank the screen: cage runs
// headless (no screen at all), the display on Qt's native Wayland platform with libwayland's
// request log (WAYLAND_DEBUG=client) going to a file, and the test reads what went out on the
// wire. The kiosk creates an idle inhibitor for its own window's surface and destroys it at the
// end; the display outside kiosk mode never asks.
#include "e2esupport.h"
#include "runningasroot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <pwd.h>
#endif

namespace {

// cage refuses to run as root: as root, the test runs it as this user, made when missing.
const QString KioskUser = QStringLiteral("rdkiosk");
constexpr int StepTimeoutMs = 30000;

// One request of the log, e.g. " -> wl_surface@19.attach(wl_buffer@33, 0, 0)".
QString request(const QString &object, const QString &name, const QString &arguments)
{
    return QStringLiteral("-> ") + object + QLatin1Char('.') + name + QLatin1Char('(') + arguments;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The log's lines from the one that contains what on, or none.
QStringList linesFrom(const QStringList &lines, const QString &what)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).contains(what))
            return lines.mid(i);
    return {};
}

// The wl_surface that got an xdg_toplevel: the window's, as "wl_surface@N"; empty before that.
QString toplevelSurface(const QStringList &lines)
{
    static const QRegularExpression getXdgSurface(
        QStringLiteral(R"(-> xdg_wm_base@\d+\.get_xdg_surface\(new id (xdg_surface@\d+), )"
                       R"((wl_surface@\d+)\))"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = getXdgSurface.match(lines.at(i));
        if (!match.hasMatch())
            continue;
        const QString toplevel = request(match.captured(1), QStringLiteral("get_toplevel"), {});
        for (qsizetype j = i + 1; j < lines.size(); ++j)
            if (lines.at(j).contains(toplevel))
                return match.captured(2);
    }
    return {};
}

// Buffers the window's surface was given since the log began.
int framesOf(const QStringList &lines, const QString &surface)
{
    if (surface.isEmpty())
        return 0;
    return int(linesFrom(lines, surface)
                   .filter(request(surface, QStringLiteral("attach"), QStringLiteral("wl_buffer@")))
                   .size());
}

} // namespace

class TstCageIdle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void kioskInhibitsIdleForItsWindow();
    void kioskDestroysTheInhibitorAtTheEnd();
    void desktopModeNeverAsks();

private:
    void prepareFolder();
    void startCage(const QString &logName, const QStringList &displayArguments);
    void stopDisplay();
    QStringList log() const;

    E2e::Session m_files{{QSize(1024, 768), StepTimeoutMs, 60000, QStringLiteral("runtime"), {}}};
    QString m_cage;
    QString m_work;
    QString m_logPath;
    QString m_pidPath;
    bool m_asUser = false;
    std::unique_ptr<QProcess> m_session;
    QString m_inhibitor;
};

void TstCageIdle::initTestCase()
{
    m_cage = QStandardPaths::findExecutable(QStringLiteral("cage"));
    if (m_cage.isEmpty())
        QSKIP("cage is needed (Debian packages cage, xwayland and qt6-wayland; "
              "scripts/install-deps installs them)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty(),
             "cage needs Xwayland (Debian package xwayland)");
#ifndef RD_HAVE_WAYLAND_IDLE_INHIBIT
    QSKIP("the display was built without the Wayland idle inhibitor (Debian packages "
          "libwayland-dev, libwayland-bin, wayland-protocols, qt6-base-private-dev)");
#endif
    m_asUser = runningAsRoot();
#ifdef Q_OS_LINUX
    if (m_asUser && !::getpwnam(qPrintable(KioskUser)))
        QVERIFY(m_files.run(QStringLiteral("useradd"), {QStringLiteral("-m"), KioskUser}));
#endif
    prepareFolder();
}

void TstCageIdle::cleanup()
{
    if (QTest::currentTestFailed() && !m_logPath.isEmpty()) {
        const QStringList lines = log();
        qInfo().noquote() << "last lines of" << m_logPath << ":\n"
                          << lines.mid(qMax(0, int(lines.size()) - 40)).join(QLatin1Char('\n'));
    }
}

// The demo school with its Config.ini, and the program itself (the build tree may be closed to
// other users).
void TstCageIdle::prepareFolder()
{
    QDir dir(m_files.path());
    QVERIFY(dir.mkdir(QStringLiteral("work")) && dir.mkdir(QStringLiteral("runtime")));
    m_work = m_files.filePath(QStringLiteral("work"));
    QStringList codes;
    m_files.makeDemoSchool(m_work + QStringLiteral("/demo.sqlite"), codes);
    if (QTest::currentTestFailed())
        return;
    m_files.writeConfig(
        m_work, "[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n");
    const QString program = m_files.filePath(QStringLiteral("results-display"));
    QVERIFY(QFile::copy(QStringLiteral(RD_DISPLAY_BIN), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (m_asUser) {
        QVERIFY(m_files.run(QStringLiteral("chown"),
                            {QStringLiteral("-R"), KioskUser + QLatin1Char(':'), m_files.path()}));
        QFile::setPermissions(m_files.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther);
    }
    QFile::setPermissions(m_files.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// As the cage unit starts it, on wlroots' headless back end; a shell between cage and the display
// notes the display's process id and sends only the display's requests to the log.
void TstCageIdle::startCage(const QString &logName, const QStringList &displayArguments)
{
    m_logPath = m_files.filePath(logName + QStringLiteral(".log"));
    m_pidPath = m_files.filePath(logName + QStringLiteral(".pid"));
    const QStringList environment{
        QStringLiteral("PATH=/usr/bin:/bin"),
        QStringLiteral("HOME=") + m_files.path(),
        QStringLiteral("XDG_RUNTIME_DIR=") + m_files.filePath(QStringLiteral("runtime")),
        QStringLiteral("XDG_SESSION_TYPE=wayland"),
        QStringLiteral("WLR_BACKENDS=headless"),
        QStringLiteral("WLR_RENDERER=pixman"),
        QStringLiteral("QT_QPA_PLATFORM=wayland"),
        // Leaks of the Wayland and EGL client libraries are not ours to report here.
        QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
    };
    const QString shell = QStringLiteral(
        "echo $$ >\"$1\"; log=$2; shift 2; export WAYLAND_DEBUG=client; exec \"$@\" 2>\"$log\"");
    QStringList command{QStringLiteral("-i")};
    command << environment << m_cage << QStringLiteral("-d") << QStringLiteral("--")
            << QStringLiteral("/bin/sh") << QStringLiteral("-c") << shell << QStringLiteral("sh")
            << m_pidPath << m_logPath << m_files.filePath(QStringLiteral("results-display"))
            << displayArguments;
    QString program = QStringLiteral("env");
    if (m_asUser) {
        command.prepend(program);
        command = QStringList{QStringLiteral("-u"), KioskUser, QStringLiteral("--")} + command;
        program = QStringLiteral("runuser");
    }
    m_files.launch(m_session, program, command, m_work);
}

QStringList TstCageIdle::log() const
{
    return QString::fromLocal8Bit(readFile(m_logPath)).split(QLatin1Char('\n'));
}

// As results-display-kiosk --stop and systemd stop it: SIGTERM to the display; cage ends with it.
void TstCageIdle::stopDisplay()
{
    QVERIFY(m_session);
    QTRY_VERIFY_WITH_TIMEOUT(readFile(m_pidPath).trimmed().toInt() > 0, StepTimeoutMs);
#ifdef Q_OS_LINUX
    QCOMPARE(::kill(readFile(m_pidPath).trimmed().toInt(), SIGTERM), 0);
#endif
    QVERIFY2(m_session->waitForFinished(StepTimeoutMs), "cage did not end with the display");
    const QString output = QString::fromLocal8Bit(m_session->readAll());
    QVERIFY2(!output.contains(QLatin1String("Sanitizer")), qPrintable(output));
    QVERIFY2(!log().join(QLatin1Char('\n')).contains(QLatin1String("Sanitizer")),
             qPrintable(m_logPath));
}

// One inhibitor, made by the manager bound from the registry, for the surface of the toplevel.
void TstCageIdle::kioskInhibitsIdleForItsWindow()
{
    startCage(QStringLiteral("kiosk"), {QStringLiteral("--kiosk")});
    if (QTest::currentTestFailed())
        return;
    static const QRegularExpression createInhibitor(
        QStringLiteral(R"(-> (zwp_idle_inhibit_manager_v1@\d+)\.create_inhibitor\(new id )"
                       R"((zwp_idle_inhibitor_v1@\d+), (wl_surface@\d+)\))"));
    QRegularExpressionMatch match;
    const auto asked = [&] {
        match = createInhibitor.match(log().join(QLatin1Char('\n')));
        return match.hasMatch();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(asked(), "the kiosk sent no create_inhibitor", StepTimeoutMs);
    const QStringList lines = log();
    const qsizetype created = lines.indexOf(lines.filter(match.captured(0)).value(0));
    const QStringList before = lines.mid(0, created);
    // wl_registry.bind names the interface and the new object's id.
    const QString manager = match.captured(1);
    const QString bound =
        QStringLiteral("@") + manager.section(QLatin1Char('@'), 1) + QLatin1Char(')');
    QVERIFY2(!before.filter(QStringLiteral(".bind("))
                  .filter(QStringLiteral("\"zwp_idle_inhibit_manager_v1\""))
                  .filter(bound)
                  .isEmpty(),
             qPrintable(manager + QStringLiteral(" was not bound from the registry")));
    QCOMPARE(match.captured(3), toplevelSurface(before));
    QCOMPARE(lines.filter(QStringLiteral(".create_inhibitor(")).size(), 1);
    m_inhibitor = match.captured(2);
    qInfo().noquote() << lines.filter(QStringLiteral("-> ")).filter(QStringLiteral("idle"));
}

void TstCageIdle::kioskDestroysTheInhibitorAtTheEnd()
{
    QVERIFY(!m_inhibitor.isEmpty());
    const QString destroy = request(m_inhibitor, QStringLiteral("destroy"), {});
    QVERIFY(!log().join(QLatin1Char('\n')).contains(destroy));
    stopDisplay();
    QVERIFY2(log().join(QLatin1Char('\n')).contains(destroy),
             qPrintable(m_inhibitor + QStringLiteral(" was not destroyed at the end")));
}

// Outside kiosk mode the screen may go dark as the desktop says: once the window has drawn
// itself twice (the clock's second frame), nothing asked the compositor, nor bound its manager.
void TstCageIdle::desktopModeNeverAsks()
{
    startCage(QStringLiteral("desktop"), {});
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY2_WITH_TIMEOUT(framesOf(log(), toplevelSurface(log())) >= 2,
                              "the display outside kiosk mode drew no second frame", StepTimeoutMs);
    // The compositor's list of globals names the manager too: only requests count here.
    const QStringList asked = log().filter(QStringLiteral("-> ")).filter(QStringLiteral("idle"));
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
    stopDisplay();
}

QTEST_GUILESS_MAIN(TstCageIdle)
#include "tst_cageidle.moc"
