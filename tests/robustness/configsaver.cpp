// Saves the settings dialog's six keys into Config.ini of the working directory over and over,
// alternating two complete sets, until it is killed; says "saved" after each save.
#include "data/displaysettings.h"

#include <QDir>

#include <cstdio>

namespace {

DisplaySettings settingsSet(char set)
{
    const QString tag = QString(QLatin1Char(set));
    DisplaySettings settings;
    settings.provider =
        set == 'a' ? DisplaySettings::AccessProvider : DisplaySettings::SqlServerProvider;
    settings.databaseFile = tag + QStringLiteral("-file.sqlite");
    settings.server = tag + QStringLiteral("-server");
    settings.databaseName = tag + QStringLiteral("-database");
    settings.userId = tag + QStringLiteral("-user");
    settings.password = tag + QStringLiteral("-password");
    return settings;
}

} // namespace

int main()
{
    const QString path = QDir::current().filePath(QStringLiteral("Config.ini"));
    for (unsigned long i = 0;; ++i) {
        settingsSet(i % 2 == 0 ? 'b' : 'a').write(path);
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
}
