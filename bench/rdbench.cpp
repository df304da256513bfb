// rd-bench: how long a student lookup takes on the results screen, against the time its
// statements alone take, for schools of several sizes; start-up to the first painted frame;
// peak memory and memory growth; the query plans. scripts/run-bench builds and runs it.
#include "app/resultsapplication.h"
#include "benchsupport.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "display/resultsscreen.h"
#include "displaydriver.h"
#include "lookupstatements.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <vector>

namespace {

std::int64_t g_mainStarted = 0; // CLOCK_MONOTONIC at the top of main()

void print(const QString &text)
{
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void note(const QString &text)
{
    std::fputs(qPrintable(text), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

QString us(double microseconds)
{
    if (microseconds >= 10000)
        return QString::number(microseconds / 1000.0, 'f', 1) + QStringLiteral(" ms");
    if (microseconds >= 1000)
        return QString::number(microseconds / 1000.0, 'f', 2) + QStringLiteral(" ms");
    return QString::number(microseconds, 'f', 0) + QStringLiteral(" µs");
}

QString mb(std::int64_t bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB");
}

QString pad(const QString &text, int width, bool right = false)
{
    return right ? text.rightJustified(width) : text.leftJustified(width);
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

struct Settings
{
    QString dataDir;
    QList<int> sizes{500, 5000, 50000};
    int floorLookups = 3000;
    int fullLookups = 1000;
    int warmUp = 100;
    int rounds = 5;
    int startupRuns = 9;
    int memoryLookups = 2000;
    int growthLookups = 10000;
    int growthWarmUp = 200;
    QList<int> growthSizes{5000, 50000};
    QStringList skip;
};

// ---------------------------------------------------------------------------------------------
// Lookups

struct SizeResult
{
    Bench::School school;
    int candidates = 0;
    Bench::TimingStats floor;
    QMap<DisplayDriver::Paint, Bench::TimingStats> full;
};

const DisplayDriver::Paint AllPaints[] = {DisplayDriver::Paint::Grab, DisplayDriver::Paint::Events,
                                          DisplayDriver::Paint::None};

void requireFilled(const DisplayDriver &display)
{
    if (!display.filled())
        throw std::runtime_error(("the screen was not filled: " + display.state()).toStdString());
}

// Floor and full path take turns in rounds, so that a load that comes and goes on the machine
// falls on both alike. Every lookup is of the next code of one random sample.
SizeResult measureSize(const Settings &settings, const Bench::School &school)
{
    SizeResult result;
    result.school = school;
    const QStringList codes = Bench::currentCodes(school);
    result.candidates = int(codes.size());
    const int floorPerRound = qMax(1, settings.floorLookups / settings.rounds);
    const int fullPerRound = qMax(1, settings.fullLookups / settings.rounds);
    const int perRound = floorPerRound + fullPerRound * int(std::size(AllPaints));
    const QStringList sample =
        Bench::sampleCodes(codes, settings.warmUp + perRound * settings.rounds);

    const QString connection = QStringLiteral("bench-floor");
    std::vector<Bench::Timing> floorTimes;
    std::map<DisplayDriver::Paint, std::vector<Bench::Timing>> fullTimes;
    {
        QSqlDatabase db = Bench::openConnection(school.path, connection);
        LookupStatements statements(db, school.academicYear);
        DisplayDriver display(Bench::workingDir(settings.dataDir, school));

        for (int i = 0; i < settings.warmUp; ++i) {
            if (statements.lookup(sample.at(i)) == 0)
                throw std::runtime_error("a sampled student was not found");
            display.lookup(sample.at(i), DisplayDriver::Paint::Grab);
            requireFilled(display);
        }

        int next = settings.warmUp;
        for (int round = 0; round < settings.rounds; ++round) {
            for (int i = 0; i < floorPerRound; ++i) {
                const Bench::Stopwatch stopwatch;
                const int rows = statements.lookup(sample.at(next++));
                floorTimes.push_back(stopwatch.elapsed());
                if (rows == 0)
                    throw std::runtime_error("a sampled student was not found");
            }
            for (const DisplayDriver::Paint paint : AllPaints) {
                for (int i = 0; i < fullPerRound; ++i) {
                    fullTimes[paint].push_back(display.lookup(sample.at(next++), paint));
                    requireFilled(display);
                }
            }
        }
    }
    Bench::closeConnection(connection);
    result.floor = Bench::summarize(floorTimes);
    for (const auto &[paint, times] : fullTimes)
        result.full[paint] = Bench::summarize(times);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Query plans

struct PlanResult
{
    QString name;
    QStringList lines;
    QStringList scans; // of a big table
    QString error;     // the statement does not run on this database
};

const QStringList BigTables{QStringLiteral("ComMPerson"), QStringLiteral("RegTClassRoom"),
                            QStringLiteral("DemoResult")};

QList<PlanResult> queryPlans(const Bench::School &school)
{
    const QStringList codes = Bench::currentCodes(school);
    const QString code = codes.at(codes.size() / 2);
    const QString connection = QStringLiteral("bench-plan");
    QList<PlanResult> results;
    {
        QSqlDatabase db = Bench::openConnection(school.path, connection);
        // Values a lookup of that student binds.
        QSqlQuery person(db);
        person.prepare(Statements::person(SqlDialect::Sqlite));
        person.bindValue(0, school.academicYear);
        person.bindValue(1, code);
        if (!person.exec() || !person.next())
            throw std::runtime_error("the plan's student was not found");
        const QVariant personId = person.value(QStringLiteral("PersonID"));
        const QVariant curriculumId = person.value(QStringLiteral("CurriculumID"));
        person.finish();

        using Text = QString (*)(SqlDialect);
        struct Item
        {
            const char *name;
            Text text;
            QVariantList values;
        };
        const QList<Item> items{
            {"school", &Statements::school, {}},
            {"readParam", &Statements::readParam, {2, 1}},
            {"editParam", &Statements::editParam, {2, 1}},
            {"updateParam", &Statements::updateParam, {QStringLiteral("60"), 2, 1}},
            {"person", &Statements::person, {school.academicYear, code}},
            {"gpaGroup", &Statements::gpaGroup, {curriculumId, personId}},
            {"termList", &Statements::termList, {curriculumId, personId}},
            {"transcript", &Statements::transcript, {personId, school.academicYear, 1}},
            {"termTotals", &Statements::termTotals, {personId, school.academicYear, 1}},
            {"classRoomCount", &Statements::classRoomCount, {school.academicYear}},
        };
        const QRegularExpression scan(QStringLiteral("^SCAN (TABLE )?(\\w+)"));
        for (const Item &item : items) {
            PlanResult plan;
            plan.name = QLatin1String(item.name);
            QSqlQuery query(db);
            query.setForwardOnly(true);
            bool ran = query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                     item.text(SqlDialect::Sqlite));
            if (ran) {
                for (int i = 0; i < item.values.size(); ++i)
                    query.bindValue(i, item.values.at(i));
                ran = query.exec();
            }
            if (!ran) {
                plan.error = query.lastError().text();
                results << plan;
                continue;
            }
            // id, parent, notused, detail: indent by depth.
            QMap<int, int> depth;
            while (query.next()) {
                const int id = query.value(0).toInt();
                const int parent = query.value(1).toInt();
                depth[id] = depth.value(parent, -1) + 1;
                const QString detail = query.value(3).toString();
                plan.lines << QString(depth[id] * 2, QLatin1Char(' ')) + detail;
                const auto match = scan.match(detail);
                if (match.hasMatch() && BigTables.contains(match.captured(2)))
                    plan.scans << detail;
            }
            results << plan;
        }
    }
    Bench::closeConnection(connection);
    return results;
}

// ---------------------------------------------------------------------------------------------
// Child processes: start-up, peak memory, growth

struct ChildOutput
{
    bool ok = false;
    QMap<QString, QString> values; // key=value lines on stdout
    QString errors;
};

ChildOutput runChild(const QString &program, const QStringList &arguments, int timeoutSeconds)
{
    ChildOutput output;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("RD_BENCH_LAUNCHED_NS"),
                       QString::number(Bench::monotonicNanoseconds()));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutSeconds * 1000)) {
        process.kill();
        process.waitForFinished();
        output.errors = QStringLiteral("timed out");
        return output;
    }
    output.errors = QString::fromUtf8(process.readAllStandardError());
    for (const QString &line :
         QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0)
            output.values.insert(line.left(at).trimmed(), line.mid(at + 1).trimmed());
    }
    output.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return output;
}

// The program's start-up: school database, main form, shown, first frame painted.
int childStartup(const QString &workingDir)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(workingDir);
    auto schoolDb = std::make_unique<SchoolDatabase>();
    schoolDb->setClock([] { return Bench::Today; });
    schoolDb->setRecoveryHandler([](const QString &) { return false; });
    schoolDb->open();
    const std::int64_t connected = Bench::monotonicNanoseconds();
    auto form = std::make_unique<ResultsScreen>(*schoolDb);
    const std::int64_t created = Bench::monotonicNanoseconds();
    form->show();
    const QPixmap firstFrame = form->grab();
    const std::int64_t painted = Bench::monotonicNanoseconds();
    if (firstFrame.isNull())
        return 1;

    const QByteArray launched = qgetenv("RD_BENCH_LAUNCHED_NS");
    print(QStringLiteral("main_to_connected_us=%1").arg((connected - g_mainStarted) / 1000));
    print(QStringLiteral("main_to_form_us=%1").arg((created - g_mainStarted) / 1000));
    print(QStringLiteral("main_to_paint_us=%1").arg((painted - g_mainStarted) / 1000));
    if (!launched.isEmpty())
        print(
            QStringLiteral("launch_to_paint_us=%1").arg((painted - launched.toLongLong()) / 1000));
    form.reset();
    schoolDb.reset();
    QDir::setCurrent(previous);
    return 0;
}

// Full lookups (grab), for /usr/bin/time.
int childLookups(const Bench::School &school, const QString &workingDir, int count)
{
    const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), count);
    DisplayDriver display(workingDir);
    for (const QString &code : sample) {
        display.lookup(code, DisplayDriver::Paint::Grab);
        if (!display.filled())
            return 1;
    }
    print(QStringLiteral("lookups=%1").arg(count));
    print(QStringLiteral("rss_bytes=%1").arg(Bench::residentBytes()));
    return 0;
}

int childGrowth(const Bench::School &school, const QString &workingDir, int warmUp, int count)
{
    const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), warmUp + count);
    DisplayDriver display(workingDir);
    for (int i = 0; i < warmUp; ++i)
        display.lookup(sample.at(i), DisplayDriver::Paint::Grab);
    const std::int64_t before = Bench::residentBytes();
    std::int64_t peak = before;
    QList<std::int64_t> samples;
    for (int i = warmUp; i < warmUp + count; ++i) {
        display.lookup(sample.at(i), DisplayDriver::Paint::Grab);
        if ((i - warmUp + 1) % qMax(1, count / 10) == 0) {
            const std::int64_t now = Bench::residentBytes();
            samples << now;
            peak = qMax(peak, now);
        }
    }
    const std::int64_t after = Bench::residentBytes();
    print(QStringLiteral("rss_before=%1").arg(before));
    print(QStringLiteral("rss_after=%1").arg(after));
    QStringList trail;
    for (const std::int64_t value : samples)
        trail << QString::number(double(value - before) / 1024.0, 'f', 0);
    print(QStringLiteral("trail_kb=%1").arg(trail.join(QLatin1Char(' '))));
    return 0;
}

// ---------------------------------------------------------------------------------------------

struct StartupResult
{
    bool ok = false;
    Bench::Stats mainToPaint;
    Bench::Stats launchToPaint;
    Bench::Stats mainToConnected;
    Bench::Stats mainToForm;
    QString error;
};

StartupResult measureStartup(const Settings &settings, const Bench::School &school)
{
    StartupResult result;
    const QString dir = Bench::workingDir(settings.dataDir, school);
    std::vector<std::int64_t> toPaint, fromLaunch, toConnected, toForm;
    // One unmeasured run fills the file cache with the program and its libraries.
    for (int run = -1; run < settings.startupRuns; ++run) {
        const ChildOutput output = runChild(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), QStringLiteral("startup"), QStringLiteral("--dir"), dir},
            120);
        if (!output.ok) {
            result.error = output.errors;
            return result;
        }
        if (run < 0)
            continue;
        toPaint.push_back(output.values.value(QStringLiteral("main_to_paint_us")).toLongLong() *
                          1000);
        fromLaunch.push_back(
            output.values.value(QStringLiteral("launch_to_paint_us")).toLongLong() * 1000);
        toConnected.push_back(
            output.values.value(QStringLiteral("main_to_connected_us")).toLongLong() * 1000);
        toForm.push_back(output.values.value(QStringLiteral("main_to_form_us")).toLongLong() *
                         1000);
    }
    result.ok = true;
    result.mainToPaint = Bench::summarize(toPaint);
    result.launchToPaint = Bench::summarize(fromLaunch);
    result.mainToConnected = Bench::summarize(toConnected);
    result.mainToForm = Bench::summarize(toForm);
    return result;
}

struct MemoryResult
{
    int students = 0;
    bool ok = false;
    std::int64_t peakBytes = 0;
    std::int64_t growthBefore = -1;
    std::int64_t growthAfter = -1;
    QString trail;
    QString error;
};

std::int64_t maxResidentFromTime(const QString &errors)
{
    static const QRegularExpression line(
        QStringLiteral("Maximum resident set size \\(kbytes\\): (\\d+)"));
    const auto match = line.match(errors);
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

MemoryResult measurePeak(const Settings &settings, const Bench::School &school)
{
    MemoryResult result;
    result.students = school.students;
    const QString dir = Bench::workingDir(settings.dataDir, school);
    const QString time = QStringLiteral("/usr/bin/time");
    if (!QFileInfo(time).isExecutable()) {
        result.error = QStringLiteral("/usr/bin/time is missing (apt-get install time)");
        return result;
    }
    const ChildOutput output =
        runChild(time,
                 {QStringLiteral("-v"), QCoreApplication::applicationFilePath(),
                  QStringLiteral("--child"), QStringLiteral("lookups"), QStringLiteral("--dir"),
                  dir, QStringLiteral("--students"), QString::number(school.students),
                  QStringLiteral("--count"), QString::number(settings.memoryLookups)},
                 1200);
    result.peakBytes = maxResidentFromTime(output.errors);
    result.ok = output.ok && result.peakBytes > 0;
    if (!result.ok)
        result.error = output.errors.right(400);
    return result;
}

void measureGrowth(const Settings &settings, const Bench::School &school, MemoryResult &result)
{
    const QString dir = Bench::workingDir(settings.dataDir, school);
    const ChildOutput output =
        runChild(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), QStringLiteral("growth"), QStringLiteral("--dir"), dir,
                  QStringLiteral("--students"), QString::number(school.students),
                  QStringLiteral("--count"), QString::number(settings.growthLookups),
                  QStringLiteral("--warm-up"), QString::number(settings.growthWarmUp)},
                 3600);
    if (!output.ok) {
        result.error += output.errors.right(400);
        return;
    }
    result.growthBefore = output.values.value(QStringLiteral("rss_before")).toLongLong();
    result.growthAfter = output.values.value(QStringLiteral("rss_after")).toLongLong();
    result.trail = output.values.value(QStringLiteral("trail_kb"));
}

// ---------------------------------------------------------------------------------------------
// The report

QString machineLine()
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : info.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
        }
    }
    return QStringLiteral("%1 cores (%2), Qt %3, SQLite (system), offscreen platform")
        .arg(QThread::idealThreadCount())
        .arg(cpu, QString::fromLatin1(qVersion()));
}

const SizeResult *findSize(const QList<SizeResult> &sizes, int students)
{
    for (const SizeResult &size : sizes)
        if (size.school.students == students)
            return &size;
    return nullptr;
}

QString ratioText(double ratio)
{
    return QString::number(ratio, 'f', 2);
}

void printLookups(const Settings &settings, const QList<SizeResult> &sizes)
{
    print(QString());
    print(QStringLiteral("== Lookups: time per lookup, wall clock and process CPU time ==="));
    print(QStringLiteral("floor: %1 lookups per size; full path: %2 per size and row; %3 warm-up "
                         "lookups; floor and screen take turns in %4 rounds")
              .arg(sizes.value(0).floor.wall.count)
              .arg(sizes.value(0).full.value(DisplayDriver::Paint::Grab).wall.count)
              .arg(settings.warmUp)
              .arg(settings.rounds));
    print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
              .arg(pad(QStringLiteral("students"), 8), pad(QStringLiteral("measure"), 34),
                   pad(QStringLiteral("wall median"), 12, true),
                   pad(QStringLiteral("wall p99"), 10, true),
                   pad(QStringLiteral("CPU median"), 11, true),
                   pad(QStringLiteral("CPU p99"), 10, true),
                   pad(QStringLiteral("x floor wall/CPU"), 17, true)));
    const auto row = [](int students, const QString &what, const Bench::TimingStats &stats,
                        const Bench::TimingStats *floor) {
        const QString ratio =
            floor ? QStringLiteral("%1 / %2").arg(ratioText(stats.wall.median / floor->wall.median),
                                                  ratioText(stats.cpu.median / floor->cpu.median))
                  : QString();
        print(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                  .arg(pad(QString::number(students), 8), pad(what, 34),
                       pad(us(stats.wall.median), 12, true), pad(us(stats.wall.p99), 10, true),
                       pad(us(stats.cpu.median), 11, true), pad(us(stats.cpu.p99), 10, true),
                       pad(ratio, 17, true)));
    };
    for (const SizeResult &size : sizes) {
        const int students = size.school.students;
        row(students, QStringLiteral("floor: the 7 statements"), size.floor, nullptr);
        row(students, QStringLiteral("full: keys, events, grab()"),
            size.full.value(DisplayDriver::Paint::Grab), &size.floor);
        row(students, QStringLiteral("  keys, events (dirty areas)"),
            size.full.value(DisplayDriver::Paint::Events), &size.floor);
        row(students, QStringLiteral("  keys only (no paint)"),
            size.full.value(DisplayDriver::Paint::None), &size.floor);
    }
}

bool printGoals(const QList<SizeResult> &sizes)
{
    print(QString());
    print(QStringLiteral("== Goals (full path = keys, events, grab(); medians) =="));
    bool met = true;
    for (const SizeResult &size : sizes) {
        const Bench::TimingStats full = size.full.value(DisplayDriver::Paint::Grab);
        const double wall = full.wall.median / size.floor.wall.median;
        const double cpu = full.cpu.median / size.floor.cpu.median;
        met = met && wall <= 1.5;
        print(QStringLiteral("full / floor at %1 students: wall %2, CPU %3   goal <= 1.5: %4")
                  .arg(pad(QString::number(size.school.students), 6, true), ratioText(wall),
                       ratioText(cpu), verdict(wall <= 1.5)));
    }
    const SizeResult *small = findSize(sizes, 500);
    const SizeResult *large = findSize(sizes, 50000);
    if (small && large) {
        const Bench::TimingStats big = large->full.value(DisplayDriver::Paint::Grab);
        const Bench::TimingStats little = small->full.value(DisplayDriver::Paint::Grab);
        const double wall = big.wall.median / little.wall.median;
        const double cpu = big.cpu.median / little.cpu.median;
        met = met && wall <= 1.2;
        print(QStringLiteral("full path 50,000 / 500 students: wall %1, CPU %2 (p99: wall %3, "
                             "CPU %4)   goal <= 1.2: %5")
                  .arg(ratioText(wall), ratioText(cpu), ratioText(big.wall.p99 / little.wall.p99),
                       ratioText(big.cpu.p99 / little.cpu.p99), verdict(wall <= 1.2)));
    }
    if (const SizeResult *middle = findSize(sizes, 5000)) {
        const Bench::TimingStats full = middle->full.value(DisplayDriver::Paint::Grab);
        met = met && full.wall.median <= 2000;
        print(
            QStringLiteral("full path at 5,000 students: wall %1, CPU %2   goal <= 2 ms: %3")
                .arg(us(full.wall.median), us(full.cpu.median), verdict(full.wall.median <= 2000)));
    }
    return met;
}

int runAll(const Settings &settings)
{
    print(QStringLiteral("rd-bench: results display lookups; %1").arg(machineLine()));
    print(QStringLiteral("demo schools in %1 (seed %2, today %3)")
              .arg(settings.dataDir)
              .arg(Bench::DemoSeed)
              .arg(Bench::Today.toString(Qt::ISODate)));
    QList<Bench::School> schools;
    for (const int students : settings.sizes)
        schools << Bench::cachedSchool(settings.dataDir, students);

    // Query plans on the largest school.
    bool plansClean = true;
    QStringList plansFailing;
    if (!settings.skip.contains(QStringLiteral("plan"))) {
        const Bench::School &largest = schools.back();
        print(QString());
        print(QStringLiteral("== Query plans (%1 students) ==").arg(largest.students));
        for (const PlanResult &plan : queryPlans(largest)) {
            print(plan.name + (plan.scans.isEmpty()
                                   ? QString()
                                   : QStringLiteral("   <-- SCAN of a big table")));
            for (const QString &line : plan.lines)
                print(QStringLiteral("    ") + line);
            if (!plan.error.isEmpty()) {
                print(QStringLiteral("    does not run on the demo school: ") + plan.error);
                plansFailing << plan.name;
            }
            plansClean = plansClean && plan.scans.isEmpty();
        }
        print(QStringLiteral("SCAN of ComMPerson, RegTClassRoom or DemoResult: %1")
                  .arg(plansClean ? QStringLiteral("none") : QStringLiteral("YES")));
        if (!plansFailing.isEmpty())
            print(QStringLiteral("statements that do not run on the demo school: %1")
                      .arg(plansFailing.join(QStringLiteral(", "))));
    }

    QList<SizeResult> sizes;
    if (!settings.skip.contains(QStringLiteral("lookups"))) {
        for (const Bench::School &school : schools) {
            note(QStringLiteral("lookups, %1 students ...").arg(school.students));
            sizes << measureSize(settings, school);
        }
        printLookups(settings, sizes);
    }

    if (!settings.skip.contains(QStringLiteral("startup"))) {
        const Bench::School &school = schools.size() > 1 ? schools.at(1) : schools.front();
        note(QStringLiteral("start-up ..."));
        const StartupResult startup = measureStartup(settings, school);
        print(QString());
        print(QStringLiteral("== Start-up to the first painted frame (%1 students, %2 runs, "
                             "median and slowest) ==")
                  .arg(school.students)
                  .arg(settings.startupRuns));
        if (!startup.ok) {
            print(QStringLiteral("FAILED: ") + startup.error);
        } else {
            const auto line = [](const QString &what, const Bench::Stats &stats) {
                print(QStringLiteral("%1 %2 %3")
                          .arg(pad(what, 44), pad(us(stats.median), 10, true),
                               pad(us(stats.max), 10, true)));
            };
            line(QStringLiteral("main() -> database open, school read"), startup.mainToConnected);
            line(QStringLiteral("main() -> main form created"), startup.mainToForm);
            line(QStringLiteral("main() -> shown, first frame painted"), startup.mainToPaint);
            line(QStringLiteral("process launch -> first frame painted"), startup.launchToPaint);
        }
    }

    bool growthMet = true;
    bool anyGrowth = false;
    if (!settings.skip.contains(QStringLiteral("memory"))) {
        QList<MemoryResult> memory;
        for (const Bench::School &school : schools) {
            note(QStringLiteral("memory, %1 students ...").arg(school.students));
            MemoryResult result = measurePeak(settings, school);
            if (settings.growthSizes.contains(school.students))
                measureGrowth(settings, school, result);
            memory << result;
        }
        print(QString());
        print(QStringLiteral("== Memory (screen lookups with grab(), one process each) =="));
        for (const MemoryResult &result : memory) {
            if (!result.ok) {
                print(QStringLiteral("%1 students: FAILED %2")
                          .arg(result.students)
                          .arg(result.error));
                continue;
            }
            print(QStringLiteral("%1 students: peak RSS over %2 lookups (/usr/bin/time -v): %3")
                      .arg(pad(QString::number(result.students), 6, true))
                      .arg(settings.memoryLookups)
                      .arg(mb(result.peakBytes)));
            if (result.growthBefore > 0) {
                const std::int64_t growth = result.growthAfter - result.growthBefore;
                anyGrowth = true;
                growthMet = growthMet && growth <= 2 * 1024 * 1024;
                print(QStringLiteral("%1 students: RSS growth over %2 lookups after %3: %4 "
                                     "(%5 -> %6; after each tenth, KB: %7)")
                          .arg(pad(QString::number(result.students), 6, true))
                          .arg(settings.growthLookups)
                          .arg(settings.growthWarmUp)
                          .arg(mb(growth), mb(result.growthBefore), mb(result.growthAfter),
                               result.trail));
            }
        }
    }

    bool met = sizes.isEmpty() ? true : printGoals(sizes);
    if (sizes.isEmpty()) {
        print(QString());
        print(QStringLiteral("== Goals =="));
    }
    if (anyGrowth) {
        met = met && growthMet;
        print(QStringLiteral("RSS growth over %1 lookups   goal <= 2 MB: %2")
                  .arg(settings.growthLookups)
                  .arg(verdict(growthMet)));
    }
    if (!settings.skip.contains(QStringLiteral("plan"))) {
        met = met && plansClean;
        print(QStringLiteral("no statement scans a big table: %1").arg(verdict(plansClean)));
    }
    print(QStringLiteral("all goals met: %1")
              .arg(met ? QStringLiteral("yes") : QStringLiteral("no")));
    return 0;
}

// Pictures of the screen after the first lookups, to check that a change to the painting leaves
// every pixel where it was (--compare).
int snapshots(const Bench::School &school,
              const QString &workingDir,
              const QString &outDir,
              int count)
{
    QDir().mkpath(outDir);
    const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), count);
    DisplayDriver display(workingDir);
    // The clock would differ between runs: keep it still.
    display.form().setClockTime([] { return QTime(10, 8, 0); });
    display.form().updateClock();
    for (int i = 0; i < count; ++i) {
        display.lookup(sample.at(i), DisplayDriver::Paint::Events);
        const QString path = QDir(outDir).filePath(QStringLiteral("lookup-%1.png").arg(i));
        if (!display.form().grab().save(path))
            return 1;
    }
    print(QStringLiteral("wrote %1 pictures to %2").arg(count).arg(outDir));
    return 0;
}

int compareSnapshots(const QString &first, const QString &second)
{
    int differing = 0;
    int pictures = 0;
    for (const QString &name :
         QDir(first).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QImage a = QImage(QDir(first).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        const QImage b = QImage(QDir(second).filePath(name)).convertToFormat(QImage::Format_ARGB32);
        ++pictures;
        if (a.size() != b.size()) {
            print(QStringLiteral("%1: sizes differ").arg(name));
            ++differing;
            continue;
        }
        int pixels = 0;
        QRect box;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++pixels;
                    box |= QRect(x, y, 1, 1);
                }
        if (pixels > 0) {
            // The area that differs, before above after, three times enlarged.
            const QRect area = box.adjusted(-4, -4, 4, 4) & a.rect();
            QImage both(area.width(), area.height() * 2 + 2, QImage::Format_ARGB32);
            both.fill(Qt::red);
            QPainter painter(&both);
            painter.drawImage(0, 0, a.copy(area));
            painter.drawImage(0, area.height() + 2, b.copy(area));
            painter.end();
            both.scaled(both.size() * 3)
                .save(QDir(second).filePath(QStringLiteral("differs-") + name));
            ++differing;
            print(QStringLiteral("%1: %2 pixels differ, within (%3,%4) %5x%6")
                      .arg(name)
                      .arg(pixels)
                      .arg(box.x())
                      .arg(box.y())
                      .arg(box.width())
                      .arg(box.height()));
        }
    }
    print(QStringLiteral("%1 of %2 pictures differ").arg(differing).arg(pictures));
    return differing == 0 && pictures > 0 ? 0 : 1;
}

// The statements alone, for callgrind: toggle collection on LookupStatements::lookup.
int profileFloor(const Bench::School &school, int count)
{
    const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), count);
    const QString connection = QStringLiteral("bench-profile");
    std::vector<Bench::Timing> times;
    {
        QSqlDatabase db = Bench::openConnection(school.path, connection);
        LookupStatements statements(db, school.academicYear);
        for (const QString &code : sample) {
            const Bench::Stopwatch stopwatch;
            statements.lookup(code);
            times.push_back(stopwatch.elapsed());
        }
    }
    Bench::closeConnection(connection);
    const Bench::TimingStats stats = Bench::summarize(times);
    note(QStringLiteral("%1 lookups (floor): wall median %2, p99 %3; CPU median %4, p99 %5")
             .arg(count)
             .arg(us(stats.wall.median), us(stats.wall.p99), us(stats.cpu.median),
                  us(stats.cpu.p99)));
    return 0;
}

QList<int> parseSizes(const QString &text)
{
    QList<int> sizes;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok || value < 2 || value > 89999)
            throw std::runtime_error("--sizes takes numbers from 2 to 89999");
        sizes << value;
    }
    return sizes;
}

} // namespace

int main(int argc, char *argv[])
{
    g_mainStarted = Bench::monotonicNanoseconds();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ResultsApplication app(argc, argv);
    app.setErrorPresenter([](const QString &message) {
        note(QStringLiteral("error shown by the program: ") + message);
        std::exit(3);
    });

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Benchmarks of the results display: lookups per school size (floor and full path), "
        "start-up, memory, query plans."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder of the cached demo schools."),
                                        QStringLiteral("DIR"), QStringLiteral(RD_BENCH_DATA_DIR));
    const QCommandLineOption sizesOption(QStringLiteral("sizes"),
                                         QStringLiteral("School sizes, comma-separated."),
                                         QStringLiteral("LIST"), QStringLiteral("500,5000,50000"));
    const QCommandLineOption floorOption(QStringLiteral("floor-lookups"),
                                         QStringLiteral("Timed statement-only lookups per size."),
                                         QStringLiteral("N"), QStringLiteral("3000"));
    const QCommandLineOption fullOption(QStringLiteral("full-lookups"),
                                        QStringLiteral("Timed screen lookups per size and paint."),
                                        QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption growthOption(QStringLiteral("growth-lookups"),
                                          QStringLiteral("Lookups of the memory growth run."),
                                          QStringLiteral("N"), QStringLiteral("10000"));
    const QCommandLineOption skipOption(
        QStringLiteral("skip"),
        QStringLiteral("Parts to leave out, comma-separated: plan, lookups, startup, memory."),
        QStringLiteral("LIST"));
    const QCommandLineOption quickOption(QStringLiteral("quick"),
                                         QStringLiteral("Fewer lookups everywhere (a smoke run)."));
    // Internal: the child processes and the profiling run.
    const QCommandLineOption childOption(QStringLiteral("child"),
                                         QStringLiteral("startup | lookups | growth (internal)."),
                                         QStringLiteral("MODE"));
    const QCommandLineOption profileOption(
        QStringLiteral("profile"),
        QStringLiteral("Only COUNT screen lookups on the school of --students, no output "
                       "(for callgrind or perf)."));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Working dir."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption studentsOption(QStringLiteral("students"),
                                            QStringLiteral("School size of --child/--profile."),
                                            QStringLiteral("N"), QStringLiteral("5000"));
    const QCommandLineOption countOption(QStringLiteral("count"),
                                         QStringLiteral("Lookups of --child/--profile."),
                                         QStringLiteral("N"), QStringLiteral("2000"));
    const QCommandLineOption warmUpOption(QStringLiteral("warm-up"),
                                          QStringLiteral("Warm-up lookups of --child growth."),
                                          QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption paintOption(
        QStringLiteral("paint"), QStringLiteral("grab | events | none | floor (--profile)."),
        QStringLiteral("MODE"), QStringLiteral("grab"));
    const QCommandLineOption snapshotOption(
        QStringLiteral("snapshot"),
        QStringLiteral("Save pictures of the screen after --count lookups (default 2000: use "
                       "fewer) on the school of --students into DIR."),
        QStringLiteral("DIR"));
    const QCommandLineOption compareOption(
        QStringLiteral("compare"),
        QStringLiteral("Compare the pictures of two --snapshot folders: DIR and the positional "
                       "argument."),
        QStringLiteral("DIR"));
    parser.addPositionalArgument(QStringLiteral("[other]"),
                                 QStringLiteral("The second folder of --compare."));
    parser.addOptions({snapshotOption, compareOption, dataOption, sizesOption, floorOption,
                       fullOption, growthOption, skipOption, quickOption, childOption,
                       profileOption, dirOption, studentsOption, countOption, warmUpOption,
                       paintOption});
    parser.process(app);

    try {
        Settings settings;
        settings.dataDir = QFileInfo(parser.value(dataOption)).absoluteFilePath();
        settings.sizes = parseSizes(parser.value(sizesOption));
        settings.floorLookups = parser.value(floorOption).toInt();
        settings.fullLookups = parser.value(fullOption).toInt();
        settings.growthLookups = parser.value(growthOption).toInt();
        settings.skip = parser.value(skipOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parser.isSet(quickOption)) {
            settings.floorLookups = qMin(settings.floorLookups, 500);
            settings.fullLookups = qMin(settings.fullLookups, 200);
            settings.warmUp = 50;
            settings.startupRuns = 3;
            settings.memoryLookups = 300;
            settings.growthLookups = qMin(settings.growthLookups, 1000);
        }
        const int students = parser.value(studentsOption).toInt();
        const int count = parser.value(countOption).toInt();

        if (parser.isSet(childOption)) {
            const QString mode = parser.value(childOption);
            const QString dir = parser.value(dirOption);
            if (mode == QLatin1String("startup"))
                return childStartup(dir);
            const Bench::School school = Bench::cachedSchool(settings.dataDir, students, true);
            if (mode == QLatin1String("lookups"))
                return childLookups(school, dir, count);
            if (mode == QLatin1String("growth"))
                return childGrowth(school, dir, parser.value(warmUpOption).toInt(), count);
            note(QStringLiteral("unknown child mode"));
            return 2;
        }
        if (parser.isSet(compareOption)) {
            if (parser.positionalArguments().size() != 1)
                throw std::runtime_error("--compare needs a second folder");
            return compareSnapshots(parser.value(compareOption),
                                    parser.positionalArguments().constFirst());
        }
        if (parser.isSet(snapshotOption)) {
            const Bench::School school = Bench::cachedSchool(settings.dataDir, students);
            return snapshots(school, Bench::workingDir(settings.dataDir, school),
                             QFileInfo(parser.value(snapshotOption)).absoluteFilePath(), count);
        }
        if (parser.isSet(profileOption)) {
            const Bench::School school = Bench::cachedSchool(settings.dataDir, students);
            const QString dir = Bench::workingDir(settings.dataDir, school);
            if (parser.value(paintOption) == QLatin1String("floor"))
                return profileFloor(school, count);
            const auto paint = DisplayDriver::paintFromName(parser.value(paintOption));
            const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), count);
            DisplayDriver display(dir);
            std::vector<Bench::Timing> times;
            for (const QString &code : sample)
                times.push_back(display.lookup(code, paint));
            const Bench::TimingStats stats = Bench::summarize(times);
            note(QStringLiteral("%1 lookups (%2): wall median %3, p99 %4; CPU median %5, p99 %6")
                     .arg(count)
                     .arg(DisplayDriver::paintName(paint), us(stats.wall.median),
                          us(stats.wall.p99), us(stats.cpu.median), us(stats.cpu.p99)));
            return 0;
        }
        return runAll(settings);
    } catch (const std::exception &error) {
        note(QStringLiteral("rd-bench: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
