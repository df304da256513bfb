// The settings dialog's save killed at any moment (kill -9, power loss as far as the process is
// concerned) leaves the old Config.ini or the complete new one. Saving key by key left a mix of
// old and new settings in most tries. RD_KILLED_SAVES sets the number of kills (default 10);
// scripts/run-killed-saves runs many more.
#include "data/displaysettings.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

class TestKilledSaves : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesOneWholeSet();
};

namespace {

// Which set every key holds: "a", "b", or what is mixed.
QString setHeld(const DisplaySettings &settings)
{
    QStringList tags;
    for (const QString &value : {settings.databaseFile, settings.server, settings.databaseName,
                                 settings.userId, settings.password})
        tags << value.left(1);
    tags << (settings.provider == DisplaySettings::AccessProvider ? QStringLiteral("a")
                                                                  : QStringLiteral("b"));
    tags.removeDuplicates();
    return tags.join(QLatin1Char('+'));
}

} // namespace

void TestKilledSaves::killedSaveLeavesOneWholeSet()
{
    const int kills = qEnvironmentVariableIntValue("RD_KILLED_SAVES") > 0
                          ? qEnvironmentVariableIntValue("RD_KILLED_SAVES")
                          : 10;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QStringList mixed;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess saver;
        saver.setWorkingDirectory(dir.path());
        saver.start(QStringLiteral(RD_CONFIG_SAVER_BIN), QStringList());
        QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));
        // Killed somewhere within one of its next few saves.
        const int saves = 1 + QRandomGenerator::global()->bounded(4);
        int seen = 0;
        while (seen < saves && saver.waitForReadyRead(30000))
            while (saver.canReadLine() && seen < saves)
                seen += saver.readLine().trimmed() == "saved"; // CR LF on Windows
        QCOMPARE(seen, saves);
        // The moment of the kill, at random within the next save or two (a save takes a few
        // milliseconds, most of them in fsync): fault injection, not a wait for anything.
        std::this_thread::sleep_for(
            std::chrono::microseconds(QRandomGenerator::global()->bounded(20000)));
        saver.kill();
        QVERIFY(saver.waitForFinished(30000));

        const DisplaySettings settings = DisplaySettings::read(path);
        QCOMPARE(settings.fileState, DisplaySettings::FileState::Read);
        const QString held = setHeld(settings);
        if (held != QLatin1String("a") && held != QLatin1String("b"))
            mixed << QStringLiteral("kill %1: %2").arg(kill).arg(held);
    }
    QVERIFY2(mixed.isEmpty(), qPrintable(mixed.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestKilledSaves)
#include "tst_killedsaves.moc"
