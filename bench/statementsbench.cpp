// rd-statements: each statement of a student lookup on its own, per school size, with Google
// Benchmark. The values each statement binds come from lookups done before the timing.
#include "benchsupport.h"
#include "lookupstatements.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Times each LookupStatements call on its own with Google Benchmark, for each school size.
// prepare() opens a cached school under a connection named after its size, samples current codes,
// and runs person and termList once per code to collect the Found each later statement binds; it
// throws when a code is missing or has fewer than two terms. The Prepared is kept in g_prepared,
// and registerSize registers six benchmarks named "<students>/<what>" whose lambdas hold a
// reference to it and step through its codes. main reads --data and --sizes after Google Benchmark
// has taken its own flags, runs, and releases each Prepared before closing its named connection.
struct Prepared
{
    Bench::School school;
    QString connection;
    std::unique_ptr<LookupStatements> statements;
    QStringList codes;
    std::vector<LookupStatements::Found> found;
};

// The registered lambdas keep references into these entries, so they must stay until the
// benchmarks have run; unique_ptr keeps each address fixed as the vector grows.
std::vector<std::unique_ptr<Prepared>> g_prepared;

Prepared &prepare(const QString &dataDir, int students)
{
    auto prepared = std::make_unique<Prepared>();
    prepared->school = Bench::cachedSchool(dataDir, students);
    // One connection name per size, so the sizes do not share a connection.
    prepared->connection = QStringLiteral("bench-statements-%1").arg(students);
    const QSqlDatabase db = Bench::openConnection(prepared->school.path, prepared->connection);
    prepared->statements = std::make_unique<LookupStatements>(db, prepared->school.academicYear);
    prepared->codes = Bench::sampleCodes(Bench::currentCodes(prepared->school), 4096);
    for (const QString &code : std::as_const(prepared->codes)) {
        LookupStatements::Found found;
        // A result of 0 from person means the student was not found.
        if (prepared->statements->person(code, found) == 0)
            throw std::runtime_error("a sampled student was not found");
        prepared->statements->termList(found);
        if (found.terms < 2)
            throw std::runtime_error("a sampled student has fewer than two terms");
        // One Found per code, so found and codes have the same size and the same index addresses
        // both.
        prepared->found.push_back(found);
    }
    g_prepared.push_back(std::move(prepared));
    return *g_prepared.back();
}

void registerSize(Prepared &p)
{
    using Kind = LookupStatements;
    const auto add = [&p](const QString &what, auto step) {
        const QString name = QStringLiteral("%1/%2").arg(p.school.students).arg(what);
        benchmark::RegisterBenchmark(name.toUtf8().constData(), [&p,
                                                                 step](benchmark::State &state) {
            std::size_t i = 0;
            int rows = 0;
            // i wraps at found.size(), so iterations cycle over the sampled students; the summed
            // rows go to DoNotOptimize so the calls' results are used.
            for (auto _ : state) {
                rows += step(p, i);
                i = (i + 1) % p.found.size();
            }
            benchmark::DoNotOptimize(rows);
            // Items equal iterations, which gives a per-statement rate.
            state.SetItemsProcessed(state.iterations());
        })->Unit(benchmark::kMicrosecond);
    };
    add(QStringLiteral("person"), [](Prepared &p, std::size_t i) {
        LookupStatements::Found found;
        return p.statements->person(p.codes.at(qsizetype(i)), found);
    });
    add(QStringLiteral("grade groups"),
        [](Prepared &p, std::size_t i) { return p.statements->gradeGroups(p.found[i]); });
    add(QStringLiteral("term list"), [](Prepared &p, std::size_t i) {
        // A copy, so termList writes into it and not into the prepared Found.
        LookupStatements::Found found = p.found[i];
        return p.statements->termList(found);
    });
    add(QStringLiteral("transcript"),
        [](Prepared &p, std::size_t i) { return p.statements->transcript(p.found[i], 0); });
    add(QStringLiteral("term totals"),
        [](Prepared &p, std::size_t i) { return p.statements->termTotals(p.found[i], 0); });
    add(QStringLiteral("whole lookup (floor)"),
        [](Prepared &p, std::size_t i) { return p.statements->lookup(p.codes.at(qsizetype(i))); });
    Q_UNUSED(Kind::KindCount);
}

} // namespace

int main(int argc, char *argv[])
{
    // Google Benchmark takes its own flags first; the rest (--data DIR, --sizes LIST) are ours.
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    QString dataDir = QStringLiteral(RD_BENCH_DATA_DIR);
    QList<int> sizes{5000, 50000, 500000};
    const QStringList arguments = app.arguments();
    // Stops one short of the end, so a trailing flag without a value is ignored; --sizes replaces
    // the default list, and a part that is not a number gives 0.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--data"))
            dataDir = arguments.at(i + 1);
        if (arguments.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &part : arguments.at(i + 1).split(QLatin1Char(',')))
                sizes << part.toInt();
        }
    }
    try {
        for (const int students : sizes)
            registerSize(prepare(QFileInfo(dataDir).absoluteFilePath(), students));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "rd-statements: %s\n", error.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto &prepared : g_prepared) {
        const QString connection = prepared->connection;
        // Each Prepared, with its statements, is destroyed before its named connection is closed.
        prepared.reset();
        Bench::closeConnection(connection);
    }
    return 0;
}
