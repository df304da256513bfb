// results-display-check: run in the display's working directory, it checks that the display can
// work with the database Config.ini names, and prints one line per check.

#include "app/consoleinput.h"
#include "app/consoleoutput.h"
#include "data/adminpin.h"
#include "data/apperror.h"
#include "data/displaysettings.h"
#include "data/schooldatabase.h"
#include "doctor/databasedoctor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>
#include <optional>

namespace {

void print(FILE *stream, const QString &text)
{
    ConsoleOutput::write(stream, text + QLatin1Char('\n'));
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
    parser.addOption(
        QCommandLineOption(QStringLiteral("set-admin-pin"),
                           QStringLiteral("ตั้ง PIN ผู้ดูแล (%1 ใน Config.ini) อย่างน้อย %2 ตัวอักษร; "
                                          "ถ้าอินพุตไม่ใช่เทอร์มินัล อ่าน PIN จากบรรทัดแรก")
                               .arg(DisplaySettings::KioskAdminPinKey.text())
                               .arg(AdminPin::MinLength)));
}

void prompt(const QString &text)
{
    ConsoleOutput::write(stderr, text);
}

// The PIN, asked twice at a terminal; from a pipe or a file the first line is the PIN.
std::optional<QString> readNewPin(QString &problem)
{
    ConsoleInput input;
    const QString tooShort = QStringLiteral("PIN ต้องยาว %1 ถึง %2 ตัวอักษร; ไม่ได้เปลี่ยน PIN")
                                 .arg(AdminPin::MinLength)
                                 .arg(AdminPin::MaxLength);
    if (!ConsoleInput::isTerminal()) {
        const std::optional<QString> pin = input.readLine();
        if (!pin || !AdminPin::isAcceptable(*pin)) {
            problem = pin ? tooShort : QStringLiteral("ไม่ได้รับ PIN จากอินพุต; ไม่ได้เปลี่ยน PIN");
            return std::nullopt;
        }
        return pin;
    }
    prompt(QStringLiteral("PIN ผู้ดูแลใหม่: "));
    const std::optional<QString> pin = input.readSecretLine();
    if (!pin || !AdminPin::isAcceptable(*pin)) {
        problem = pin ? tooShort : QStringLiteral("ไม่ได้ป้อน PIN; ไม่ได้เปลี่ยน PIN");
        return std::nullopt;
    }
    prompt(QStringLiteral("ป้อน PIN อีกครั้ง: "));
    const std::optional<QString> again = input.readSecretLine();
    if (again != pin) {
        problem = QStringLiteral("PIN สองครั้งไม่ตรงกัน; ไม่ได้เปลี่ยน PIN");
        return std::nullopt;
    }
    return pin;
}

int setAdminPin()
{
    QString problem;
    const std::optional<QString> pin = readNewPin(problem);
    if (!pin)
        return cannotRun(problem);
    const QString configPath = SchoolDatabase::joinPath(
        QDir::toNativeSeparators(QDir::currentPath()), QStringLiteral("Config.ini"));
    AdminPin::store(configPath, AdminPin::hash(*pin));
    print(stdout, QStringLiteral("ตั้ง PIN ผู้ดูแลแล้ว (%1 ใน %2); มีผลเมื่อเริ่มจอแสดงผลครั้งต่อไป")
                      .arg(DisplaySettings::KioskAdminPinKey.text(), configPath));
    return DatabaseDoctor::ExitHolds;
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
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("results-display-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RD_VERSION));
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return cannotRun(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        print(stdout, parser.helpText());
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
    if (parser.isSet(QStringLiteral("set-admin-pin"))) {
        if (parser.isSet(QStringLiteral("code")))
            return cannotRun(QStringLiteral("ใช้ --set-admin-pin กับ --code พร้อมกันไม่ได้"));
        try {
            return setAdminPin();
        } catch (const AppError &error) {
            return cannotRun(error.message());
        }
    }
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
