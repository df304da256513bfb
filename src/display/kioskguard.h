#pragma once

#include <QMetaObject>
#include <QObject>

class QScreen;
class QWidget;
class ResultsScreen;

// Kiosk mode around the results screen: the window covers the whole primary screen from the
// start and again after a screen is plugged in or out or changes its resolution. The pointer
// (hidden from the first frame, shown only while a dialog of ours is open) and the keyboard are
// the screen's input router's.
class KioskGuard : public QObject
{
    Q_OBJECT

public:
    // Call before the screen is first shown. Puts the screen in kiosk mode
    // (ResultsScreen::setKiosk).
    explicit KioskGuard(ResultsScreen *screen);
    ~KioskGuard() override;

    void cover();

signals:
    // The window covers the primary screen again after it changed (resolution, plugged, swapped).
    void screenChanged();

private:
    void followPrimaryScreen();
    void coverSoon();

    ResultsScreen *m_screen;
    QMetaObject::Connection m_geometryWatch;
};
