#include "display/kioskguard.h"

#include "chrome/windowactivator.h"
#include "display/resultsscreen.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

KioskGuard::KioskGuard(ResultsScreen *screen)
    : QObject(screen)
    , m_screen(screen)
{
    setObjectName(QStringLiteral("KioskGuard"));
    m_screen->setKiosk(true);
    hidePointer(true);
    followPrimaryScreen();
    connect(qApp, &QGuiApplication::screenAdded, this, &KioskGuard::coverSoon);
    connect(qApp, &QGuiApplication::screenRemoved, this, &KioskGuard::coverSoon);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &KioskGuard::coverSoon);
    qApp->installEventFilter(this);
    cover();
}

KioskGuard::~KioskGuard()
{
    qApp->removeEventFilter(this);
    hidePointer(false);
}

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
    });
}

bool KioskGuard::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
        watched->isWidgetType() && watched != m_screen) {
        const auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow()) {
            const QWidget *leaving = event->type() == QEvent::Hide ? widget : nullptr;
            updatePointer(leaving);
        }
    }
    return false;
}

// Visible while someone has to use a dialog (settings, PIN) with the mouse; hidden otherwise.
void KioskGuard::updatePointer(const QWidget *leaving)
{
    hidePointer(!WindowActivator::otherWindowOpen(m_screen, leaving));
}

void KioskGuard::hidePointer(bool hide)
{
    if (hide == m_pointerHidden)
        return;
    m_pointerHidden = hide;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
