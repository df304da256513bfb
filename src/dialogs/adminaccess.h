#pragma once

#include "results/pinlockout.h"

#include <QObject>

class QWidget;

// The administrator PIN in front of the settings: asks for it when one is stored, shuts the way
// in for anybody at a kiosk without one, and keeps it shut for a while after wrong PINs.
class AdminAccess : public QObject
{
    Q_OBJECT

public:
    explicit AdminAccess(QWidget *window);

    // Whether the settings may open now. kiosk: the display runs unattended; storedPin: the
    // Admin PIN as Config.ini holds it; idleSeconds: how long the prompt waits for a key.
    bool admit(bool kiosk, const QString &storedPin, int idleSeconds);

    PinLockout &lockout() { return m_lockout; }

private:
    QWidget *m_window;
    PinLockout m_lockout;
};
