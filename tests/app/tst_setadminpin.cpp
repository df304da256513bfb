/*
 * Runs the check program at RD_CHECK_BIN with --set-admin-pin as a child process, feeds the PIN on
 * standard input, then inspects the Config.ini it leaves in a fresh temporary folder. Accepted
 * rows must leave a pbkdf2-sha256 string that AdminPin::verify accepts for the PIN and rejects for
 * a longer one, and the plain PIN must appear neither in the file nor in the output. Refused rows
 * must exit with 2 and leave the earlier file byte for byte. Every test starts the program only
 * through run.
 */
#include "data/adminpin.h"
#include "data/displaysettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// results-display-check --set-admin-pin with standard input piped: the first line is the PIN.
class TestSetAdminPin : public QObject
{
    Q_OBJECT

private slots:
    void storesAKeyThatVerifies_data();
    void storesAKeyThatVerifies();
    void refusesAndKeepsTheOldPin_data();
    void refusesAndKeepsTheOldPin();
    void notWithCode();

private:
    // The default exitCode of -1 stands for a program that did not start, timed out or crashed;
    // out and err are empty in the first two cases.
    struct Run
    {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    Run run(const QString &dir, const QByteArray &input, const QStringList &extra = {});
};

TestSetAdminPin::Run
TestSetAdminPin::run(const QString &dir, const QByteArray &input, const QStringList &extra)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral(RD_CHECK_BIN),
                  QStringList{QStringLiteral("--set-admin-pin")} + extra);
    // Returning the default Run gives exit code -1, which every test's exit check rejects.
    if (!process.waitForStarted(10000))
        return {};
    // Closing the write channel gives the program end of input. That is how the "nothing" row
    // reads empty input and the row without a line break ends its PIN.
    process.write(input);
    process.closeWriteChannel();
    // A slow key derivation under the sanitizers takes seconds, never minutes.
    if (!process.waitForFinished(120000))
        return {};
    // A crash is reported as -1 rather than whatever exitCode holds.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

void TestSetAdminPin::storesAKeyThatVerifies_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QByteArray>("config"); // what was there before; null for no file
    QTest::addColumn<int>("iterations");    // 0: the program's default count
    // A full-strength derivation takes seconds under the sanitizers: only the row about the
    // default count pays for it, the others store the fewest rounds the format takes.
    QTest::newRow("one line, no file, the default count")
        << QByteArray("864213\n") << "864213" << QByteArray() << 0;
    QTest::newRow("no line break at the end")
        << QByteArray("864213") << "864213" << QByteArray() << AdminPin::MinIterations;
    QTest::newRow("Windows line end, only the first line counts")
        << QByteArray("864213\r\n9999\r\n") << "864213" << QByteArray() << AdminPin::MinIterations;
    QTest::newRow("Thai, blanks kept")
        << QByteArray("รหัส ลับ\n") << "รหัส ลับ" << QByteArray() << AdminPin::MinIterations;
    QTest::newRow("replaces the old PIN, keeps the rest")
        << QByteArray("864213\n") << "864213"
        << QByteArray("[Database]\r\nProvider=MSSQL\r\n[Kiosk]\r\nAdmin PIN=old\r\nEnabled=1\r\n")
        << AdminPin::MinIterations;
}

void TestSetAdminPin::storesAKeyThatVerifies()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, pin);
    QFETCH(QByteArray, config);
    QFETCH(int, iterations);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    if (!config.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
    }
    // A count of 0 passes no option, so the program picks its default, which the prefix check
    // below expects to be AdminPin::Iterations.
    const QStringList count =
        iterations ? QStringList{QStringLiteral("--pin-iterations"), QString::number(iterations)}
                   : QStringList();
    const Run result = run(dir.path(), input, count);
    QVERIFY2(result.exitCode == 0, result.err);
    QVERIFY(result.out.contains("[Kiosk] Admin PIN"));

    const DisplaySettings settings = DisplaySettings::read(path);
    const int stored = iterations ? iterations : AdminPin::Iterations;
    // The stored string must begin with the algorithm and the round count used, for example
    // pbkdf2-sha256$ followed by AdminPin::MinIterations and $ in the rows that pass that count.
    QVERIFY(settings.kioskAdminPin.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(stored)));
    QVERIFY(AdminPin::verify(pin, settings.kioskAdminPin));
    // One extra character must fail, so verify compares the whole PIN rather than a prefix.
    QVERIFY(!AdminPin::verify(pin + QLatin1Char('0'), settings.kioskAdminPin));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(!written.contains(pin.toUtf8()));
    QVERIFY(!result.out.contains(pin.toUtf8()) && !result.err.contains(pin.toUtf8()));
    if (!config.isNull()) {
        // The old Admin PIN line is replaced where it stood, and the other lines keep their order
        // and CRLF endings.
        QVERIFY(written.startsWith("[Database]\r\nProvider=MSSQL\r\n[Kiosk]\r\nAdmin PIN=pbkdf2"));
        QVERIFY(written.endsWith("\r\nEnabled=1\r\n"));
    }
#ifdef Q_OS_UNIX
    // Only a file the program created itself is checked for having no group or other read bits.
    if (config.isNull())
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
#endif
}

void TestSetAdminPin::refusesAndKeepsTheOldPin_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("iterations"); // empty: not given
    QTest::newRow("nothing") << QByteArray() << QString();
    QTest::newRow("an empty line") << QByteArray("\n864213\n") << QString();
    QTest::newRow("too short") << QByteArray("86421\n") << QString();
    QTest::newRow("fewer rounds than the format takes") << QByteArray("864213\n") << "999";
    QTest::newRow("more rounds than the default") << QByteArray("864213\n") << "600001";
    QTest::newRow("rounds not a number") << QByteArray("864213\n") << "many";
    QTest::newRow("four digits, as earlier versions took") << QByteArray("8642\n") << QString();
}

void TestSetAdminPin::refusesAndKeepsTheOldPin()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, iterations);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // A valid stored PIN for "1111" at 1000 rounds, so a refused run must leave exactly these
    // bytes.
    const QByteArray before =
        "[Kiosk]\r\nAdmin PIN=" + AdminPin::hash(QStringLiteral("1111"), 1000).toLatin1() + "\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    const QStringList count = iterations.isEmpty()
                                  ? QStringList()
                                  : QStringList{QStringLiteral("--pin-iterations"), iterations};
    const Run result = run(dir.path(), input, count);
    QCOMPARE(result.exitCode, 2);
    // A refused PIN is reported with its own message, while a bad round count names the option
    // instead.
    if (iterations.isEmpty())
        QVERIFY(result.err.contains("ไม่ได้เปลี่ยน PIN"));
    else
        QVERIFY(result.err.contains("--pin-iterations"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestSetAdminPin::notWithCode()
{
    QTemporaryDir dir;
    // --code together with --set-admin-pin is refused with 2, and no Config.ini is created.
    const Run result = run(dir.path(), "864213\n", {QStringLiteral("--code"), QStringLiteral("1")});
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Config.ini"))));
}

QTEST_GUILESS_MAIN(TestSetAdminPin)
#include "tst_setadminpin.moc"
