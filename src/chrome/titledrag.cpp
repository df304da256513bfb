#include "chrome/titledrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

void TitleDrag::press(const QMouseEvent *event)
{
    QWindow *handle = m_window->windowHandle();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && handle) {
        handle->startSystemMove();
        return;
    }
    m_dragging = true;
    m_dragX = int(event->position().x());
    m_dragY = int(event->position().y());
}

// Vertical first, then horizontal, each at once; nothing keeps the window on the screen.
void TitleDrag::move(const QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_window->move(m_window->x(), m_window->y() + int(event->position().y()) - m_dragY);
    m_window->move(m_window->x() + int(event->position().x()) - m_dragX, m_window->y());
}
