#include "display/kioskscale.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Set beside QT_SCALE_FACTOR when the kiosk chose it, so a restarted kiosk measures again.
const char OwnFactorMark[] = "RD_KIOSK_SCALE_FACTOR";

// The factors for which `scaled` pixels round to exactly `device` pixels: [low, high).
struct Range
{
    double low;
    double high;
};

Range exactRange(int device, int scaled)
{
    return {(device - 0.5) / scaled, (device + 0.5) / scaled};
}

} // namespace

KioskScale::Fit KioskScale::fitFor(QSize screenSize)
{
    const double nominal = std::min(double(screenSize.width()) / DesignSize.width(),
                                    double(screenSize.height()) / DesignSize.height());
    if (nominal <= 1.0 || screenSize.isEmpty())
        return {1.0, screenSize};
    // The smallest scaled size at or above the nominal one whose ranges meet: the largest factor.
    const int firstWidth = int(std::floor(screenSize.width() / nominal));
    const int firstHeight = int(std::floor(screenSize.height() / nominal));
    Fit best{1.0, screenSize};
    for (int width = std::max(firstWidth, DesignSize.width()); width < firstWidth + 64; ++width) {
        const Range across = exactRange(screenSize.width(), width);
        for (int height = std::max(firstHeight, DesignSize.height()); height < firstHeight + 64;
             ++height) {
            const Range down = exactRange(screenSize.height(), height);
            const double low = std::max(across.low, down.low);
            const double high = std::min(across.high, down.high);
            const double factor = (low + high) / 2;
            if (low < high && factor > best.factor)
                best = {factor, QSize(width, height)};
        }
    }
    return best;
}

QSize KioskScale::measurePrimaryScreen(int argc, char **argv)
{
    // The application object takes Qt's options out of the list it is given: give it a copy.
    std::vector<char *> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QGuiApplication probe(count, arguments.data());
    const QScreen *screen = QGuiApplication::primaryScreen();
    // In device-independent pixels: the platform's own scaling stays under ours.
    return screen ? screen->geometry().size() : QSize();
}

KioskScale::Choice KioskScale::apply(int argc, char **argv)
{
    // A kiosk that restarts itself after the screen changed measures again.
    if (isOwnFactor()) {
        qunsetenv("QT_SCALE_FACTOR");
        qunsetenv(OwnFactorMark);
    }
    for (const char *userScaling :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING"}) {
        if (qEnvironmentVariableIsSet(userScaling))
            return {qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                        ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                        : 1.0,
                    false};
    }
    const double factor = factorFor(measurePrimaryScreen(argc, argv));
    if (factor > 1.0) {
        const QByteArray text = QByteArray::number(factor, 'g', 12);
        qputenv("QT_SCALE_FACTOR", text);
        qputenv(OwnFactorMark, text);
    }
    return {factor, true};
}

bool KioskScale::needsNewFactor(const Choice &choice, QSize fitted, QSize now)
{
    if (!choice.own || now.isEmpty() || now == fitted)
        return false;
    if (choice.factor == 1.0)
        return factorFor(now) != 1.0;
    return true;
}

bool KioskScale::isOwnFactor()
{
    return qEnvironmentVariableIsSet(OwnFactorMark) &&
           qgetenv(OwnFactorMark) == qgetenv("QT_SCALE_FACTOR");
}
