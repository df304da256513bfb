#pragma once

#include <QObject>
#include <QPointer>

class QTimer;
class QWidget;

// Gives the keyboard to the program's windows where nothing else would: without a window
// manager a window that is shown never becomes active, and the keyboard a closed dialog had goes
// to the screen's root, so typed codes would reach nobody until someone clicked. Whoever watches
// the application's windows (the display's input router) tells it what they do.
class WindowActivator : public QObject
{
    Q_OBJECT

public:
    // mainWindow is the one that gets the keyboard back when a dialog or message closes.
    explicit WindowActivator(QWidget *mainWindow);
    ~WindowActivator() override;

    void windowShown(QWidget *window);
    void windowHidden(QWidget *window);
    void mainWindowDeactivated();

    // Takes the keyboard back whenever the main window loses it while no other window of ours
    // is open (kiosk mode).
    void setHoldFocus(bool hold) { m_hold = hold; }
    bool holdsFocus() const { return m_hold; }

    // Another visible window of the application besides the main one.
    static bool otherWindowOpen(const QWidget *mainWindow, const QWidget *leaving = nullptr);
    // A window that can hold the keyboard; pop-up menus, tool tips and the like cannot.
    static bool isOurWindow(const QWidget *widget);

private:
    void activateSoon(QWidget *window);
    void restoreKeyboard(const QWidget *leaving);
    void reclaim();

    QPointer<QWidget> m_main;
    QTimer *m_reclaim;
    bool m_hold = false;
};
