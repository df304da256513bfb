#include "app/displayoptions.h"

#include <QCommandLineParser>

#include <algorithm>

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

// The arguments without Qt's own options; false when one of them lacks its value.
bool withoutQtOptions(const QStringList &arguments, QStringList &ours, QString &error)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool takesNext = false;
        if (i == 0 || !isQtOption(argument, takesNext)) {
            ours << argument;
            continue;
        }
        if (takesNext && ++i >= arguments.size()) {
            error = QStringLiteral("%1 ต้องมีค่า").arg(argument);
            return false;
        }
    }
    return true;
}

// How an option is typed: -h for a one-letter name, --help for a longer one.
bool spells(const QString &argument, const QCommandLineOption &option)
{
    for (const QString &name : option.names()) {
        const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        if (argument == dashes + name)
            return true;
    }
    return false;
}

// The first argument that none of the options spells, as typed.
QString firstUnknown(const QStringList &arguments, const QList<QCommandLineOption> &options)
{
    for (const QString &argument : arguments.mid(1)) {
        const bool spelled = std::any_of(options.begin(), options.end(), [&](const auto &option) {
            return spells(argument, option);
        });
        if (!spelled)
            return argument;
    }
    return {};
}

} // namespace

// Help and the version win over anything else on the line, as with results-display-check.
DisplayOptions DisplayOptions::parse(const QStringList &arguments)
{
    DisplayOptions options;
    QStringList ours;
    if (!withoutQtOptions(arguments, ours, options.error)) {
        options.action = Action::Refuse;
        return options;
    }
    QCommandLineParser parser;
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption kiosk(QStringLiteral("kiosk"));
    parser.addOption(kiosk);
    const bool known = parser.parse(ours) && parser.positionalArguments().isEmpty();
    options.kiosk = parser.isSet(kiosk);
    if (parser.isSet(help)) {
        options.action = Action::Help;
    } else if (parser.isSet(version)) {
        options.action = Action::Version;
    } else if (!known) {
        options.action = Action::Refuse;
        options.error = QStringLiteral("ไม่รู้จัก %1").arg(firstUnknown(ours, {help, version, kiosk}));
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
