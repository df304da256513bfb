// results-display-check: run in the display's working directory, it checks that the display can
// work with the database Config.ini names, and prints one line per check.

#include "app/checkoptions.h"
#include "app/consoleinput.h"
#include "app/consoleoutput.h"
#include "data/adminpin.h"
#include "data/apperror.h"
#include "data/displaysettings.h"
#include "data/mingwruntime.h"
#include "data/thaitranslation.h"
#include "doctor/databasedoctor.h"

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

void prompt(const QString &text)
{
    ConsoleOutput::write(stderr, text);
}

// The PIN, asked twice at a terminal; from a pipe or a file the first line is the PIN.
std::optional<QString> readNewPin(QString &problem)
{
    ConsoleInput input;
    // The message is built once and used on both the piped path and the terminal path whenever a
    // line arrives but AdminPin::isAcceptable rejects it. It names the allowed range from
    // MinLength to MaxLength.
    const QString tooShort = QStringLiteral("PIN ต้องยาว %1 ถึง %2 ตัวอักษร; ไม่ได้เปลี่ยน PIN")
                                 .arg(AdminPin::MinLength)
                                 .arg(AdminPin::MaxLength);
    // A pipe or a file gives no second entry to compare against, so the first line alone decides
    // the PIN.
    if (!ConsoleInput::isTerminal()) {
        const std::optional<QString> pin = input.readLine();
        if (!pin || !AdminPin::isAcceptable(*pin)) {
            // A nullopt from readLine means the input ended before any line. A line that came but
            // was rejected gets the length message instead.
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
    // The comparison is between two optionals, so reaching the end of input at the second prompt
    // also counts as a mismatch.
    if (again != pin) {
        problem = QStringLiteral("PIN สองครั้งไม่ตรงกัน; ไม่ได้เปลี่ยน PIN");
        return std::nullopt;
    }
    return pin;
}

// Nothing is written to disk unless readNewPin returned a PIN. The PIN is hashed here with the
// given iteration count, and only the hash is stored.
int setAdminPin(int iterations)
{
    QString problem;
    const std::optional<QString> pin = readNewPin(problem);
    if (!pin)
        return cannotRun(problem);
    // Config.ini is looked for in the current working directory, which is why the tool must run in
    // the display's folder.
    const QString configPath = DisplaySettings::configPathIn(DisplaySettings::workingDirectory());
    const IniFile::WriteOutcome outcome =
        AdminPin::store(configPath, AdminPin::hash(*pin, iterations));
    print(stdout, QStringLiteral("ตั้ง PIN ผู้ดูแลแล้ว (%1 ใน %2); มีผลเมื่อเริ่มจอแสดงผลครั้งต่อไป")
                      .arg(DisplaySettings::KioskAdminPinKey.text(), configPath));
    // An extra note is printed only when the store step reports that it changed the file's
    // permissions.
    if (outcome.madePrivate)
        print(stdout, DisplaySettings::madePrivateNote());
    // Success reuses the same status as a check run where every check holds.
    return DatabaseDoctor::ExitHolds;
}

int check(const QString &code)
{
    DatabaseDoctor doctor;
    doctor.setStudentCode(code);
    // The sink is attached before run, so each result prints as soon as it is found and slow
    // checks show progress. The summary and the exit code then come from the full list that run
    // returns.
    doctor.setLineSink(
        [](const DatabaseDoctor::Line &line) { print(stdout, DatabaseDoctor::formatted(line)); });
    const QList<DatabaseDoctor::Line> lines = doctor.run();
    print(stdout, DatabaseDoctor::summary(lines));
    return DatabaseDoctor::exitCode(lines);
}

int runMain(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("results-display-check"));
    ThaiTranslation::install(app); // the SQL drivers' messages
    // Parsing only picks an action. Every printing and exit path below goes through print or
    // cannotRun.
    const CheckOptions options = CheckOptions::parse(QCoreApplication::arguments());
    switch (options.action) {
    case CheckOptions::Action::Help:
        print(stdout, CheckOptions::usage());
        return DatabaseDoctor::ExitHolds;
    case CheckOptions::Action::Version:
        print(stdout, CheckOptions::versionText());
        return DatabaseDoctor::ExitHolds;
    case CheckOptions::Action::Refuse:
        return cannotRun(options.error + QStringLiteral("\n\n") + CheckOptions::usage());
    case CheckOptions::Action::SetAdminPin:
        // An AppError raised while reading, hashing or storing the PIN becomes a cannot-run exit
        // with its message.
        try {
            // A pinIterations value of 0 means the option was not given, so AdminPin::Iterations
            // is used.
            return setAdminPin(options.pinIterations > 0 ? options.pinIterations
                                                         : AdminPin::Iterations);
        } catch (const AppError &error) {
            return cannotRun(error.message());
        }
    case CheckOptions::Action::Check:
        break;
    }
    // The check path catches std::exception and anything else as well, so a failure inside the
    // doctor still ends with the cannot-run status and a message on stderr.
    try {
        return check(options.code);
    } catch (const std::exception &error) {
        return cannotRun(QString::fromUtf8(error.what()));
    } catch (...) {
        return cannotRun(QStringLiteral("เกิดข้อผิดพลาดภายใน"));
    }
}

} // namespace

// MingwRuntime::beforeMain runs before the QCoreApplication exists. afterMain receives runMain's
// exit status and supplies the value that main returns.
int main(int argc, char *argv[])
{
    MingwRuntime::beforeMain();
    return MingwRuntime::afterMain(runMain(argc, argv));
}
