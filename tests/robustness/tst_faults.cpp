/*
 * Checks that the results display keeps running when its SQLite database file is broken under it.
 * Each data row picks one fault: the file is renamed, deleted, replaced, made unreadable, or
 * overwritten in place with random bytes, nothing, a wrecked header or an empty database. The test
 * looks up one student, applies the fault, looks up a second student twice, puts the original
 * bytes or name back, and looks up the first student twice more. judge accepts each look-up only
 * if it showed the expected person, or added exactly one error box while the window stayed
 * visible.
 */
#include "app/resultsapplication.h"
#include "display/resultsscreen.h"
#include "robustsupport.h"
#include "runningasroot.h"
#include "windowsfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>

using namespace Robust;

namespace {

// The first four faults below affect only the open file's bytes; the last four, together with
// Unreadable, act on the name or mode.
enum class Fault {
    RenamedAway,
    Deleted,
    GarbageInPlace,
    GarbageFileOver,
    TruncatedInPlace,
    HeaderDestroyed,
    EmptyDatabaseInPlace,
    Unreadable,
};

QByteArray garbage(qsizetype size)
{
    // A fixed seed makes every run write the same bytes, so a failing row can be reproduced.
    QRandomGenerator random(20261213);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes, bool inPlace)
{
    QFile file(path);
    // In place keeps the file (and what the program has open) and changes its bytes; otherwise
    // a new file is written beside it and renamed over it.
    if (inPlace) {
        if (!file.open(QIODevice::ReadWrite))
            return false;
        // Truncating first means a shorter payload leaves no old tail: TruncatedInPlace writes
        // zero bytes and leaves a zero-length file.
        return file.resize(0) && file.write(bytes) == bytes.size() && file.flush();
    }
    const QString part = path + QStringLiteral(".new");
    // Clears a leftover .new file from an earlier run before it is reused.
    QFile::remove(part);
    QFile fresh(part);
    if (!fresh.open(QIODevice::WriteOnly) || fresh.write(bytes) != bytes.size())
        return false;
    fresh.close();
    // std::rename is used because QFile::rename fails when the target exists; this replaces the
    // target in one step instead.
    return std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) ==
           0;
}

// A valid SQLite file without a single table.
QByteArray emptyDatabase(const QString &dir)
{
    const QString path = dir + QStringLiteral("/empty.sqlite");
    QFile::remove(path);
    QByteArray bytes;
    {
        const QString name = QStringLiteral("robust-empty");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 7"));
                db.close();
            }
        }
        // The connection is removed only after the inner scope has destroyed db, so no
        // QSqlDatabase handle still refers to it.
        QSqlDatabase::removeDatabase(name);
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QFile::remove(path);
    return bytes;
}

} // namespace

// Lets Fault be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void fileGoesAway_data();
    void fileGoesAway();

private:
    // Empty when the look-up either showed the student or ended in exactly one error box;
    // otherwise what went wrong. outcome tells which of the two it was.
    static QString judge(const RunningDisplay &display,
                         const ErrorBox &box,
                         qsizetype errorsBefore,
                         const QString &person,
                         QString *outcome);
};

QString TestFaults::judge(const RunningDisplay &display,
                          const ErrorBox &box,
                          qsizetype errorsBefore,
                          const QString &person,
                          QString *outcome)
{
    // Only the boxes added since errorsBefore count, so errors from earlier look-ups do not affect
    // this verdict.
    const QStringList added = box.messages.mid(errorsBefore);
    const QString shown = display.text("LabelPerson");
    if (added.isEmpty()) {
        *outcome = QStringLiteral("shown");
        return shown == person ? QString()
                               : QStringLiteral("no error box, yet LabelPerson shows '%1' instead "
                                                "of '%2'")
                                     .arg(shown, person);
    }
    *outcome = QStringLiteral("error box: ") + added.first();
    // Two boxes for one look-up fail the check even if the window survived.
    if (added.size() != 1)
        return QStringLiteral("%1 error boxes: %2")
            .arg(added.size())
            .arg(added.join(QStringLiteral(" // ")));
    if (!display.form().isVisible())
        return QStringLiteral("the main window is gone");
    return {};
}

void TestFaults::fileGoesAway_data()
{
    QTest::addColumn<Fault>("fault");

    // The file's name changes; what is open stays open.
    QTest::newRow("renamed away") << Fault::RenamedAway;
    QTest::newRow("deleted") << Fault::Deleted;
    QTest::newRow("replaced by a garbage file") << Fault::GarbageFileOver;
    QTest::newRow("unreadable (mode 000)") << Fault::Unreadable;
    // The very file the program has open changes under it.
    QTest::newRow("garbage in place") << Fault::GarbageInPlace;
    QTest::newRow("truncated in place") << Fault::TruncatedInPlace;
    QTest::newRow("header destroyed in place") << Fault::HeaderDestroyed;
    QTest::newRow("emptied to a database without tables") << Fault::EmptyDatabaseInPlace;
}

void TestFaults::fileGoesAway()
{
    QFETCH(Fault, fault);
    // Both skip checks stop the test only for the mode-000 row.
    if (fault == Fault::Unreadable && runningAsRoot())
        QSKIP("root reads a file of mode 000 all the same");
    if (fault == Fault::Unreadable && WindowsFiles::noModeBits())
        QSKIP(WindowsFiles::noModeBits());
    // These three faults replace or remove the name while the file is open, which the WindowsFiles
    // check can rule out.
    if ((fault == Fault::RenamedAway || fault == Fault::Deleted ||
         fault == Fault::GarbageFileOver) &&
        WindowsFiles::openFileStaysPut())
        QSKIP(WindowsFiles::openFileStaysPut());

    DemoSchool demo;
    QVERIFY2(demo.isValid(), qPrintable(demo.error()));
    const QString path = demo.databasePath();
    const QString away = path + QStringLiteral(".away");
    QByteArray original;
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        original = file.readAll();
    }
    const QStringList codes = demo.summary().sampleCodes;
    QVERIFY(codes.size() >= 2);
    const QString first = codes.at(0);
    const QString second = codes.at(1);
    const QString firstPerson = demo.personText(first);
    const QString secondPerson = demo.personText(second);
    const QByteArray empty =
        fault == Fault::EmptyDatabaseInPlace ? emptyDatabase(demo.dir()) : QByteArray();

    ErrorBox box;
    bool quitting = false;
    // As the connection's context, watcher disconnects the lambda when the test returns, so it
    // never writes to a dead local.
    QObject watcher; // ends the connection with the test
    connect(qApp, &QCoreApplication::aboutToQuit, &watcher, [&quitting] { quitting = true; });
    RunningDisplay display(demo.dir());
    QVERIFY(display.start());
    display.enter(first);
    QCOMPARE(box.messages, QStringList());
    QCOMPARE(display.text("LabelPerson"), firstPerson);

    // The fault.
    switch (fault) {
    case Fault::RenamedAway:
        QVERIFY(QFile::rename(path, away));
        break;
    case Fault::Deleted:
        QVERIFY(QFile::remove(path));
        break;
    case Fault::GarbageFileOver:
        // The garbage has the original's size, so only the content differs.
        QVERIFY(writeFile(path, garbage(original.size()), false));
        break;
    case Fault::Unreadable:
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        break;
    case Fault::GarbageInPlace:
        QVERIFY(writeFile(path, garbage(original.size()), true));
        break;
    case Fault::TruncatedInPlace:
        QVERIFY(writeFile(path, QByteArray(), true));
        break;
    case Fault::HeaderDestroyed:
        // Replaces the first 100 bytes, which is the length of SQLite's file header, and keeps the
        // pages after them.
        QVERIFY(writeFile(path, garbage(100) + original.mid(100), true));
        break;
    case Fault::EmptyDatabaseInPlace:
        QVERIFY(!empty.isEmpty());
        QVERIFY(writeFile(path, empty, true));
        break;
    }

    // Two look-ups while it lasts: another student, then the same again (the next page).
    QStringList outcomes;
    // The second pass looks up the same student again, so it also covers a connection that already
    // failed once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const qsizetype before = box.messages.size();
        display.enter(second);
        QString outcome;
        const QString wrong = judge(display, box, before, secondPerson, &outcome);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        outcomes << outcome;
        // The short wait lets queued events, such as a closing window, run before visibility is
        // checked.
        QTest::qWait(20);
        QVERIFY(display.form().isVisible());
    }

    // The file back as it was.
    switch (fault) {
    case Fault::RenamedAway:
        QVERIFY(QFile::rename(away, path));
        break;
    case Fault::Deleted:
    case Fault::GarbageFileOver:
        QVERIFY(writeFile(path, original, false));
        break;
    case Fault::Unreadable:
        // Restores owner read and write, which is enough for the program to open the file again.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        break;
    case Fault::GarbageInPlace:
    case Fault::TruncatedInPlace:
    case Fault::HeaderDestroyed:
    case Fault::EmptyDatabaseInPlace:
        QVERIFY(writeFile(path, original, true));
        break;
    }
    // Another connection finds the school again.
    QCOMPARE(demo.personText(first), firstPerson);

    // SQLite may go on answering from what it read while the file was broken (a connection that
    // saw the file empty keeps missing its tables); the program then shows the error each time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const qsizetype before = box.messages.size();
        display.enter(first);
        QString outcome;
        const QString wrong = judge(display, box, before, firstPerson, &outcome);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        outcomes << QStringLiteral("after repair: ") + outcome;
        QTest::qWait(20);
    }
    // Logs which outcome each look-up had, since both outcomes pass.
    qInfo("%s", qPrintable(outcomes.join(QStringLiteral(" | "))));

    // The program is still there, whatever the database did.
    QVERIFY(display.form().isVisible());
    // Neither a termination request nor aboutToQuit may have happened during any of the faults.
    QVERIFY(!ResultsApplication::current()->terminateRequested());
    QVERIFY(!quitting);
}

int main(int argc, char *argv[])
{
    // The application object must exist before the test runs, so that qApp and
    // ResultsApplication::current() are valid.
    ResultsApplication app(argc, argv);
    TestFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
