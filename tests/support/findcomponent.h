#pragma once

#include <QObject>
#include <QWidget>

// The child of that object name below parent. A missing one ends the test program: the designed
// form lost a component, and every check of it would crash.
template <typename T = QWidget> T *findComponent(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no component %s", name);
    return found;
}
