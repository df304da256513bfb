#include "app/displayoptions.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<QString>("error");

    const int run = int(DisplayOptions::Action::Run);
    const int help = int(DisplayOptions::Action::Help);
    const int version = int(DisplayOptions::Action::Version);
    const int refuse = int(DisplayOptions::Action::Refuse);
    QTest::newRow("nothing") << QStringList() << run << false << "";
    QTest::newRow("kiosk") << QStringList{"--kiosk"} << run << true << "";
    QTest::newRow("help") << QStringList{"--help"} << help << false << "";
    QTest::newRow("short help") << QStringList{"-h"} << help << false << "";
    QTest::newRow("version") << QStringList{"--version"} << version << false << "";
    QTest::newRow("short version") << QStringList{"-v"} << version << false << "";
    QTest::newRow("help wins over what follows")
        << QStringList{"--kiosk", "--help", "--bogus"} << help << true << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << refuse << false << "ไม่รู้จัก --bogus";
    QTest::newRow("unknown after kiosk")
        << QStringList{"--kiosk", "-kiosk"} << refuse << true << "ไม่รู้จัก -kiosk";
    QTest::newRow("an argument") << QStringList{"Config.ini"} << refuse << false
                                 << "ไม่รู้จัก Config.ini";
    QTest::newRow("Qt's options pass")
        << QStringList{"-platform", "offscreen", "--style=fusion", "-reverse", "--kiosk"} << run
        << true << "";
    QTest::newRow("Qt's option without its value")
        << QStringList{"-platform"} << refuse << false << "-platform ต้องมีค่า";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    const DisplayOptions options =
        DisplayOptions::parse(QStringList{QStringLiteral("results-display")} + arguments);
    QTEST(int(options.action), "action");
    QTEST(options.kiosk, "kiosk");
    QTEST(options.error, "error");
}

void TestCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");    // what stdout holds
    QTest::addColumn<QString>("errorText"); // what stderr holds

    const QString display = QStringLiteral(RD_DISPLAY_BIN);
    const QString check = QStringLiteral(RD_CHECK_BIN);
    QTest::newRow("display --help") << display << QStringList{"--help"} << 0 << "results-display"
                                    << "";
    QTest::newRow("display --version")
        << display << QStringList{"--version"} << 0 << "results-display " RD_VERSION << "";
    QTest::newRow("display unknown option") << display << QStringList{"--bogus"} << 2 << ""
                                            << "วิธีใช้: results-display";
    // The help is Thai; the doctor's usage and option lines are Qt's, from the Thai catalogue.
    QTest::newRow("display --help in Thai")
        << display << QStringList{"--help"} << 0 << "ตัวเลือก:\n  --kiosk        ทำงานในโหมดตู้บริการ"
        << "";
    QTest::newRow("check --help in Thai")
        << check << QStringList{"--help"} << 0 << "results-display-check [ตัวเลือก]"
        << "";
    QTest::newRow("check --help option lines") << check << QStringList{"--help"} << 0 << "แสดงวิธีใช้นี้"
                                               << "";
    QTest::newRow("check --help") << check << QStringList{"--help"} << 0 << "--set-admin-pin"
                                  << "";
    QTest::newRow("check --version")
        << check << QStringList{"--version"} << 0 << "results-display-check " RD_VERSION << "";
    QTest::newRow("check unknown option") << check << QStringList{"--bogus"} << 2 << ""
                                          << "results-display-check";
}

// No display, no platform plugin chosen, and a working directory that must stay empty.
void TestCommandLine::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, errorText);

    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QTEST(process.exitCode(), "exitCode");
    if (!output.isEmpty())
        QVERIFY2(out.contains(output), qPrintable(out));
    else
        QVERIFY2(out.isEmpty(), qPrintable(out));
    if (!errorText.isEmpty())
        QVERIFY2(err.contains(errorText), qPrintable(err));
    else
        QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
