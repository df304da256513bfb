#include "chrome/titledrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

TitleDrag::TitleDrag(QWidget *window)
    : QObject(window)
    , m_window(window)
{}

void TitleDrag::attach(QWidget *source)
{
    source->installEventFilter(this);
}

bool TitleDrag::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // A widget takes a double click as a second press unless it handles it itself.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!m_allowed || m_allowed())
            press(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        move(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        release();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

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
