/*
 * Builds and reuses the demo school databases the benchmarks run on, gives each a working
 * directory and SQLite connections, samples student codes and reduces series of timings to
 * statistics. cachedSchool keeps a database file only while its .stamp file matches the text
 * stampText builds from the size, seed, date, academic year and a fingerprint of the generator;
 * otherwise it writes the school again and the stamp after it. The fingerprint comes from a small
 * probe school written at most once per process. Connections are named, so each openConnection is
 * paired with a closeConnection made after every QSqlDatabase handle of that name is gone.
 */
#include "benchsupport.h"

#include "data/statements.h"
#include "demodatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include <time.h>
#include <unistd.h>

namespace Bench {

namespace {

// Every school is generated from the same DemoSeed, so equal student counts and dates give equal
// options and, with an unchanged generator, the same file.
DemoOptions demoOptions(int students, const QDate &today = Today)
{
    DemoOptions options;
    options.students = students;
    options.seed = DemoSeed;
    options.today = today;
    return options;
}

// The bytes of a small school written now: they change with the generator, its schema and
// its indexes, and not otherwise.
QByteArray generatorFingerprint()
{
    // Kept for the whole process: the probe school is written only by the first call, because the
    // hex text of a hash is never empty once set.
    static QByteArray fingerprint;
    if (!fingerprint.isEmpty())
        return fingerprint;
    // The temporary directory and the probe file in it are removed when dir goes out of scope, on
    // return and on the throw alike.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("probe.sqlite"));
    createDemoDatabase(path, demoOptions(60));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the probe school");
    // Hex text of the SHA-1 of the whole file, so that it fits in the one plain-text line of a
    // stamp.
    fingerprint = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
    return fingerprint;
}

// One line that identifies a cached school, compared byte for byte by cachedSchool, so any change
// to its format makes every existing stamp stale and rewrites the schools, e.g. 'students=500
// seed=7 today=2026-12-13 generator=<hex> year=2569'.
QByteArray
stampText(int students, const QByteArray &fingerprint, int academicYear, const QDate &today)
{
    // The two-string arg fills %3 and %4 in one pass; the year stays last so that yearFromStamp
    // can read it up to the line's end.
    return QStringLiteral("students=%1 seed=%2 today=%3 generator=%4 year=%5\n")
        .arg(students)
        .arg(DemoSeed)
        .arg(today.toString(Qt::ISODate), QString::fromLatin1(fingerprint))
        .arg(academicYear)
        .toUtf8();
}

// Reads the number after the first 'year=' to the end, the trailing newline trimmed; a missing
// marker or text that is not a number gives 0, which cachedSchool takes as no usable stamp.
int yearFromStamp(const QByteArray &stamp)
{
    const qsizetype at = stamp.indexOf("year=");
    return at < 0 ? 0 : stamp.mid(at + 5).trimmed().toInt();
}

} // namespace

School cachedSchool(const QString &dataDir, int students, bool quiet, const QDate &today)
{
    QDir().mkpath(dataDir);
    School school;
    school.students = students;
    // A school for a date other than Bench::Today gets the date in its name, so schools for
    // different dates are cached side by side, e.g. school-50000-2025-03-01.sqlite next to
    // school-50000.sqlite.
    const QString suffix =
        today == Today ? QString() : QStringLiteral("-") + today.toString(Qt::ISODate);
    school.path =
        QDir(dataDir).filePath(QStringLiteral("school-%1%2.sqlite").arg(students).arg(suffix));
    const QString stampPath = school.path + QStringLiteral(".stamp");
    // Needed both to check an existing stamp and to write a new one.
    const QByteArray fingerprint = generatorFingerprint();

    QFile stamp(stampPath);
    // Reuse needs the database file and a readable stamp; the year is taken from the stamp itself,
    // the whole text rebuilt with it and compared, so a stamp of another size, seed, date or
    // generator fails and the school is written again.
    if (QFileInfo::exists(school.path) && stamp.open(QIODevice::ReadOnly)) {
        const QByteArray text = stamp.readAll();
        stamp.close();
        const int year = yearFromStamp(text);
        if (year > 0 && text == stampText(students, fingerprint, year, today)) {
            school.academicYear = year;
            return school;
        }
    }

    if (!quiet)
        std::fprintf(stderr, "writing the demo school of %d students ... ", students);
    QElapsedTimer timer;
    timer.start();
    // The old stamp goes before the database is rewritten, so a generation that throws or is
    // interrupted leaves no stamp vouching for a half-written file.
    QFile::remove(stampPath);
    const DemoSummary summary = createDemoDatabase(school.path, demoOptions(students, today));
    school.academicYear = summary.academicYear;
    // The stamp is written only after createDemoDatabase returned, so its presence marks a
    // finished file.
    if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the stamp of a cached school");
    stamp.write(stampText(students, fingerprint, school.academicYear, today));
    if (!quiet)
        std::fprintf(stderr, "%.1f s\n", timer.elapsed() / 1000.0);
    return school;
}

QString workingDir(const QString &parentDir, const School &school, const QString &name)
{
    // Without a name the directory is work-N by school size; a given name lets several directories
    // point at the same school file.
    const QString dir = QDir(parentDir).filePath(
        name.isEmpty() ? QStringLiteral("work-%1").arg(school.students) : name);
    QDir().mkpath(dir);
    QFile config(QDir(dir).filePath(QStringLiteral("Config.ini")));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write Config.ini");
    // Rewritten on every call, so an existing directory always names demo.sqlite.
    config.write("[MSAccess]\nDatabase File=demo.sqlite\n");
    config.close();
    const QString link = QDir(dir).filePath(QStringLiteral("demo.sqlite"));
    // QFile::link does not replace an existing file, so the old link is removed first.
    QFile::remove(link);
    // The link target is made absolute; a relative target would be resolved against the link's own
    // directory.
    if (!QFile::link(QFileInfo(school.path).absoluteFilePath(), link))
        throw std::runtime_error("cannot link demo.sqlite");
    return dir;
}

// Registers the connection under name; the caller must later call closeConnection with the same
// name. A file that does not open throws with the driver's error text.
QSqlDatabase openConnection(const QString &path, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // As the program opens it.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open())
        throw std::runtime_error(db.lastError().text().toStdString());
    return db;
}

void closeConnection(const QString &name)
{
    {
        // Fetched without opening it again; the handle lives only in this block so that it is
        // destroyed before removeDatabase, which Qt otherwise reports as a connection still in
        // use.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Uses a connection name of its own; the query and the handle live in the inner block so both are
// gone before closeConnection runs.
QStringList currentCodes(const School &school)
{
    const QString name = QStringLiteral("bench-codes");
    QStringList codes;
    {
        QSqlDatabase db = openConnection(school.path, name);
        QSqlQuery query(db);
        // Forward-only, as the rows are read once in order.
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("SELECT ComMPerson.PersonCode FROM ComMPerson INNER JOIN RegTClassRoom "
                           "ON RegTClassRoom.PersonID = ComMPerson.PersonID "
                           "WHERE RegTClassRoom.AcademicYear = ? ORDER BY ComMPerson.PersonCode"));
        query.addBindValue(school.academicYear);
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
        while (query.next())
            codes << query.value(0).toString();
    }
    closeConnection(name);
    return codes;
}

QStringList sampleCodes(const QStringList &codes, int count, std::uint32_t seed)
{
    // Fewer than two codes would make the no-repeat rule unsatisfiable for a count above one, and
    // the loop would never end.
    if (codes.size() < 2)
        throw std::runtime_error("too few students to sample");
    // Seeded std::mt19937, so equal codes, count and seed give the same sample on a given build;
    // count 0 or less gives an empty list.
    std::mt19937 random(seed);
    std::uniform_int_distribution<qsizetype> pick(0, codes.size() - 1);
    QStringList sample;
    sample.reserve(count);
    qsizetype previous = -1;
    while (sample.size() < count) {
        const qsizetype index = pick(random);
        // An index equal to the previous one is drawn again; the same code may still come back
        // later in the sample.
        if (index == previous)
            continue;
        sample << codes.at(index);
        previous = index;
    }
    return sample;
}

// Takes the vector by value because it sorts it; input in nanoseconds, every result in
// microseconds. Empty input gives all-zero Stats with count 0.
Stats summarize(std::vector<std::int64_t> nanoseconds)
{
    Stats stats;
    if (nanoseconds.empty())
        return stats;
    std::sort(nanoseconds.begin(), nanoseconds.end());
    // Nearest rank: the element at ceil(fraction × n) counted from 1, clamped to 1..n. For n = 10
    // the median is the 5th smallest and p99 is ceil(9.9) = 10, the largest; for n = 3 the median
    // is the 2nd; for n = 1 both are that one value.
    const auto at = [&](double fraction) {
        // Nearest rank.
        const auto rank = std::size_t(std::ceil(fraction * double(nanoseconds.size())));
        return double(nanoseconds[std::clamp<std::size_t>(rank, 1, nanoseconds.size()) - 1]) /
               1000.0;
    };
    double sum = 0;
    for (const std::int64_t value : nanoseconds)
        sum += double(value);
    stats.count = int(nanoseconds.size());
    stats.median = at(0.5);
    stats.p99 = at(0.99);
    stats.mean = sum / double(nanoseconds.size()) / 1000.0;
    stats.min = double(nanoseconds.front()) / 1000.0;
    stats.max = double(nanoseconds.back()) / 1000.0;
    return stats;
}

// Linux only: the second field of statm is the resident page count, multiplied by the page size.
// -1 when the file cannot be read or has fewer than two fields.
std::int64_t residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return fields.at(1).toLongLong() * std::int64_t(sysconf(_SC_PAGESIZE));
}

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds joined into one count of nanoseconds.
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t processCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Same joining as the monotonic clock, on the clock of the process's total CPU time.
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Splits the series into a wall column and a CPU column and summarizes each on its own, so the
// wall median and the CPU median may come from different measurements.
TimingStats summarize(const std::vector<Timing> &timings)
{
    std::vector<std::int64_t> wall;
    std::vector<std::int64_t> cpu;
    wall.reserve(timings.size());
    cpu.reserve(timings.size());
    for (const Timing &timing : timings) {
        wall.push_back(timing.wall);
        cpu.push_back(timing.cpu);
    }
    return {summarize(std::move(wall)), summarize(std::move(cpu))};
}

} // namespace Bench
