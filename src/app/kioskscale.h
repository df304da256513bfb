#pragma once

#include <QSize>

// How much the kiosk enlarges everything: the window was designed for 800 × 600, and on a big
// screen read from a few metres its 11-pixel text is too small. Qt scales the whole program
// (text, pictures, dialogs, input alike) by QT_SCALE_FACTOR, which it reads only when the
// application object is made; so the screen is measured first with a short-lived one.
class KioskScale
{
public:
    static constexpr int DesignHeight = 600;

    // The design's height enlarged to the screen's; never below 1.
    static double factorFor(QSize screenSize);
    // The primary screen's size in pixels, from an application object made and dropped for it;
    // empty when there is no screen.
    static QSize measurePrimaryScreen(int argc, char **argv);
    // Sets QT_SCALE_FACTOR for the application object to come, unless the user set a scaling
    // of their own. Returns the factor in force.
    static double apply(int argc, char **argv);
};
