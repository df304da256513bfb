#pragma once

#include <QSize>

// How much the kiosk enlarges everything: the window was designed for 800 × 600, and on a big
// screen read from a few metres its 11-pixel text is too small. Qt scales the whole program
// (text, pictures, dialogs, input alike) by QT_SCALE_FACTOR, which it reads only when the
// application object is made; so the screen is measured first with a short-lived one.
class KioskScale
{
public:
    static constexpr QSize DesignSize{800, 600};

    // A factor and the window's size in scaled pixels that cover the screen exactly.
    struct Fit
    {
        double factor = 1.0;
        QSize scaledSize;
    };

    // The design enlarged as far as the screen's width and height both allow (never below 1), so
    // that every column fits; what is left over in one direction is extra room for the term boxes.
    // The factor is nudged (by less than a thousandth) so that a whole number of scaled pixels
    // makes exactly the screen's pixels in both directions: Qt rounds a scaled size to whole
    // device pixels, and 1067 × 1.8 is 1921.
    static Fit fitFor(QSize screenSize);
    static double factorFor(QSize screenSize) { return fitFor(screenSize).factor; }
    // The primary screen's size in pixels, from an application object made and dropped for it;
    // empty when there is no screen.
    static QSize measurePrimaryScreen(int argc, char **argv);
    // Sets QT_SCALE_FACTOR for the application object to come, unless the user set a scaling
    // of their own. Returns the factor in force.
    static double apply(int argc, char **argv);
    // Whether QT_SCALE_FACTOR in this process is the one apply() chose (not the user's).
    static bool isOwnFactor();
};
