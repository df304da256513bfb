/*
 * Watches the whole application through an event filter and keeps, in order, each shown widget's
 * object name, class name and whether it was a window. A QCoreApplication must exist before
 * construction and after destruction.
 */
#include "showrecorder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

ShowRecorder::ShowRecorder()
{
    QCoreApplication::instance()->installEventFilter(this);
}

ShowRecorder::~ShowRecorder()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

QStringList ShowRecorder::objectNames() const
{
    QStringList names;
    for (const Shown &shown : m_shown)
        names << shown.objectName;
    return names;
}

QStringList ShowRecorder::windowsOtherThan(const char *className) const
{
    QStringList names;
    for (const Shown &shown : m_shown)
        if (shown.window && shown.className != QLatin1String(className))
            names << shown.className;
    return names;
}

bool ShowRecorder::eventFilter(QObject *watched, QEvent *event)
{
    // isWindow() is read at show time; duplicates are kept, one entry per show.
    if (event->type() == QEvent::Show && watched->isWidgetType())
        m_shown.append({watched->objectName(),
                        QString::fromLatin1(watched->metaObject()->className()),
                        static_cast<QWidget *>(watched)->isWindow()});
    // Returning false lets every event reach its widget unchanged.
    return false;
}
