// skin-pictures: draws the pictures of the window skin and saves them as PNG files.
//
//   skin-pictures [output-folder]
//
// Without an argument the pictures go to src/chrome/pictures of the source tree. The output
// is the same byte for byte on every run with the same Qt and fonts.

#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QSet>

#include <cstdio>

using namespace SkinPictures;

namespace {

bool save(const QDir &folder, const Picture &picture)
{
    QImage image = picture.image;
    // Fixed resolution so the files do not depend on the screen.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    const QString path = folder.filePath(picture.name + QStringLiteral(".png"));
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "skin-pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Text needs a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() > 2 || (arguments.size() == 2 && arguments.at(1).startsWith('-'))) {
        std::fprintf(stderr, "usage: skin-pictures [output-folder]\n");
        return 2;
    }
    const QString output =
        arguments.size() == 2 ? arguments.at(1) : QStringLiteral(SKIN_PICTURES_DEFAULT_OUTPUT);
    QDir folder(output);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "skin-pictures: cannot create %s\n", qPrintable(output));
        return 1;
    }

    PictureList pictures;
    addFramePictures(pictures);
    addButtonPictures(pictures);
    addArtPictures(pictures);

    QSet<QString> names;
    bool ok = true;
    for (const Picture &picture : pictures) {
        if (names.contains(picture.name)) {
            std::fprintf(stderr, "skin-pictures: %s drawn twice\n", qPrintable(picture.name));
            ok = false;
            continue;
        }
        names.insert(picture.name);
        ok = save(folder, picture) && ok;
    }
    std::printf("skin-pictures: %d pictures in %s\n", int(names.size()),
                qPrintable(QDir::cleanPath(folder.absolutePath())));
    return ok ? 0 : 1;
}
