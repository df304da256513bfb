#pragma once

#include <QObject>

// Keeps the screen from going dark while it lives: the desktop's screen-saver inhibit over
// D-Bus (org.freedesktop.ScreenSaver) where the build has QtDBus and a desktop answers, the
// display-required state on Windows. A bare X server has neither: its blanking is switched off
// in the session start (xset s off -dpms).
class ScreenSaverInhibitor : public QObject
{
    Q_OBJECT

public:
    explicit ScreenSaverInhibitor(QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // The desktop or the system took the request (a D-Bus answer arrives later).
    bool isInhibiting() const { return m_inhibiting; }

private:
    void inhibit();
    void release();

    unsigned m_cookie = 0;
    bool m_inhibiting = false;
};
