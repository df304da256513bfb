#pragma once

#include "display/kioskscale.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QString>

class KioskGuard;
class QTimer;
class ResultsApplication;
class ResultsScreen;
class SessionWorker;

// A kiosk whose screen changes size while it runs needs another scale factor, and Qt takes one
// only when the application object is made: the program starts itself again, in the same process
// (the launcher, cage and systemd see no exit). It waits until nothing is under way: no lookup,
// no dialog, no key for a moment. Keys typed meanwhile wait on the screen; the student shown and
// whatever was typed and not looked up are handed to the new start, which takes them before any
// key of its own. Keys typed in the moment between the old window and the new one reach no window
// and are lost: the quiet moment before the restart keeps a code from being cut there.
class KioskRestart : public QObject
{
    Q_OBJECT

public:
    // Keys come closer together than this within one code, from a person or a scanner.
    static constexpr int QuietMs = 1000;
    // At most this much typed text is handed on; far more than anybody types during a restart.
    static constexpr qsizetype MaxHandedKeys = 4096;

    KioskRestart(ResultsApplication &app,
                 ResultsScreen &screen,
                 KioskGuard &guard,
                 SessionWorker &session,
                 KioskScale::Choice scale);
    ~KioskRestart() override;

    bool isPending() const { return m_pending; }

    // What the program that started before this one handed over, taken out of the environment.
    static QString takeHandedKeys();
    // Runs the program again in this process with the arguments it was started with, the keys
    // handed on. Returns only when that failed.
    static void execAgain(const QByteArrayList &arguments, const QString &keys);

private:
    void screenChanged();
    void restartWhenIdle();
    bool isIdle() const;

    ResultsApplication &m_app;
    ResultsScreen &m_screen;
    SessionWorker &m_session;
    KioskScale::Choice m_scale;
    QSize m_fitted;
    QTimer *m_poll;
    QElapsedTimer m_keys; // since the last key
    bool m_pending = false;
};
