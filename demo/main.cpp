/*
 * Command-line front end that writes the demo school database. main sets up the Qt application and
 * calls parseArguments, which either prints help or the version and returns nothing, or yields the
 * path and DemoOptions. createDemoDatabase then writes the file, and main prints the school, year
 * and sample codes from its summary. Usage errors end with ExitUsage, an AppError while writing
 * ends with ExitNotWritten, and both success and help or version end with ExitWritten.
 */
#include "demodatabase.h"

#include "data/apperror.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <limits>
#include <optional>

namespace {

struct Arguments
{
    DemoOptions options;
    QString path;
};

// Reads a whole decimal number within [minimum, maximum]; anything else is a usage error.
bool parseNumber(const QString &text, qlonglong minimum, qlonglong maximum, qlonglong &value)
{
    // toLongLong sets ok to false for text that is not a number or that overflows qlonglong. A
    // number outside the range fails too, so "0" for --students is rejected by the minimum of 1.
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= minimum && value <= maximum;
}

// A usage error: the program ends with ExitUsage after saying why.
class UsageError : public AppError
{
public:
    using AppError::AppError;
};

// Exit codes that main returns to the shell.
constexpr int ExitWritten = 0;
constexpr int ExitNotWritten = 1;
constexpr int ExitUsage = 2;

void print(FILE *stream, const QString &text)
{
    QTextStream(stream) << text << '\n';
}

// std::nullopt when the program is done already (--help, --version).
std::optional<Arguments> parseArguments(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a demo school database (SQLite) for the results display."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption students(QStringLiteral("students"),
                                      QStringLiteral("Number of students (1-899999)."),
                                      QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Seed of the generated names and grades."),
                                  QStringLiteral("S"), QStringLiteral("1"));
    parser.addOption(students);
    parser.addOption(seed);
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Database file to write (replaced if present)."));
    // Unknown options, or an option missing its value, make parse fail, and errorText says which.
    if (!parser.parse(app.arguments()))
        throw UsageError(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        print(stdout, parser.helpText());
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        // RD_VERSION must expand to a string literal, since it is joined to the text at compile
        // time.
        print(stdout, QStringLiteral("results-demo-db " RD_VERSION));
        return std::nullopt;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        throw UsageError(positional.isEmpty() ? QStringLiteral("PATH is missing.")
                                              : QStringLiteral("Only one PATH, please."));

    Arguments arguments;
    arguments.path = positional.first();
    qlonglong value = 0;
    // Without --students the default "2000" is parsed. A value of 900000 exceeds MaxDemoStudents
    // and stops here, so the int cast below cannot overflow.
    if (!parseNumber(parser.value(students), 1, MaxDemoStudents, value))
        throw UsageError(
            QStringLiteral("--students takes a number from 1 to %1.").arg(MaxDemoStudents));
    arguments.options.students = int(value);
    // qlonglong holds the whole uint32 range, so once the check passes the cast keeps the value:
    // 4294967295 stays 4294967295.
    if (!parseNumber(parser.value(seed), 0, std::numeric_limits<std::uint32_t>::max(), value))
        throw UsageError(QStringLiteral("--seed takes a number from 0 to 4294967295."));
    arguments.options.seed = std::uint32_t(value);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("results-demo-db"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RD_VERSION));
    std::optional<Arguments> arguments;
    try {
        arguments = parseArguments(app);
    } catch (const UsageError &error) {
        print(stderr, QStringLiteral("results-demo-db: ") + error.message() +
                          QStringLiteral("\nTry 'results-demo-db --help'."));
        return ExitUsage;
    }
    // An empty optional means help or the version was already printed, which counts as success.
    if (!arguments)
        return ExitWritten;
    try {
        const DemoSummary summary = createDemoDatabase(arguments->path, arguments->options);
        QTextStream out(stdout);
        out << "School: " << summary.schoolName << '\n'
            << "Academic year: " << summary.academicYear << '\n'
            << "Student codes to try: " << summary.sampleCodes.join(QLatin1Char(' ')) << '\n';
    } catch (const AppError &error) {
        print(stderr, QStringLiteral("results-demo-db: ") + error.message());
        return ExitNotWritten;
    }
    return ExitWritten;
}
