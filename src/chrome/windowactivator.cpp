#include "chrome/windowactivator.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

WindowActivator::WindowActivator(QWidget *mainWindow)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_reclaim(new QTimer(this))
{
    setObjectName(QStringLiteral("WindowActivator"));
    // A short pause lets a window we opened ourselves take the keyboard first.
    m_reclaim->setSingleShot(true);
    m_reclaim->setInterval(250);
    connect(m_reclaim, &QTimer::timeout, this, &WindowActivator::reclaim);
}

WindowActivator::~WindowActivator() = default;

bool WindowActivator::isOurWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
        return true;
    default:
        return false; // pop-up menus, tool tips and the like never hold the keyboard
    }
}

bool WindowActivator::otherWindowOpen(const QWidget *mainWindow, const QWidget *leaving)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows)
        if (window != mainWindow && window != leaving && isOurWindow(window) && window->isVisible())
            return true;
    return false;
}

void WindowActivator::windowShown(QWidget *window)
{
    if (isOurWindow(window))
        activateSoon(window);
}

void WindowActivator::windowHidden(QWidget *window)
{
    if (isOurWindow(window) && window != m_main)
        restoreKeyboard(window);
}

void WindowActivator::mainWindowDeactivated()
{
    if (m_hold)
        m_reclaim->start();
}

// Once the window is on the screen; the window system defers a request made before that.
void WindowActivator::activateSoon(QWidget *window)
{
    QTimer::singleShot(0, window, [window] {
        if (window->isVisible() && !window->isActiveWindow())
            window->activateWindow();
    });
}

// The modal dialog still open gets the keyboard, else the main window.
void WindowActivator::restoreKeyboard(const QWidget *leaving)
{
    QTimer::singleShot(0, this, [this, leaving] {
        QWidget *target = QApplication::activeModalWidget();
        if (target == leaving || (target && !target->isVisible()))
            target = nullptr;
        if (!target && m_main && m_main->isVisible() && !otherWindowOpen(m_main))
            target = m_main;
        if (target && !target->isActiveWindow())
            target->activateWindow();
    });
}

void WindowActivator::reclaim()
{
    if (!m_main || !m_main->isVisible() || m_main->isActiveWindow() || otherWindowOpen(m_main))
        return;
    m_main->raise();
    m_main->activateWindow();
}
