#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// What the benchmarks share: the cached demo schools, the sampled student codes and the
// statistics of a series of timings.
namespace Bench {

// 13 December 2026: term 2 of academic year 2569, so every student has at least two terms.
inline const QDate Today(2026, 12, 13);
constexpr std::uint32_t DemoSeed = 7;
constexpr std::uint32_t SampleSeed = 20261213;

struct School
{
    int students = 0;
    QString path; // the cached database file
    int academicYear = 0;
};

// The demo school of that many students in dataDir, written once and reused while the demo
// generator still writes the same file (a small school is written each time to compare).
// today is the date the school is written for (the program run as it is uses the real date).
School
cachedSchool(const QString &dataDir, int students, bool quiet = false, const QDate &today = Today);

// A working directory for the program: Config.ini naming demo.sqlite, a link to the school.
QString workingDir(const QString &parentDir, const School &school, const QString &name = {});

// A connection of its own on the file (removed by closeConnection).
QSqlDatabase openConnection(const QString &path, const QString &name);
void closeConnection(const QString &name);

// Codes of the students with a class-room row in the year, in code order.
QStringList currentCodes(const School &school);
// count codes drawn with replacement from codes with a fixed seed; never the same code twice in
// a row (the same code again would page instead of looking up).
QStringList sampleCodes(const QStringList &codes, int count, std::uint32_t seed = SampleSeed);

struct Stats
{
    int count = 0;
    double median = 0; // microseconds
    double p99 = 0;
    double mean = 0;
    double min = 0;
    double max = 0;
};
Stats summarize(std::vector<std::int64_t> nanoseconds);

// Resident set size from /proc/self/statm, in bytes.
std::int64_t residentBytes();
// CLOCK_MONOTONIC in nanoseconds; the same clock in every process.
std::int64_t monotonicNanoseconds();
// CPU time of the whole process (every thread: the raster engine fills large areas on a thread
// pool), in nanoseconds. Unlike the wall clock it does not count the time the process waits for
// a core that other programs hold.
std::int64_t processCpuNanoseconds();

// One measurement: wall-clock and CPU time.
struct Timing
{
    std::int64_t wall = 0;
    std::int64_t cpu = 0;
};

// Starts at construction; elapsed() reads both clocks.
class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_cpu = processCpuNanoseconds();
        m_wall = monotonicNanoseconds();
    }
    Timing elapsed() const
    {
        const std::int64_t wall = monotonicNanoseconds();
        return {wall - m_wall, processCpuNanoseconds() - m_cpu};
    }

private:
    std::int64_t m_wall = 0;
    std::int64_t m_cpu = 0;
};

// Wall-clock and CPU statistics of a series.
struct TimingStats
{
    Stats wall;
    Stats cpu;
};
TimingStats summarize(const std::vector<Timing> &timings);

} // namespace Bench
