// results-display-check: run in the display's working directory, it checks that the display can
// work with the database Config.ini names, and prints one line per check.

#include "data/displaysettings.h"
#include "doctor/databasedoctor.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <exception>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int cannotRun(const QString &message)
{
    print(stderr, QStringLiteral("results-display-check: ") + message);
    return DatabaseDoctor::ExitCannotRun;
}

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("ตรวจว่าจอแสดงผลการเรียนใช้ฐานข้อมูลที่ Config.ini ระบุได้ "
                       "(เรียกในโฟลเดอร์ที่จอแสดงผลทำงาน)\n"
                       "รหัสออก: 0 ผ่านทุกข้อ, 1 มีข้อที่ไม่ผ่าน, 2 ทำงานไม่ได้"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(QStringLiteral("code"),
                                        QStringLiteral("แสดงสิ่งที่จอจะแสดงเมื่อป้อนรหัสนักเรียนนี้"),
                                        QStringLiteral("CODE")));
}

QString helpText(const QCommandLineParser &parser)
{
    return parser.helpText() +
           QStringLiteral("  --set-admin-pin  ตั้ง PIN ผู้ดูแลจอ kiosk (%1 ใน Config.ini)\n")
               .arg(DisplaySettings::KioskAdminPinKey.text());
}

int check(const QString &code)
{
    DatabaseDoctor doctor;
    doctor.setStudentCode(code);
    const QList<DatabaseDoctor::Line> lines = doctor.run();
    for (const DatabaseDoctor::Line &line : lines)
        print(stdout, DatabaseDoctor::formatted(line));
    print(stdout, DatabaseDoctor::summary(lines));
    return DatabaseDoctor::exitCode(lines);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("results-display-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RD_VERSION));
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return cannotRun(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        print(stdout, helpText(parser));
        return DatabaseDoctor::ExitHolds;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion());
        return DatabaseDoctor::ExitHolds;
    }
    if (!parser.positionalArguments().isEmpty())
        return cannotRun(QStringLiteral("ไม่รู้จัก %1 (ดู --help)")
                             .arg(parser.positionalArguments().join(QLatin1Char(' '))));
    const QString code = parser.value(QStringLiteral("code"));
    if (parser.isSet(QStringLiteral("code")) && code.isEmpty())
        return cannotRun(QStringLiteral("--code ต้องมีรหัสนักเรียน"));
    try {
        return check(code);
    } catch (const std::exception &error) {
        return cannotRun(QString::fromUtf8(error.what()));
    } catch (...) {
        return cannotRun(QStringLiteral("เกิดข้อผิดพลาดภายใน"));
    }
}
