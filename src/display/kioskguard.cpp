#include "display/kioskguard.h"

#include "display/resultsscreen.h"
#include "display/x11windowkeeper.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

KioskGuard::KioskGuard(ResultsScreen *screen)
    : QObject(screen)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("KioskGuard"));
    m_screen->setKiosk(true);
    new X11WindowKeeper(m_screen);
    followPrimaryScreen();
    connect(qApp, &QGuiApplication::screenAdded, this, &KioskGuard::coverSoon);
    connect(qApp, &QGuiApplication::screenRemoved, this, &KioskGuard::coverSoon);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &KioskGuard::coverSoon);
    cover();
}

KioskGuard::~KioskGuard() = default;

// Full-screen for a window manager, the screen's whole geometry for a bare X server that has
// none; panels and taskbars are covered too.
void KioskGuard::cover()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    m_screen->setWindowState(m_screen->windowState() | Qt::WindowFullScreen);
    m_screen->setGeometry(primary->geometry());
}

void KioskGuard::followPrimaryScreen()
{
    disconnect(m_geometryWatch);
    if (QScreen *primary = QGuiApplication::primaryScreen())
        m_geometryWatch = connect(primary, &QScreen::geometryChanged, this, &KioskGuard::coverSoon);
}

// After the platform has settled which screen is where.
void KioskGuard::coverSoon()
{
    QTimer::singleShot(0, this, [this] {
        followPrimaryScreen();
        cover();
        emit screenChanged();
    });
}
