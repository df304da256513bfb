/*
 * Loads Qt's Thai catalogue from the program's resources and installs it for the whole
 * application.
 */
#include "data/thaitranslation.h"

#include <QCoreApplication>
#include <QTranslator>

const char *const ThaiTranslation::ResourcePath = ":/translations/qt_th.qm";

bool ThaiTranslation::install(QCoreApplication &app)
{
    // Parented to the application so it lives as long as it is installed.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QString::fromLatin1(ResourcePath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
