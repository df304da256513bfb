#include "app/kioskscale.h"

#include <QGuiApplication>
#include <QScreen>

#include <vector>

double KioskScale::factorFor(QSize screenSize)
{
    // Exactly the ratio: the screen is then exactly 600 scaled pixels high, and a window that
    // covers it comes out at the screen's own size (a rounded factor leaves a row or two over).
    if (screenSize.height() <= DesignHeight)
        return 1.0;
    return double(screenSize.height()) / DesignHeight;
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

double KioskScale::apply(int argc, char **argv)
{
    for (const char *userScaling :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING"}) {
        if (qEnvironmentVariableIsSet(userScaling))
            return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                       ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                       : 1.0;
    }
    const double factor = factorFor(measurePrimaryScreen(argc, argv));
    if (factor > 1.0)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(factor, 'g', 12));
    return factor;
}
