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
    // What apply() settled: the factor in force, and whether the kiosk chose it (no scaling of
    // the user's own in the environment).
    struct Choice
    {
        double factor = 1.0;
        bool own = false;
    };
    // Sets QT_SCALE_FACTOR for the application object to come, unless the user set a scaling
    // of their own.
    static Choice apply(int argc, char **argv);
    // Whether the primary screen, which measured `fitted` scaled pixels when the program started
    // and measures `now`, needs another factor than the one in force. Qt takes a factor only
    // when the application object is made, so another factor means another start. The user's
    // own scaling stays; at a factor of 1 scaled pixels are the screen's own, so the fit can be
    // worked out; an enlarged screen of another size is almost never an exact fit any more.
    static bool needsNewFactor(const Choice &choice, QSize fitted, QSize now);
    // Whether QT_SCALE_FACTOR in this process is the one apply() chose (not the user's).
    static bool isOwnFactor();
};
