// rd-bench: how long a student lookup takes as a user sees it, against the least it can cost,
// for schools of several sizes: the statements alone, the statements plus a repaint of only
// what changed, the screen as it runs, Enter to the frame on a real X server, the first lookup
// of a new process, file reads per lookup, peak memory, query plans. scripts/run-bench builds
// and runs it.
#include "app/resultsapplication.h"
#include "benchsupport.h"
#include "changedwidgetsfloor.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "demodatabase.h"
#include "display/resultsscreen.h"
#include "displaydriver.h"
#include "lookupstatements.h"
#include "results/sessionworker.h"
#include "vfscounter.h"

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
#include <QScreen>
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

// Child start-up times are measured from this value, so main sets it before anything else.
std::int64_t g_mainStarted = 0; // CLOCK_MONOTONIC at the top of main()

void print(const QString &text)
{
    // Each line is flushed at once so the report on stdout and the notes on stderr come out in the
    // order they were written.
    std::fputs(qPrintable(text), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void note(const QString &text)
{
    // Progress and errors go to stderr, keeping stdout for the report and for the key=value lines
    // a child hands its parent.
    std::fputs(qPrintable(text), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

QString us(double microseconds)
{
    // Three ranges: from 10 ms one decimal in ms (12345 µs gives '12.3 ms'), from 1 ms two
    // decimals (1234 gives '1.23 ms'), below that whole microseconds.
    if (microseconds >= 10000)
        return QString::number(microseconds / 1000.0, 'f', 1) + QStringLiteral(" ms");
    if (microseconds >= 1000)
        return QString::number(microseconds / 1000.0, 'f', 2) + QStringLiteral(" ms");
    return QString::number(microseconds, 'f', 0) + QStringLiteral(" µs");
}

QString mb(std::int64_t bytes)
{
    // Mebibytes with two decimals; the 60 MB goals in the summary use the same 1024 × 1024 unit.
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 2) + QStringLiteral(" MB");
}

QString pad(const QString &text, int width, bool right = false)
{
    return right ? text.rightJustified(width) : text.leftJustified(width);
}

QString verdict(bool met)
{
    // The exact words the summary's last column shows.
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

// The values of a full run; main replaces several from the command line and --quick lowers them.
struct Settings
{
    QString dataDir;
    // School sizes, each measured in turn; the query plans run on the last of them.
    QList<int> sizes{5000, 50000, 500000};
    int floorLookups = 3000;
    int fullLookups = 1000;
    int readLookups = 200;
    // The Xvfb runs use a school of their own of this size, written for today's real date.
    int x11Students = 50000;
    int x11Lookups = 300;
    int x11WarmUp = 30;
    int warmUp = 100;
    // Each timed series of measureSize is cut into this many rounds.
    int rounds = 5;
    int startupRuns = 9;
    int memoryLookups = 2000;
    int growthLookups = 10000;
    int growthWarmUp = 200;
    QList<int> growthSizes{5000, 50000};
    // Parts named in --skip: plan, lookups, startup, reads, x11, kiosk or memory.
    QStringList skip;
};

// ---------------------------------------------------------------------------------------------
// Lookups

struct SizeResult
{
    Bench::School school;
    // Students with a class-room row in the current year, the pool every sample is drawn from.
    int candidates = 0;
    Bench::TimingStats floor;   // (a) the statements alone
    Bench::TimingStats changed; // (b) the program's core lookup, repaint of what changed
    double changedWidgets = 0;  // widgets repainted per lookup, mean
    int framesChecked = 0;      // (b) frames compared with the screen's own
    int framesIdentical = 0;
    // Keyed by the paint that ended each lookup, one entry for each of AllPaints.
    QMap<DisplayDriver::Paint, Bench::TimingStats> full; // (c) and the key handling alone
};

// Events: (c), keys and the event loop as the screen runs them. None: the key handling alone.
const DisplayDriver::Paint AllPaints[] = {DisplayDriver::Paint::Events, DisplayDriver::Paint::None};
// The number of lookups whose (b) frame is compared pixel for pixel with the screen's before any
// timing starts.
const int FramesToCheck = 5;

void requireFilled(const DisplayDriver &display)
{
    // Throws with the labels' texts and the grids' row counts, so a failed lookup names what
    // stayed empty.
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
    // Whole divisions, at least 1 a round: 3000 statement lookups over 5 rounds are 600 a round,
    // and 1003 would also give 200 and lose 3.
    const int floorPerRound = qMax(1, settings.floorLookups / settings.rounds);
    const int fullPerRound = qMax(1, settings.fullLookups / settings.rounds);
    // Per round: floorPerRound statement lookups, fullPerRound (b) lookups and fullPerRound for
    // each paint, hence the +1. With the defaults 600 + 200 × 3 = 1200.
    const int perRound = floorPerRound + fullPerRound * int(std::size(AllPaints) + 1);
    // One code per lookup, never reused: with the defaults 5 + 100 + 1200 × 5 = 6105 codes.
    const QStringList sample =
        Bench::sampleCodes(codes, FramesToCheck + settings.warmUp + perRound * settings.rounds);

    const QString connection = QStringLiteral("bench-floor");
    std::vector<Bench::Timing> floorTimes;
    std::vector<Bench::Timing> changedTimes;
    double changedWidgets = 0;
    std::map<DisplayDriver::Paint, std::vector<Bench::Timing>> fullTimes;
    {
        // Everything that uses the connection lives in this block, so the handle and the prepared
        // queries are gone before closeConnection.
        QSqlDatabase db = Bench::openConnection(school.path, connection);
        LookupStatements statements(db, school.academicYear);
        const QString dir = Bench::workingDir(settings.dataDir, school);
        DisplayDriver display(dir);
        // A screen of its own for (b), so that the screen's paging state stays its own.
        DisplayDriver floorDisplay(dir);
        // Takes the widgets of floorDisplay's form and never goes through its key handling.
        ChangedWidgetsFloor floor(floorDisplay);

        // (b) must show what the screen shows: the same student on both, pixel for pixel.
        for (DisplayDriver *each : {&display, &floorDisplay}) {
            // Both screens show the same fixed clock time, so the clock cannot be what makes two
            // frames differ.
            each->form().setClockTime([] { return QTime(10, 8, 0); });
            each->form().updateClock();
        }
        // Paints the clock change before the first frame is taken.
        QCoreApplication::processEvents();
        int next = 0;
        for (int i = 0; i < FramesToCheck; ++i, ++next) {
            floor.lookup(sample.at(next));
            // The floor repaints synchronously, so its frame is complete right after its lookup;
            // the screen's frame is taken after its Events lookup has painted.
            const QImage floorFrame = floorDisplay.frame();
            // Leftovers of the floor's repaint are processed so they do not fall into the screen's
            // lookup.
            QCoreApplication::processEvents();
            display.lookup(sample.at(next), DisplayDriver::Paint::Events);
            requireFilled(display);
            ++result.framesChecked;
            if (floorFrame == display.frame())
                ++result.framesIdentical;
        }

        for (int i = 0; i < settings.warmUp; ++i, ++next) {
            // Warm-up runs every path on the same code, so caches and prepared statements are warm
            // for all of them, and checks that each sampled code is found.
            if (statements.lookup(sample.at(next)) == 0)
                throw std::runtime_error("a sampled student was not found");
            floor.lookup(sample.at(next));
            QCoreApplication::processEvents();
            display.lookup(sample.at(next), DisplayDriver::Paint::Events);
            requireFilled(display);
        }

        // The three paths take turns within every round, so a load that comes and goes falls on
        // each of them alike.
        for (int round = 0; round < settings.rounds; ++round) {
            for (int i = 0; i < floorPerRound; ++i) {
                const Bench::Stopwatch stopwatch;
                const int rows = statements.lookup(sample.at(next++));
                floorTimes.push_back(stopwatch.elapsed());
                // The not-found check comes after the stopwatch is read and is not timed.
                if (rows == 0)
                    throw std::runtime_error("a sampled student was not found");
            }
            for (int i = 0; i < fullPerRound; ++i) {
                bool found = false;
                changedTimes.push_back(floor.lookup(sample.at(next++), &found));
                changedWidgets += floor.changedWidgets();
                // What the repaint left posted (layout requests) is not the floor's.
                QCoreApplication::processEvents();
                // The not-found check comes after the time is recorded.
                if (!found)
                    throw std::runtime_error("a sampled student was not found");
            }
            // A block of fullPerRound lookups for each paint in turn, each checked for a filled
            // screen outside its timing.
            for (const DisplayDriver::Paint paint : AllPaints) {
                for (int i = 0; i < fullPerRound; ++i) {
                    // operator[] creates the paint's vector at its first lookup.
                    fullTimes[paint].push_back(display.lookup(sample.at(next++), paint));
                    requireFilled(display);
                }
            }
        }
    }
    Bench::closeConnection(connection);
    result.floor = Bench::summarize(floorTimes);
    result.changed = Bench::summarize(changedTimes);
    // Mean widgets repainted per (b) lookup; 0 when nothing was timed.
    result.changedWidgets = changedTimes.empty() ? 0 : changedWidgets / double(changedTimes.size());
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
    // Plan lines that scan one of BigTables; any entry fails the plan check.
    QStringList scans; // of a big table
    QString error;     // the statement does not run on this database
};

// The tables a full scan of which fails the plan check; other tables may be scanned.
const QStringList BigTables{QStringLiteral("ComMPerson"), QStringLiteral("RegTClassRoom"),
                            QStringLiteral("DemoResult")};

QList<PlanResult> queryPlans(const Bench::School &school)
{
    const QStringList codes = Bench::currentCodes(school);
    // The middle code of the code-ordered list, a student present in the current year.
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
        // The person's ids are needed to bind the statements that follow, so a failure here stops
        // the plans.
        if (!person.exec() || !person.next())
            throw std::runtime_error("the plan's student was not found");
        const QVariant personId = person.value(QStringLiteral("PersonID"));
        const QVariant curriculumId = person.value(QStringLiteral("CurriculumID"));
        person.finish();

        using Text = QString (*)(SqlDialect);
        // One statement to explain: a name for the report, the function giving its SQLite text and
        // the values bound in list order.
        struct Item
        {
            const char *name;
            Text text;
            QVariantList values;
        };
        // Values are bound by position in the order listed; the person's ids and the current year
        // come from the lookup above, the other values are used as they stand.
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
        // Matches details such as 'SCAN ComMPerson' and the older 'SCAN TABLE ComMPerson'; group 2
        // is the table. Index searches read 'SEARCH' and do not match.
        const QRegularExpression scan(QStringLiteral("^SCAN (TABLE )?(\\w+)"));
        for (const Item &item : items) {
            PlanResult plan;
            plan.name = QLatin1String(item.name);
            QSqlQuery query(db);
            query.setForwardOnly(true);
            bool ran = query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                     item.text(SqlDialect::Sqlite));
            // A failed prepare or exec becomes the plan's error and the loop goes on, so one
            // statement that does not run on the demo schema does not hide the others.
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
                // A row's depth is its parent's plus one; the top parent id 0 is no row's id, so
                // value gives -1 and top rows get depth 0. Rows 2 under 0 and 5 under 2 get depths
                // 0 and 1, indented by 0 and 2 spaces.
                depth[id] = depth.value(parent, -1) + 1;
                const QString detail = query.value(3).toString();
                plan.lines << QString(depth[id] * 2, QLatin1Char(' ')) + detail;
                const auto match = scan.match(detail);
                // Scans of other tables are printed but do not fail the check.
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

// Runs the bench binary again on the offscreen platform and passes its launch time in
// RD_BENCH_LAUNCHED_NS; both ends read CLOCK_MONOTONIC, so the child can subtract it from its own
// clock. Output is read only after the child has exited.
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
    // On timeout the child is killed and waited for; ok stays false and the error says it timed
    // out.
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
        // Lines without '=' or starting with it are ignored; the value keeps everything after the
        // first '=', trimmed.
        if (at > 0)
            output.values.insert(line.left(at).trimmed(), line.mid(at + 1).trimmed());
    }
    // Success needs a normal exit with code 0; the values read are kept either way.
    output.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return output;
}

// One lookup as the screen runs it: every key, the session's answer, then the pending events.
Bench::Timing screenLookup(ResultsScreen &form, SessionWorker &session, const QString &code)
{
    // The same steps as DisplayDriver::lookup with Paint::Events, on a form and session the caller
    // owns, so childStartup can build them itself and time each step.
    const Bench::Stopwatch stopwatch;
    for (const QChar key : code)
        form.typeCharacter(key);
    form.typeCharacter(QChar(13));
    DisplayDriver::waitForAnswers(session);
    QCoreApplication::processEvents();
    return stopwatch.elapsed();
}

// The program's start-up: session opened, main form, shown, first frame painted; then (e) the
// first lookup of the process (statements not yet prepared) and a second one.
int childStartup(const QString &workingDir, const QStringList &codes)
{
    const QString previous = QDir::currentPath();
    // Changed before the session is created, since the session reads Config.ini from the current
    // directory; restored at the end.
    QDir::setCurrent(workingDir);
    auto session = std::make_unique<SessionWorker>([] { return Bench::Today; });
    const SessionStart start = DisplayDriver::openSession(*session);
    // Exit code 1 makes the parent report the run as failed, with the child's stderr as the error.
    if (!start.isConnected())
        return 1;
    // Each time stamp is taken right after its step: connected once the session answered, created
    // once the form exists, painted once show and a grab have forced the first full paint.
    const std::int64_t connected = Bench::monotonicNanoseconds();
    auto form = std::make_unique<ResultsScreen>(*session);
    form->setSchoolName(start.schoolName);
    const std::int64_t created = Bench::monotonicNanoseconds();
    form->show();
    const QPixmap firstFrame = form->grab();
    const std::int64_t painted = Bench::monotonicNanoseconds();
    if (firstFrame.isNull())
        return 1;
    // What showing the window left posted (the parameters read) is start-up, not lookup.
    DisplayDriver::waitForAnswers(*session);
    QCoreApplication::processEvents();
    // Two codes are needed for the pair of lookups; with fewer, their lines are missing and the
    // parent reads them as 0.
    if (codes.size() >= 2) {
        const Bench::Timing first = screenLookup(*form, *session, codes.at(0));
        const Bench::Timing second = screenLookup(*form, *session, codes.at(1));
        print(QStringLiteral("first_lookup_wall_ns=%1").arg(first.wall));
        print(QStringLiteral("first_lookup_cpu_ns=%1").arg(first.cpu));
        print(QStringLiteral("second_lookup_wall_ns=%1").arg(second.wall));
        print(QStringLiteral("second_lookup_cpu_ns=%1").arg(second.cpu));
    }

    const QByteArray launched = qgetenv("RD_BENCH_LAUNCHED_NS");
    // Printed in microseconds; the parent multiplies by 1000 again before summarizing.
    print(QStringLiteral("main_to_connected_us=%1").arg((connected - g_mainStarted) / 1000));
    print(QStringLiteral("main_to_form_us=%1").arg((created - g_mainStarted) / 1000));
    print(QStringLiteral("main_to_paint_us=%1").arg((painted - g_mainStarted) / 1000));
    // Absent when the child is started by hand, and then no launch line is printed.
    if (!launched.isEmpty())
        print(
            QStringLiteral("launch_to_paint_us=%1").arg((painted - launched.toLongLong()) / 1000));
    // Form before session, as the form was built on it, then the previous directory again.
    form.reset();
    session.reset();
    QDir::setCurrent(previous);
    return 0;
}

// (f) What SQLite asks of the file system per lookup: the program's lookup (keys; the paint
// reads nothing) and, for comparison, the statements alone without a transaction.
int childReads(const Bench::School &school, const QString &workingDir, int count)
{
    // Installed before the display is created, so the opening of the program's own connection is
    // counted.
    if (!VfsCounter::install()) {
        note(QStringLiteral("cannot register the counting VFS"));
        return 1;
    }
    // Code 0 for the first lookup, 1 to count for the counted screen lookups, count again as the
    // statements' warm-up and count + 1 to 2 × count for their counted lookups.
    const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), count * 2 + 1);
    VfsCounter::reset();
    DisplayDriver display(workingDir);
    // The counting VFS saw the program's own connection open: the plugin and the bench share
    // one libsqlite3.
    const VfsCounter::Counts opened = VfsCounter::counts();
    print(QStringLiteral("vfs_opens_at_start=%1").arg(opened.opens));
    // No open seen means the Qt driver uses a SQLite of its own that the counting VFS cannot see.
    if (opened.opens == 0) {
        note(QStringLiteral("Qt's SQLite driver does not use the libsqlite3 the bench links"));
        return 1;
    }
    std::vector<std::int64_t> reads, fetches, opens, locks, unlocks, sizes, accesses, checks;
    const auto take = [&] {
        const VfsCounter::Counts counts = VfsCounter::counts();
        reads.push_back(counts.reads);
        fetches.push_back(counts.fetches);
        opens.push_back(counts.opens);
        locks.push_back(counts.locks);
        unlocks.push_back(counts.unlocks);
        sizes.push_back(counts.fileSizes);
        accesses.push_back(counts.accesses);
        checks.push_back(counts.checkReserved);
    };
    VfsCounter::reset();
    // The process's first lookup, with statements not yet prepared, is counted apart as
    // first_reads and kept out of the medians.
    display.lookup(sample.at(0), DisplayDriver::Paint::None);
    print(QStringLiteral("first_reads=%1").arg(VfsCounter::counts().reads));
    for (int i = 1; i <= count; ++i) {
        VfsCounter::reset();
        display.lookup(sample.at(i), DisplayDriver::Paint::None);
        take();
        // A lookup that leaves the screen unfilled ends the child with 1.
        if (!display.filled())
            return 1;
    }
    // Medians of counts: summarize works in nanoseconds, so scale to keep whole numbers.
    const auto median = [](std::vector<std::int64_t> values) {
        for (std::int64_t &value : values)
            value *= 1000;
        // Multiplied by 1000 and divided by 1000 again in summarize, so the median is a count
        // again: for 3, 5, 5 and 9 reads the nearest rank is the 2nd, 5.
        return QString::number(Bench::summarize(std::move(values)).median, 'f', 0);
    };
    const auto most = [](const std::vector<std::int64_t> &values) {
        // The largest count of any single lookup.
        return QString::number(*std::max_element(values.begin(), values.end()));
    };
    // One print of several lines; the parent splits them into separate key=value pairs.
    print(QStringLiteral("reads=%1\nreads_max=%2\nfetches=%3\nopens=%4\nlocks=%5\nunlocks=%6\n"
                         "file_sizes=%7\naccesses=%8\ncheck_reserved=%9")
              .arg(median(reads), most(reads), median(fetches), median(opens), median(locks),
                   median(unlocks), median(sizes), median(accesses), median(checks)));

    const QString connection = QStringLiteral("bench-reads");
    std::vector<std::int64_t> statementReads;
    {
        QSqlDatabase db = Bench::openConnection(school.path, connection);
        LookupStatements statements(db, school.academicYear);
        // An uncounted first run of the statements, on their own connection, so the counted ones
        // run on prepared statements.
        statements.lookup(sample.at(count));
        for (int i = count + 1; i <= 2 * count; ++i) {
            VfsCounter::reset();
            statements.lookup(sample.at(i));
            statementReads.push_back(VfsCounter::counts().reads);
        }
    }
    Bench::closeConnection(connection);
    print(QStringLiteral("statement_reads=%1").arg(median(statementReads)));
    return 0;
}

// The peak resident size of a running process (VmHWM), in bytes; -1 when unknown.
std::int64_t peakOfProcess(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Screen lookups as the screen runs them; the process's peak resident size after them.
int childLookups(const QString &workingDir, const QStringList &codes)
{
    // Runs only the codes it was given; the first lookup that leaves the screen unfilled ends it
    // with 1, and then no peak is printed.
    DisplayDriver display(workingDir);
    for (const QString &code : codes) {
        display.lookup(code, DisplayDriver::Paint::Events);
        if (!display.filled())
            return 1;
    }
    print(QStringLiteral("lookups=%1").arg(codes.size()));
    // The peak is read after every lookup has run, in the same process.
    print(QStringLiteral("peak_bytes=%1").arg(peakOfProcess(QCoreApplication::applicationPid())));
    return 0;
}

int childGrowth(const Bench::School &school, const QString &workingDir, int warmUp, int count)
{
    const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), warmUp + count);
    DisplayDriver display(workingDir);
    // Warm-up lookups run before the baseline, so what fills once in the first lookups does not
    // count as growth.
    for (int i = 0; i < warmUp; ++i)
        display.lookup(sample.at(i), DisplayDriver::Paint::Events);
    const std::int64_t before = Bench::residentBytes();
    std::int64_t peak = before;
    QList<std::int64_t> samples;
    for (int i = warmUp; i < warmUp + count; ++i) {
        display.lookup(sample.at(i), DisplayDriver::Paint::Events);
        // Resident size after each tenth of the lookups: for 10000 every 1000, and for fewer than
        // 10 after every lookup.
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
    // Times of the child's first lookup, one entry per measured process.
    Bench::TimingStats firstLookup;  // (e)
    Bench::TimingStats secondLookup; // the next one in the same process, for comparison
    QString error;
};

StartupResult measureStartup(const Settings &settings, const Bench::School &school)
{
    StartupResult result;
    const QString dir = Bench::workingDir(settings.dataDir, school);
    std::vector<std::int64_t> toPaint, fromLaunch, toConnected, toForm;
    std::vector<Bench::Timing> first, second;
    // A different pair of students in every run.
    const QStringList codes =
        Bench::sampleCodes(Bench::currentCodes(school), 2 * (settings.startupRuns + 1));
    // One unmeasured run fills the file cache with the program and its libraries.
    for (int run = -1; run < settings.startupRuns; ++run) {
        const qsizetype pair = 2 * (run + 1);
        const ChildOutput output = runChild(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), QStringLiteral("startup"), QStringLiteral("--dir"), dir,
             QStringLiteral("--codes"), codes.at(pair) + QLatin1Char(',') + codes.at(pair + 1)},
            120);
        // The first failing child ends the measurement with its stderr as the error; nothing is
        // summarized.
        if (!output.ok) {
            result.error = output.errors;
            return result;
        }
        if (run < 0)
            continue;
        // The child prints microseconds; × 1000 turns them into nanoseconds for summarize. A
        // missing key reads as 0.
        toPaint.push_back(output.values.value(QStringLiteral("main_to_paint_us")).toLongLong() *
                          1000);
        fromLaunch.push_back(
            output.values.value(QStringLiteral("launch_to_paint_us")).toLongLong() * 1000);
        toConnected.push_back(
            output.values.value(QStringLiteral("main_to_connected_us")).toLongLong() * 1000);
        toForm.push_back(output.values.value(QStringLiteral("main_to_form_us")).toLongLong() *
                         1000);
        const auto value = [&](const char *key) {
            return output.values.value(QLatin1String(key)).toLongLong();
        };
        // Lookup times arrive in nanoseconds already and are used as they are.
        first.push_back({value("first_lookup_wall_ns"), value("first_lookup_cpu_ns")});
        second.push_back({value("second_lookup_wall_ns"), value("second_lookup_cpu_ns")});
    }
    result.ok = true;
    result.firstLookup = Bench::summarize(first);
    result.secondLookup = Bench::summarize(second);
    result.mainToPaint = Bench::summarize(toPaint);
    result.launchToPaint = Bench::summarize(fromLaunch);
    result.mainToConnected = Bench::summarize(toConnected);
    result.mainToForm = Bench::summarize(toForm);
    return result;
}

// (f), in a child: the counting VFS stays out of every timed lookup.
struct ReadsResult
{
    bool ok = false;
    QMap<QString, QString> values;
    QString error;
};

ReadsResult measureReads(const Settings &settings, const Bench::School &school)
{
    ReadsResult result;
    const ChildOutput output =
        runChild(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), QStringLiteral("reads"), QStringLiteral("--dir"),
                  Bench::workingDir(settings.dataDir, school), QStringLiteral("--students"),
                  QString::number(school.students), QStringLiteral("--count"),
                  QString::number(settings.readLookups)},
                 600);
    // The child's values are kept whatever the outcome; only the last 400 characters of its stderr
    // are kept as the error.
    result.ok = output.ok;
    result.values = output.values;
    result.error = output.errors.right(400);
    return result;
}

// (d) The real program on Xvfb: rd-xlatency sends Enter with XTest and waits for the damage.
// How the real program runs on Xvfb: (d) a window of its own on a 1024×768 screen, (h) kiosk
// mode on a 1920×1080 screen (the 800×600 design enlarged by Qt's scale factor).
struct X11Run
{
    // The Xvfb screen as WIDTHxHEIGHTxDEPTH; kiosk runs set a larger one.
    QString screen = QStringLiteral("1024x768x24");
    bool kiosk = false;
};

struct X11Result
{
    X11Run run;
    bool ok = false;
    int students = 0;
    QMap<QString, QString> values;
    // -1 when the program's status could not be read.
    std::int64_t programPeakBytes = -1; // VmHWM of the program after the lookups
    QString error;
};

// Asks the process to end, and kills it when it has not ended after 5 s; a process already stopped
// is left alone.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

X11Result measureX11(const Settings &settings, const X11Run &run, const QRect &clock)
{
    X11Result result;
    result.run = run;
    result.students = settings.x11Students;
    const QString xvfb = QStringLiteral("/usr/bin/Xvfb");
    // Without Xvfb the run fails with a message instead of throwing, and the rest of the bench
    // goes on.
    if (!QFileInfo(xvfb).isExecutable()) {
        result.error = QStringLiteral("Xvfb is missing (apt-get install xvfb)");
        return result;
    }
    // The program as it is runs on today's date: a school written for today.
    const Bench::School school =
        Bench::cachedSchool(settings.dataDir, settings.x11Students, false, QDate::currentDate());
    const QString dir =
        Bench::workingDir(settings.dataDir, school, QStringLiteral("x11-%1").arg(school.students));
    // Warm-up codes first, then the timed ones, one per line, for the latency client to read.
    const QString codesPath = QDir(dir).filePath(QStringLiteral("codes.txt"));
    {
        QFile codes(codesPath);
        if (!codes.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot write the codes");
        const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school),
                                                      settings.x11WarmUp + settings.x11Lookups);
        codes.write(sample.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    // The first display number from 90 upward that has no lock file.
    int number = 90;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"), run.screen,
                        QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    // Waits up to 200 × 50 ms = 10 s for the server's socket to appear.
    for (int i = 0; i < 200 && !QFileInfo::exists(socket); ++i)
        QThread::msleep(50);
    if (!QFileInfo::exists(socket)) {
        stopProcess(server);
        result.error = QStringLiteral("Xvfb did not start");
        return result;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir);
    program.setProcessChannelMode(QProcess::MergedChannels);
    // The program from the path in RD_DISPLAY_BIN, run in the working directory so it finds
    // Config.ini there.
    program.start(QStringLiteral(RD_DISPLAY_BIN),
                  run.kiosk ? QStringList{QStringLiteral("--kiosk")} : QStringList{});
    // Only its start is checked here; the program is stopped with the server at the end.
    if (!program.waitForStarted(10000)) {
        stopProcess(server);
        result.error = QStringLiteral("the program did not start: ") + program.errorString();
        return result;
    }

    QProcess client;
    client.setProcessEnvironment(environment);
    // The program's process id goes to the client, with the codes file and the number of warm-up
    // codes.
    QStringList arguments{QStringLiteral("--pid"),     QString::number(program.processId()),
                          QStringLiteral("--codes"),   codesPath,
                          QStringLiteral("--warm-up"), QString::number(settings.x11WarmUp)};
    // The kiosk lays the window out for the screen and scales it: rd-xlatency finds the clock
    // by watching what changes while nobody types.
    if (run.kiosk)
        arguments << QStringLiteral("--learn-ignore") << QStringLiteral("2500");
    else
        arguments << QStringLiteral("--ignore")
                  << QStringLiteral("%1,%2,%3,%4")
                         .arg(clock.x())
                         .arg(clock.y())
                         .arg(clock.width())
                         .arg(clock.height());
    // The client from the path in RD_XLATENCY_BIN, on the same display, given up to 30 minutes.
    client.start(QStringLiteral(RD_XLATENCY_BIN), arguments);
    const bool finished = client.waitForFinished(1800 * 1000);
    // Read before the program is stopped, while its /proc entry still exists.
    result.programPeakBytes = peakOfProcess(program.processId());
    // The program's merged output, kept for the error message if the run fails.
    const QString programOutput = QString::fromLocal8Bit(program.readAll());
    stopProcess(client);
    stopProcess(program);
    stopProcess(server);
    for (const QString &line :
         QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0)
            result.values.insert(line.left(at), line.mid(at + 1).trimmed());
    }
    // Success needs the client to finish in time with a normal exit and code 0.
    result.ok = finished && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    if (!result.ok)
        result.error = QString::fromLocal8Bit(client.readAllStandardError()).right(400) +
                       programOutput.right(400);
    return result;
}

struct MemoryResult
{
    int students = 0;
    bool ok = false;
    std::int64_t peakBytes = 0;
    // -1 until a growth run reports; printDetails and printSummary skip growth while it is not
    // above 0.
    std::int64_t growthBefore = -1;
    std::int64_t growthAfter = -1;
    QString trail;
    QString error;
};

// The peak is the child's own VmHWM: the program's lookups and little else (it is handed only
// the codes it looks up, not the school's list of codes).
MemoryResult measurePeak(const Settings &settings, const Bench::School &school)
{
    MemoryResult result;
    result.students = school.students;
    const QString dir = Bench::workingDir(settings.dataDir, school);
    const QStringList sample =
        Bench::sampleCodes(Bench::currentCodes(school), settings.memoryLookups);
    const ChildOutput output =
        runChild(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), QStringLiteral("lookups"), QStringLiteral("--dir"),
                  dir, QStringLiteral("--codes"), sample.join(QLatin1Char(','))},
                 1200);
    result.peakBytes = output.values.value(QStringLiteral("peak_bytes")).toLongLong();
    // A peak of 0, as when the key is missing, counts as failure even if the child exited cleanly.
    result.ok = output.ok && result.peakBytes > 0;
    if (!result.ok)
        result.error = output.errors.right(400);
    return result;
}

void measureGrowth(const Settings &settings, const Bench::School &school, MemoryResult &result)
{
    // Fills the growth fields of a result measurePeak already made; a failure appends its stderr
    // to the error and leaves them at -1.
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
    // The text after the colon of the first 'model name' line of /proc/cpuinfo; empty when there
    // is none.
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

QString ratioText(double ratio)
{
    // Two decimals, as in '1.75'.
    return QString::number(ratio, 'f', 2);
}

QString thousands(int value)
{
    // English digit grouping: 500000 gives '500,000'.
    return QLocale(QLocale::English).toString(value);
}

// The markdown table of the summary; every goal is judged on the row that holds it.
class Table
{
public:
    // Prints the header and separator of eight columns at construction, so rows can be printed as
    // they are made.
    Table()
    {
        print(QStringLiteral("| students | measure | wall median | wall p99 | CPU median | CPU p99 "
                             "| goal | |"));
        print(QStringLiteral("|---:|---|---:|---:|---:|---:|---|---|"));
    }
    void row(int students,
             const QString &what,
             const QStringList &cells,
             const QString &goal = {},
             std::optional<bool> met = std::nullopt)
    {
        // Missing cells are padded to four, so every row has the same columns.
        QStringList all = cells;
        while (all.size() < 4)
            all << QString();
        QString verdictText;
        // A row without a goal leaves the verdict empty; one unmet goal makes allMet false for
        // good.
        if (met) {
            verdictText = verdict(*met);
            m_allMet = m_allMet && *met;
        }
        print(QStringLiteral("| %1 | %2 | %3 | %4 | %5 |")
                  .arg(thousands(students), what, all.join(QStringLiteral(" | ")), goal,
                       verdictText));
    }
    void timing(int students,
                const QString &what,
                const Bench::TimingStats &stats,
                const QString &goal = {},
                std::optional<bool> met = std::nullopt)
    {
        // Wall median and p99, then CPU median and p99, in microseconds.
        row(students, what,
            {us(stats.wall.median), us(stats.wall.p99), us(stats.cpu.median), us(stats.cpu.p99)},
            goal, met);
    }
    bool allMet() const { return m_allMet; }

private:
    bool m_allMet = true;
};

struct Results
{
    QList<SizeResult> sizes;
    QMap<int, StartupResult> startup;
    QMap<int, ReadsResult> reads;
    // Set only when that part ran.
    std::optional<X11Result> x11;   // (d)
    std::optional<X11Result> kiosk; // (h)
    QList<MemoryResult> memory;
};

void printDetails(const Settings &settings, const Results &results)
{
    if (!results.sizes.isEmpty()) {
        print(QString());
        // The counts shown are those of the first size's series.
        print(QStringLiteral("== Lookups (%1 statement lookups, %2 per screen row, %3 warm-up, "
                             "%4 rounds taking turns) ==")
                  .arg(results.sizes.value(0).floor.wall.count)
                  .arg(results.sizes.value(0).changed.wall.count)
                  .arg(settings.warmUp)
                  .arg(settings.rounds));
        for (const SizeResult &size : results.sizes) {
            print(
                QStringLiteral("%1 students: (b) repaints %2 widgets per lookup; its frame is the "
                               "screen's own in %3 of %4 lookups")
                    .arg(thousands(size.school.students))
                    .arg(size.changedWidgets, 0, 'f', 1)
                    .arg(size.framesIdentical)
                    .arg(size.framesChecked));
        }
    }
    for (auto it = results.startup.cbegin(); it != results.startup.cend(); ++it) {
        const StartupResult &startup = it.value();
        print(QString());
        print(QStringLiteral("== Start-up, %1 students (%2 processes; median, slowest) ==")
                  .arg(thousands(it.key()))
                  .arg(settings.startupRuns));
        if (!startup.ok) {
            print(QStringLiteral("FAILED: ") + startup.error);
            continue;
        }
        // Each measure with its median and its slowest run.
        const auto line = [](const QString &what, const Bench::Stats &stats) {
            print(QStringLiteral("%1 %2 %3")
                      .arg(pad(what, 44), pad(us(stats.median), 10, true),
                           pad(us(stats.max), 10, true)));
        };
        line(QStringLiteral("main() -> database open, school read"), startup.mainToConnected);
        line(QStringLiteral("main() -> main form created"), startup.mainToForm);
        line(QStringLiteral("main() -> shown, first frame painted"), startup.mainToPaint);
        line(QStringLiteral("process launch -> first frame painted"), startup.launchToPaint);
        line(QStringLiteral("first lookup (wall)"), startup.firstLookup.wall);
        line(QStringLiteral("first lookup (CPU)"), startup.firstLookup.cpu);
        line(QStringLiteral("second lookup (wall)"), startup.secondLookup.wall);
    }
    for (auto it = results.reads.cbegin(); it != results.reads.cend(); ++it) {
        print(QString());
        print(QStringLiteral("== File system calls per lookup, %1 students (median of %2) ==")
                  .arg(thousands(it.key()))
                  .arg(settings.readLookups));
        if (!it.value().ok) {
            print(QStringLiteral("FAILED: ") + it.value().error);
            continue;
        }
        const QMap<QString, QString> &v = it.value().values;
        print(QStringLiteral("program's lookup: xRead %1 (most %2), xFetch %3, xOpen %4, xLock %5, "
                             "xUnlock %6, xFileSize %7, xAccess %8, xCheckReservedLock %9")
                  .arg(v.value(QStringLiteral("reads")), v.value(QStringLiteral("reads_max")),
                       v.value(QStringLiteral("fetches")), v.value(QStringLiteral("opens")),
                       v.value(QStringLiteral("locks")), v.value(QStringLiteral("unlocks")),
                       v.value(QStringLiteral("file_sizes")), v.value(QStringLiteral("accesses")),
                       v.value(QStringLiteral("check_reserved"))));
        print(QStringLiteral("first lookup of the process: xRead %1; the 7 statements alone, "
                             "each in its own transaction: xRead %2")
                  .arg(v.value(QStringLiteral("first_reads")),
                       v.value(QStringLiteral("statement_reads"))));
    }
    for (const std::optional<X11Result> &run : {results.x11, results.kiosk}) {
        if (!run)
            continue;
        const X11Result &x = *run;
        print(QString());
        print(QStringLiteral("== Enter to the frame on Xvfb %1, the real program%2, %3 students ==")
                  .arg(x.run.screen, x.run.kiosk ? QStringLiteral(" --kiosk") : QString(),
                       thousands(x.students)));
        if (!x.ok) {
            print(QStringLiteral("FAILED: ") + x.error);
        } else {
            print(QStringLiteral("window %1, clock's box %2; %3 lookups after %4 warm-up, %5 "
                                 "without a frame; first frame slowest %6, settled slowest %7; "
                                 "program's peak RSS %8")
                      .arg(x.values.value(QStringLiteral("window_size")),
                           x.values.value(QStringLiteral("ignored"), QStringLiteral("given")),
                           x.values.value(QStringLiteral("lookups")))
                      .arg(settings.x11WarmUp)
                      .arg(x.values.value(QStringLiteral("missed")),
                           us(x.values.value(QStringLiteral("first_max_us")).toDouble()),
                           us(x.values.value(QStringLiteral("settled_max_us")).toDouble()),
                           mb(x.programPeakBytes)));
        }
    }
    if (!results.memory.isEmpty()) {
        print(QString());
        print(QStringLiteral("== Memory (offscreen, keys + events, one process each) =="));
        for (const MemoryResult &result : results.memory) {
            if (!result.ok) {
                print(QStringLiteral("%1 students: FAILED %2")
                          .arg(thousands(result.students), result.error));
                continue;
            }
            print(
                QStringLiteral("%1 students: peak RSS (VmHWM) of the process after %2 lookups: %3")
                    .arg(thousands(result.students))
                    .arg(settings.memoryLookups)
                    .arg(mb(result.peakBytes)));
            // Growth lines only for sizes that had a growth run.
            if (result.growthBefore > 0)
                print(QStringLiteral("%1 students: RSS growth over %2 lookups after %3: %4 "
                                     "(%5 -> %6; after each tenth, KB: %7)")
                          .arg(thousands(result.students))
                          .arg(settings.growthLookups)
                          .arg(settings.growthWarmUp)
                          .arg(mb(result.growthAfter - result.growthBefore),
                               mb(result.growthBefore), mb(result.growthAfter), result.trail));
        }
    }
}

void printLookupRows(Table &table, const SizeResult &size)
{
    const int n = size.school.students;
    table.timing(n, QStringLiteral("(a) the 7 statements alone"), size.floor);
    table.timing(n, QStringLiteral("(b) floor: core lookup + repaint of changed widgets"),
                 size.changed);
    const Bench::TimingStats events = size.full.value(DisplayDriver::Paint::Events);
    // The goal is judged on CPU medians: (b) at 400 µs and (c) at 700 µs give 1.75, which is met.
    const double cpuRatio = events.cpu.median / size.changed.cpu.median;
    const double wallRatio = events.wall.median / size.changed.wall.median;
    table.timing(n,
                 QStringLiteral("(c) keys + events as the screen runs them: %1 × (b) (wall %2)")
                     .arg(ratioText(cpuRatio), ratioText(wallRatio)),
                 events, QStringLiteral("≤ 2 × (b)"), cpuRatio <= 2.0);
    table.timing(n, QStringLiteral("    keys only (no paint)"),
                 size.full.value(DisplayDriver::Paint::None));
}

// The table against the goals; returns whether every goal is met.
bool printSummary(const Results &results, bool plansChecked, bool plansClean)
{
    print(QString());
    print(QStringLiteral("== Summary (medians; ratios and goals on CPU time where the row has "
                         "it) =="));
    Table table;
    // Every size from any of the three kinds of result, sorted and without duplicates, so the rows
    // of one size stand together.
    QList<int> students;
    for (const SizeResult &size : results.sizes)
        students << size.school.students;
    students << results.startup.keys() << results.reads.keys();
    std::sort(students.begin(), students.end());
    students.erase(std::unique(students.begin(), students.end()), students.end());
    for (const int n : students) {
        const auto size = std::find_if(results.sizes.cbegin(), results.sizes.cend(),
                                       [n](const SizeResult &r) { return r.school.students == n; });
        if (size != results.sizes.cend())
            printLookupRows(table, *size);
        // Judged on the wall median: at most 50 ms, 50000 µs. A failed start-up still prints a row
        // that does not meet the goal.
        if (results.startup.contains(n) && results.startup[n].ok) {
            const StartupResult &startup = results.startup[n];
            table.timing(n, QStringLiteral("(e) first lookup of a new process"),
                         startup.firstLookup, QStringLiteral("≤ 50 ms"),
                         startup.firstLookup.wall.median <= 50000);
        } else if (results.startup.contains(n)) {
            table.row(n, QStringLiteral("(e) first lookup: FAILED"), {}, QStringLiteral("≤ 50 ms"),
                      false);
        }
        if (results.reads.contains(n)) {
            const ReadsResult &reads = results.reads[n];
            // A failed read run reads as 0 here, but its ok flag keeps the goal not met.
            const int median = reads.values.value(QStringLiteral("reads")).toInt();
            const int most = reads.values.value(QStringLiteral("reads_max")).toInt();
            table.row(n,
                      reads.ok
                          ? QStringLiteral("(f) file reads (xRead) per lookup; most %1").arg(most)
                          : QStringLiteral("(f) file reads: FAILED"),
                      {QString::number(median)}, QStringLiteral("≤ 6"), reads.ok && median <= 6);
        }
    }
    if (results.x11) {
        const X11Result &x = *results.x11;
        // Times from the client's values in microseconds; a missing key reads as 0.
        const double median = x.values.value(QStringLiteral("first_median_us")).toDouble();
        const double p99 = x.values.value(QStringLiteral("first_p99_us")).toDouble();
        table.row(x.students,
                  x.ok ? QStringLiteral("(d) Enter → first frame at the X server (Xvfb)")
                       : QStringLiteral("(d) Enter → frame: FAILED"),
                  {us(median), us(p99)}, QStringLiteral("median ≤ 5 ms, p99 ≤ 16.7 ms"),
                  x.ok && median <= 5000 && p99 <= 16700);
        if (x.ok)
            table.row(x.students, QStringLiteral("    Enter → settled frame (then 20 ms still)"),
                      {us(x.values.value(QStringLiteral("settled_median_us")).toDouble()),
                       us(x.values.value(QStringLiteral("settled_p99_us")).toDouble())});
        // Only when the program's peak was read.
        if (x.programPeakBytes > 0)
            table.row(x.students, QStringLiteral("peak memory, the program on X (VmHWM)"),
                      {mb(x.programPeakBytes)}, QStringLiteral("≤ 60 MB"),
                      x.programPeakBytes <= 60LL * 1024 * 1024);
    }
    if (results.kiosk) {
        const X11Result &x = *results.kiosk;
        // Kiosk mode is judged on the settled frame, not the first.
        const double median = x.values.value(QStringLiteral("settled_median_us")).toDouble();
        table.row(x.students,
                  x.ok ? QStringLiteral("(h) kiosk 1920×1080: Enter → settled frame (Xvfb)")
                       : QStringLiteral("(h) kiosk: FAILED"),
                  {us(median), us(x.values.value(QStringLiteral("settled_p99_us")).toDouble())},
                  QStringLiteral("median ≤ 16.7 ms"), x.ok && median <= 16700);
        if (x.ok)
            table.row(x.students, QStringLiteral("    kiosk: Enter → first frame"),
                      {us(x.values.value(QStringLiteral("first_median_us")).toDouble()),
                       us(x.values.value(QStringLiteral("first_p99_us")).toDouble())});
        if (x.programPeakBytes > 0)
            table.row(x.students, QStringLiteral("peak memory, the program in kiosk mode (VmHWM)"),
                      {mb(x.programPeakBytes)}, QStringLiteral("≤ 60 MB"),
                      x.programPeakBytes <= 60LL * 1024 * 1024);
    }
    for (const MemoryResult &memory : results.memory) {
        // A failed memory run shows 0 MB and does not meet the goal.
        table.row(memory.students,
                  memory.ok ? QStringLiteral("peak memory, offscreen lookups (VmHWM)")
                            : QStringLiteral("peak memory: FAILED"),
                  {mb(memory.peakBytes)}, QStringLiteral("≤ 60 MB"),
                  memory.ok && memory.peakBytes <= 60LL * 1024 * 1024);
        if (memory.growthBefore > 0) {
            // Growth is the last reading minus the baseline, allowed up to 2 MB.
            const std::int64_t growth = memory.growthAfter - memory.growthBefore;
            table.row(memory.students, QStringLiteral("memory growth over the growth run"),
                      {mb(growth)}, QStringLiteral("≤ 2 MB"), growth <= 2 * 1024 * 1024);
        }
    }
    bool met = table.allMet();
    // The plan check counts only when plans ran.
    if (plansChecked) {
        met = met && plansClean;
        print(QStringLiteral("no statement scans a big table: %1").arg(verdict(plansClean)));
    }
    print(QStringLiteral("all goals met: %1")
              .arg(met ? QStringLiteral("yes") : QStringLiteral("no")));
    return met;
}

// Where the clock sits in the window: its ticks are not a lookup's frame.
QRect clockRect(const Settings &settings, const Bench::School &school)
{
    // Starts a whole screen on the school only to read where the widget named PaintBox sits; an
    // empty rectangle when there is none.
    DisplayDriver display(Bench::workingDir(settings.dataDir, school));
    const auto *clock = display.form().findChild<QWidget *>(QStringLiteral("PaintBox"));
    if (!clock)
        return {};
    return QRect(clock->mapTo(clock->window(), QPoint(0, 0)), clock->size());
}

int runAll(const Settings &settings)
{
    print(QStringLiteral("rd-bench: results display lookups; %1").arg(machineLine()));
    print(QStringLiteral("demo schools in %1 (seed %2, today %3)")
              .arg(settings.dataDir)
              .arg(Bench::DemoSeed)
              .arg(Bench::Today.toString(Qt::ISODate)));
    QList<Bench::School> schools;
    // Every school is written or found in the cache before any measuring, so generation is never
    // timed.
    for (const int students : settings.sizes)
        schools << Bench::cachedSchool(settings.dataDir, students);
    const auto skipped = [&](const char *part) {
        return settings.skip.contains(QLatin1String(part));
    };

    // Query plans on the largest school.
    bool plansClean = true;
    if (!skipped("plan")) {
        // The last size given, as parseSizes keeps the order of the list.
        const Bench::School &largest = schools.back();
        print(QString());
        print(QStringLiteral("== Query plans (%1 students) ==").arg(largest.students));
        QStringList failing;
        for (const PlanResult &plan : queryPlans(largest)) {
            print(plan.name + (plan.scans.isEmpty()
                                   ? QString()
                                   : QStringLiteral("   <-- SCAN of a big table")));
            for (const QString &line : plan.lines)
                print(QStringLiteral("    ") + line);
            if (!plan.error.isEmpty()) {
                print(QStringLiteral("    does not run on the demo school: ") + plan.error);
                failing << plan.name;
            }
            plansClean = plansClean && plan.scans.isEmpty();
        }
        print(QStringLiteral("SCAN of ComMPerson, RegTClassRoom or DemoResult: %1")
                  .arg(plansClean ? QStringLiteral("none") : QStringLiteral("YES")));
        if (!failing.isEmpty())
            print(QStringLiteral("statements that do not run on the demo school: %1")
                      .arg(failing.join(QStringLiteral(", "))));
    }

    Results results;
    // For each school in turn: lookups, then start-up, then file reads.
    for (const Bench::School &school : schools) {
        if (!skipped("lookups")) {
            note(QStringLiteral("lookups, %1 students ...").arg(school.students));
            results.sizes << measureSize(settings, school);
        }
        if (!skipped("startup")) {
            note(QStringLiteral("start-up and first lookup, %1 students ...").arg(school.students));
            results.startup.insert(school.students, measureStartup(settings, school));
        }
        if (!skipped("reads")) {
            note(QStringLiteral("file reads, %1 students ...").arg(school.students));
            results.reads.insert(school.students, measureReads(settings, school));
        }
    }
    if (!skipped("x11")) {
        note(QStringLiteral("Enter to frame on Xvfb, %1 students ...").arg(settings.x11Students));
        // The clock's box on the first school's screen, for the latency client to ignore.
        results.x11 = measureX11(settings, X11Run{}, clockRect(settings, schools.front()));
    }
    if (!skipped("kiosk")) {
        note(QStringLiteral("kiosk mode at 1920x1080 on Xvfb, %1 students ...")
                 .arg(settings.x11Students));
        // An empty box, as kiosk mode has the client find the clock by itself.
        results.kiosk = measureX11(settings, X11Run{QStringLiteral("1920x1080x24"), true}, QRect());
    }
    if (!skipped("memory")) {
        for (const Bench::School &school : schools) {
            note(QStringLiteral("memory, %1 students ...").arg(school.students));
            MemoryResult result = measurePeak(settings, school);
            if (settings.growthSizes.contains(school.students))
                measureGrowth(settings, school, result);
            results.memory << result;
        }
    }
    printDetails(settings, results);
    // The exit code does not depend on the verdict; the summary's last line carries it.
    printSummary(results, !skipped("plan"), plansClean);
    return 0;
}

// Pictures of the screen after the first lookups, to check that a change to the painting leaves
// every pixel where it was (--compare).
int snapshots(const Bench::School &school,
              const QString &workingDir,
              const QString &outDir,
              int count)
{
    // Creates the output folder with any missing parents.
    QDir().mkpath(outDir);
    const QStringList sample = Bench::sampleCodes(Bench::currentCodes(school), count);
    DisplayDriver display(workingDir);
    // The clock would differ between runs: keep it still.
    display.form().setClockTime([] { return QTime(10, 8, 0); });
    display.form().updateClock();
    for (int i = 0; i < count; ++i) {
        display.lookup(sample.at(i), DisplayDriver::Paint::Events);
        const QString path = QDir(outDir).filePath(QStringLiteral("lookup-%1.png").arg(i));
        // A picture that cannot be saved ends the run with 1.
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
    // Pictures are paired by file name from the first folder in name order; a name missing from
    // the second loads as a null image and counts as a size difference.
    for (const QString &name :
         QDir(first).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        // Both sides in one format, so pixel() compares like with like.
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
                    // Grows to the bounding box of every differing pixel.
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
    // Exit 0 only when at least one picture was compared and none differ.
    return differing == 0 && pictures > 0 ? 0 : 1;
}

// The statements alone, for callgrind: toggle collection on LookupStatements::lookup.
int profileFloor(const Bench::School &school, int count)
{
    // count codes of the school, each looked up once on a connection of its own.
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
    // Empty entries are skipped; each number must lie from 2 to MaxDemoStudents, or the whole list
    // is refused.
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok || value < 2 || value > MaxDemoStudents)
            throw std::runtime_error(QStringLiteral("--sizes takes numbers from 2 to %1")
                                         .arg(MaxDemoStudents)
                                         .toStdString());
        sizes << value;
    }
    return sizes;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set first, so start-up times of a child cover as much of main as possible.
    g_mainStarted = Bench::monotonicNanoseconds();
    // Set before the application object exists, so the offscreen platform is the one it loads.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ResultsApplication app(argc, argv);
    // An error the program would show instead ends the bench at once with exit code 3, so no run
    // waits on it.
    app.setErrorPresenter([](const QString &message) {
        note(QStringLiteral("error shown by the program: ") + message);
        std::exit(3);
    });

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Benchmarks of the results display: lookups per school size (statements alone, "
        "changed-widget floor, the screen as it runs), Enter to frame on Xvfb, first lookup, file "
        "reads per lookup, memory, query plans."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder of the cached demo schools."),
                                        QStringLiteral("DIR"), QStringLiteral(RD_BENCH_DATA_DIR));
    const QCommandLineOption sizesOption(
        QStringLiteral("sizes"), QStringLiteral("School sizes, comma-separated."),
        QStringLiteral("LIST"), QStringLiteral("5000,50000,500000"));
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
        QStringLiteral("Parts to leave out, comma-separated: plan, lookups, startup, reads, "
                       "x11, kiosk, memory."),
        QStringLiteral("LIST"));
    const QCommandLineOption x11Option(QStringLiteral("x11-lookups"),
                                       QStringLiteral("Timed lookups of the real program on Xvfb."),
                                       QStringLiteral("N"), QStringLiteral("300"));
    const QCommandLineOption x11StudentsOption(QStringLiteral("x11-students"),
                                               QStringLiteral("School size of the Xvfb run."),
                                               QStringLiteral("N"), QStringLiteral("50000"));
    const QCommandLineOption codesOption(QStringLiteral("codes"),
                                         QStringLiteral("Codes of --child startup (internal)."),
                                         QStringLiteral("LIST"));
    const QCommandLineOption quickOption(QStringLiteral("quick"),
                                         QStringLiteral("Fewer lookups everywhere (a smoke run)."));
    // Internal: the child processes and the profiling run.
    const QCommandLineOption childOption(
        QStringLiteral("child"), QStringLiteral("startup | lookups | growth | reads (internal)."),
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
                       paintOption, x11Option, x11StudentsOption, codesOption});
    // Handles --help, and stops on unknown options, before anything is measured.
    parser.process(app);

    try {
        Settings settings;
        // Made absolute, as DisplayDriver changes the current directory while it lives.
        settings.dataDir = QFileInfo(parser.value(dataOption)).absoluteFilePath();
        settings.sizes = parseSizes(parser.value(sizesOption));
        settings.floorLookups = parser.value(floorOption).toInt();
        settings.fullLookups = parser.value(fullOption).toInt();
        settings.growthLookups = parser.value(growthOption).toInt();
        settings.x11Lookups = parser.value(x11Option).toInt();
        settings.x11Students = parser.value(x11StudentsOption).toInt();
        settings.skip = parser.value(skipOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // A smoke run: fewer lookups everywhere, and fewer processes and warm-up lookups.
        if (parser.isSet(quickOption)) {
            settings.floorLookups = qMin(settings.floorLookups, 500);
            settings.fullLookups = qMin(settings.fullLookups, 200);
            settings.warmUp = 50;
            settings.startupRuns = 3;
            settings.memoryLookups = 300;
            settings.growthLookups = qMin(settings.growthLookups, 1000);
            settings.readLookups = 50;
            settings.x11Lookups = qMin(settings.x11Lookups, 100);
            settings.x11WarmUp = 10;
        }
        const int students = parser.value(studentsOption).toInt();
        const int count = parser.value(countOption).toInt();

        // Child modes come first: a child does only its part and exits with its own code.
        if (parser.isSet(childOption)) {
            const QString mode = parser.value(childOption);
            const QString dir = parser.value(dirOption);
            const QStringList codes =
                parser.value(codesOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (mode == QLatin1String("startup"))
                return childStartup(dir, codes);
            // Nothing of the bench's own before the lookups: the peak is the program's.
            if (mode == QLatin1String("lookups"))
                return childLookups(dir, codes);
            // Quiet, so the child's stderr holds only errors; the parent has already written the
            // school, so the stamp matches and it is reused.
            const Bench::School school = Bench::cachedSchool(settings.dataDir, students, true);
            if (mode == QLatin1String("reads"))
                return childReads(school, dir, count);
            if (mode == QLatin1String("growth"))
                return childGrowth(school, dir, parser.value(warmUpOption).toInt(), count);
            note(QStringLiteral("unknown child mode"));
            return 2;
        }
        if (parser.isSet(compareOption)) {
            // Exactly one positional argument, the second folder.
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
            // 'floor' is not a Paint and is handled before paintFromName, which would throw on it.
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
        // With none of the single-purpose options, the whole bench runs.
        return runAll(settings);
    } catch (const std::exception &error) {
        note(QStringLiteral("rd-bench: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
