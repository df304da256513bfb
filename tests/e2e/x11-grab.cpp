// Saves a picture of an X screen, of one window on it, or of a rectangle of the screen, as PNG.
//
//   x11-grab OUT.png                     the whole screen
//   x11-grab OUT.png --window ID         one window (ID as xdotool prints it, decimal or 0x...)
//   x11-grab OUT.png --rect X,Y,W,H      a rectangle of the screen
//
// Always runs on the xcb platform, on the display in DISPLAY.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace {

int usage()
{
    QTextStream(stderr) << "usage: x11-grab OUT.png [--window ID | --rect X,Y,W,H]\n";
    return 2;
}

bool parseRect(const QString &text, QRect &rect)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    rect = QRect(values[0], values[1], values[2], values[3]);
    return rect.isValid();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() == 2 || arguments.size() > 3)
        return usage();

    const QString out = arguments.at(0);
    WId window = 0;
    QRect rect;
    if (arguments.size() == 3) {
        bool ok = false;
        if (arguments.at(1) == QLatin1String("--window"))
            window = WId(arguments.at(2).toULongLong(&ok, 0));
        else if (arguments.at(1) == QLatin1String("--rect"))
            ok = parseRect(arguments.at(2), rect);
        if (!ok)
            return usage();
    }

    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        QTextStream(stderr) << "x11-grab: no screen\n";
        return 1;
    }
    QPixmap picture = rect.isValid()
                          ? screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                          : screen->grabWindow(window);
    if (picture.isNull()) {
        QTextStream(stderr) << "x11-grab: nothing grabbed\n";
        return 1;
    }
    if (!picture.toImage().convertToFormat(QImage::Format_RGB32).save(out, "PNG")) {
        QTextStream(stderr) << "x11-grab: cannot write " << out << '\n';
        return 1;
    }
    return 0;
}
