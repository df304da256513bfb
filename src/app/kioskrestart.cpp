/*
 * Watches the kiosk screen for size changes and, once the program is idle, asks the application to
 * end its loop so main starts it again with a new scale factor. screenChanged compares the size
 * fitted at start with the current one and starts or stops a poll, holding or releasing keys on
 * the screen; restartWhenIdle checks every 100 ms and hands the carried keys on. takeHandedKeys
 * and execAgain pass those keys between starts through one environment variable.
 */
#include "app/kioskrestart.h"

#include "app/resultsapplication.h"
#include "chrome/windowactivator.h"
#include "display/kioskguard.h"
#include "display/resultsscreen.h"
#include "results/sessionworker.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The keys one start hands to the next, in UTF-8.
const char HandedKeys[] = "RD_KIOSK_HANDED_KEYS";

#ifdef Q_OS_UNIX
// The process stays the same one; elsewhere a new process would leave whoever waits for this one.
constexpr bool CanStartAgain = true;
#else
// With this false, screenChanged never finds a restart needed, so nothing is polled or held.
constexpr bool CanStartAgain = false;
#endif

constexpr int PollMs = 100;

QSize primaryScreenSize()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().size() : QSize();
}

} // namespace

KioskRestart::KioskRestart(ResultsApplication &app,
                           ResultsScreen &screen,
                           KioskGuard &guard,
                           SessionWorker &session,
                           KioskScale::Choice scale)
    : QObject(&screen)
    , m_app(app)
    , m_screen(screen)
    , m_session(session)
    , m_scale(scale)
    , m_fitted(primaryScreenSize())
    , m_poll(new QTimer(this))
{
    setObjectName(QStringLiteral("KioskRestart"));
    // Counted from construction, so the first QuietMs after start count as not quiet.
    m_keys.start();
    m_poll->setInterval(PollMs);
    connect(m_poll, &QTimer::timeout, this, &KioskRestart::restartWhenIdle);
    connect(&guard, &KioskGuard::screenChanged, this, &KioskRestart::screenChanged);
    connect(&screen, &ResultsScreen::keyTyped, this, [this] { m_keys.restart(); });
}

KioskRestart::~KioskRestart() = default;

// A screen that comes back to its old size before the restart needs none.
void KioskRestart::screenChanged()
{
    // Acts only when the need changes: another size change that still needs a new factor does
    // nothing, and one back to the fitted size stops the poll and releases the held keys.
    const bool needed =
        CanStartAgain && KioskScale::needsNewFactor(m_scale, m_fitted, primaryScreenSize());
    if (needed == m_pending)
        return;
    m_pending = needed;
    if (needed) {
        m_screen.holdKeys();
        m_poll->start();
    } else {
        m_poll->stop();
        m_screen.releaseKeys();
    }
}

void KioskRestart::restartWhenIdle()
{
    if (!isIdle())
        return;
    m_poll->stop();
    // The poll is stopped before asking, so the timer does not ask again while the loop winds
    // down.
    m_app.requestRestart(m_screen.keysToCarryOver());
}

// No answer outstanding, nobody at a dialog, nobody in the middle of a code.
bool KioskRestart::isIdle() const
{
    return m_session.isIdle() && !m_screen.isLookingUp() && !QApplication::activeModalWidget() &&
           !QApplication::activePopupWidget() && !WindowActivator::otherWindowOpen(&m_screen) &&
           m_keys.elapsed() >= QuietMs;
}

QString KioskRestart::takeHandedKeys()
{
    const QString keys = qEnvironmentVariable(HandedKeys);
    qunsetenv(HandedKeys);
    // Read once and removed, so it is not passed on to anything this process starts; only the last
    // MaxHandedKeys characters are kept.
    return keys.right(MaxHandedKeys);
}

void KioskRestart::execAgain(const QByteArrayList &arguments, const QString &keys)
{
    if (keys.isEmpty())
        qunsetenv(HandedKeys);
    else
        qputenv(HandedKeys, keys.right(MaxHandedKeys).toUtf8());
#ifdef Q_OS_UNIX
    // A null-terminated argv whose pointers stay valid while arguments lives; execv tries this
    // process's own executable, then execvp the program name through PATH.
    std::vector<char *> argv;
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    ::execvp(argv.front(), argv.data());
#else
    Q_UNUSED(arguments);
#endif
    // Reached only when both exec calls failed, or where there are none; the keys are not left
    // behind in the environment.
    qunsetenv(HandedKeys);
}
