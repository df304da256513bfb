#include "app/displayoptions.h"

namespace {

// Qt's own options, which the application object takes out of the command line.
const QStringList QtOptionsWithValue{
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),     QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("geometry")};
const QStringList QtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                          QStringLiteral("nograb"), QStringLiteral("dograb"),
                          QStringLiteral("sync")};

// Qt takes its options with one dash or two, and a value after '=' or as the next argument.
bool isQtOption(const QString &argument, bool &takesNext)
{
    takesNext = false;
    if (!argument.startsWith(QLatin1Char('-')))
        return false;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0)
        return QtOptionsWithValue.contains(name.left(equals));
    if (QtOptionsWithValue.contains(name)) {
        takesNext = true;
        return true;
    }
    return QtFlags.contains(name) || name.startsWith(QLatin1String("qmljsdebugger="));
}

} // namespace

DisplayOptions DisplayOptions::parse(const QStringList &arguments)
{
    DisplayOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool takesNext = false;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.action = Action::Help;
            return options;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            options.action = Action::Version;
            return options;
        }
        if (argument == QLatin1String("--kiosk")) {
            options.kiosk = true;
        } else if (isQtOption(argument, takesNext)) {
            if (takesNext && ++i >= arguments.size()) {
                options.action = Action::Refuse;
                options.error = QStringLiteral("%1 ต้องมีค่า").arg(argument);
                return options;
            }
        } else {
            options.action = Action::Refuse;
            options.error = QStringLiteral("ไม่รู้จัก %1").arg(argument);
            return options;
        }
    }
    return options;
}

DisplayOptions DisplayOptions::parse(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parse(arguments);
}

QString DisplayOptions::usage()
{
    return QStringLiteral("วิธีใช้: results-display [--kiosk]\n"
                          "แสดงผลการเรียนเมื่อนักเรียนป้อนรหัส อ่าน Config.ini ในโฟลเดอร์ที่โปรแกรมทำงาน\n"
                          "\n"
                          "ตัวเลือก:\n"
                          "  --kiosk        ทำงานในโหมดตู้บริการ (kiosk)\n"
                          "  -h, --help     แสดงวิธีใช้นี้\n"
                          "  -v, --version  แสดงรุ่นของโปรแกรม\n");
}

QString DisplayOptions::versionText()
{
    return QStringLiteral("results-display " RD_VERSION);
}
