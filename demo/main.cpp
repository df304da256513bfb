#include "demodatabase.h"

#include "data/apperror.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <limits>

namespace {

struct Arguments
{
    DemoOptions options;
    QString path;
};

// Reads a whole decimal number within [minimum, maximum]; anything else is a usage error.
bool parseNumber(const QString &text, qlonglong minimum, qlonglong maximum, qlonglong &value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= minimum && value <= maximum;
}

Arguments parseArguments(const QCoreApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a demo school database (SQLite) for the results display."));
    parser.addHelpOption();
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
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        parser.showHelp(2);

    Arguments arguments;
    arguments.path = positional.first();
    qlonglong value = 0;
    if (!parseNumber(parser.value(students), 1, MaxDemoStudents, value))
        throw AppError(
            QStringLiteral("--students takes a number from 1 to %1.").arg(MaxDemoStudents));
    arguments.options.students = int(value);
    if (!parseNumber(parser.value(seed), 0, std::numeric_limits<std::uint32_t>::max(), value))
        throw AppError(QStringLiteral("--seed takes a number from 0 to 4294967295."));
    arguments.options.seed = std::uint32_t(value);
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("results-demo-db"));
    QTextStream out(stdout);
    try {
        const Arguments arguments = parseArguments(app);
        const DemoSummary summary = createDemoDatabase(arguments.path, arguments.options);
        out << "School: " << summary.schoolName << '\n'
            << "Academic year: " << summary.academicYear << '\n'
            << "Student codes to try: " << summary.sampleCodes.join(QLatin1Char(' ')) << '\n';
    } catch (const AppError &error) {
        QTextStream(stderr) << "results-demo-db: " << error.message() << '\n';
        return 1;
    }
    return 0;
}
