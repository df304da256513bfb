/*
 * Tests the command lines of the display, the check program and the demo database tool. Parsing is
 * tested in-process through DisplayOptions and CheckOptions; the built programs, named by the RD_
 * macros, are also run as child processes without a display, and their exit codes, stdout and
 * stderr are compared. Other tests cover how GraphicalSession decides that no platform can serve,
 * both by its parse and by a real run of the display, and how the check program reports a
 * Config.ini it cannot read.
 */
#include "app/checkoptions.h"
#include "app/displayoptions.h"
#include "app/graphicalsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// Every slot with a _data partner runs once for each row that partner adds; QFETCH and QTEST read
// that row's columns by name.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void checkParse_data();
    void checkParse();
    void noGraphicalSession_data();
    void noGraphicalSession();
    void platformFound_data();
    void platformFound();
    // The one test without data rows; outside Unix it is skipped.
    void unreadableConfigNamesOwnerAndMode();
};

void TestCommandLine::parse_data()
{
    // parse() puts the program name in front, so these are the arguments only.
    QTest::addColumn<QStringList>("arguments"); // after the program
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<QString>("error");

    // The actions are held as ints so the QTest columns compare plain numbers.
    const int run = int(DisplayOptions::Action::Run);
    const int help = int(DisplayOptions::Action::Help);
    const int version = int(DisplayOptions::Action::Version);
    const int refuse = int(DisplayOptions::Action::Refuse);
    // Empty error text means the line was accepted.
    QTest::newRow("nothing") << QStringList() << run << false << "";
    QTest::newRow("kiosk") << QStringList{"--kiosk"} << run << true << "";
    QTest::newRow("help") << QStringList{"--help"} << help << false << "";
    QTest::newRow("short help") << QStringList{"-h"} << help << false << "";
    QTest::newRow("version") << QStringList{"--version"} << version << false << "";
    QTest::newRow("short version") << QStringList{"-v"} << version << false << "";
    // Help wins over an unknown option that follows, and --kiosk given before it is still
    // recorded.
    QTest::newRow("help wins over what follows")
        << QStringList{"--kiosk", "--help", "--bogus"} << help << true << "";
    QTest::newRow("version wins over what follows")
        << QStringList{"--version", "Config.ini"} << version << false << "";
    // The order does not decide: -v before -h still gives help.
    QTest::newRow("help wins over the version") << QStringList{"-v", "-h"} << help << false << "";
    QTest::newRow("kiosk twice") << QStringList{"--kiosk", "--kiosk"} << run << true << "";
    // -hv counts as -h and -v together, so help wins.
    QTest::newRow("short options run together") << QStringList{"-hv"} << help << false << "";
    // An unknown option is refused, and the error text names it.
    QTest::newRow("unknown option") << QStringList{"--bogus"} << refuse << false << "ไม่รู้จัก --bogus";
    // A single-dash -kiosk is not --kiosk: it is refused, while the earlier --kiosk still counts.
    QTest::newRow("unknown after kiosk")
        << QStringList{"--kiosk", "-kiosk"} << refuse << true << "ไม่รู้จัก -kiosk";
    // A plain argument is refused the same way as an unknown option.
    QTest::newRow("an argument") << QStringList{"Config.ini"} << refuse << false
                                 << "ไม่รู้จัก Config.ini";
    // Qt's own options, with a separate value or with =, are let through and do not keep --kiosk
    // from counting.
    QTest::newRow("Qt's options pass")
        << QStringList{"-platform", "offscreen", "--style=fusion", "-reverse", "--kiosk"} << run
        << true << "";
    // -platform as the last argument has no value and is refused.
    QTest::newRow("Qt's option without its value")
        << QStringList{"-platform"} << refuse << false << "-platform ต้องมีค่า";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    // The program name stands first, as it does in a real argument list.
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

    // The paths of the built programs come from the RD_ macros.
    const QString display = QStringLiteral(RD_DISPLAY_BIN);
    const QString check = QStringLiteral(RD_CHECK_BIN);
    // A non-empty output or errorText must be found in that stream; an empty one means the stream
    // must stay empty.
    QTest::newRow("display --help") << display << QStringList{"--help"} << 0 << "results-display"
                                    << "";
    // RD_VERSION is joined to the text as a string literal, so the version has to be printed right
    // after the program name.
    QTest::newRow("display --version")
        << display << QStringList{"--version"} << 0 << "results-display " RD_VERSION << "";
    // A refused line exits with code 2, writes the usage to stderr and nothing to stdout.
    QTest::newRow("display unknown option") << display << QStringList{"--bogus"} << 2 << ""
                                            << "วิธีใช้: results-display";
    // The help is Thai; the doctor's usage and option lines are Qt's, from the Thai catalogue.
    QTest::newRow("display --help in Thai")
        << display << QStringList{"--help"} << 0 << "ตัวเลือก:\n  --kiosk        ทำงานในโหมดตู้บริการ"
        << "";
    // The check program's help is checked for its Thai usage line, its option lines and the
    // --set-admin-pin option, each in a row of its own.
    QTest::newRow("check --help in Thai")
        << check << QStringList{"--help"} << 0 << "results-display-check [ตัวเลือก]"
        << "";
    QTest::newRow("check --help option lines") << check << QStringList{"--help"} << 0 << "แสดงวิธีใช้นี้"
                                               << "";
    QTest::newRow("check --help") << check << QStringList{"--help"} << 0 << "--set-admin-pin"
                                  << "";
    QTest::newRow("check --version")
        << check << QStringList{"--version"} << 0 << "results-display-check " RD_VERSION << "";
    // The check program also exits with 2 when it refuses, and names itself on stderr.
    QTest::newRow("check unknown option") << check << QStringList{"--bogus"} << 2 << ""
                                          << "results-display-check";
    // Qt's parser answered these in English.
    QTest::newRow("check --code without a value") << check << QStringList{"--code"} << 2 << ""
                                                  << "--code ต้องมีรหัสนักเรียน";
    QTest::newRow("check unknown short option") << check << QStringList{"-x"} << 2 << ""
                                                << "ไม่รู้จักตัวเลือก -x";
    // --set-admin-pin and --code together are refused as a pair, not as an unknown option.
    QTest::newRow("check --set-admin-pin with --code")
        << check << QStringList{"--set-admin-pin", "--code", "1"} << 2 << ""
        << "ใช้ --set-admin-pin กับ --code พร้อมกันไม่ได้";
    const QString demo = QStringLiteral(RD_DEMO_BIN);
    QTest::newRow("demo --version")
        << demo << QStringList{"--version"} << 0 << "results-demo-db " RD_VERSION << "";
    QTest::newRow("demo --help") << demo << QStringList{"--help"} << 0 << "--students"
                                 << "";
    // The demo tool's messages here are English, unlike the other two programs.
    QTest::newRow("demo unknown option") << demo << QStringList{"--bogus"} << 2 << ""
                                         << "results-demo-db: Unknown option 'bogus'";
    // With no arguments at all the demo tool refuses with exit code 2.
    QTest::newRow("demo without PATH") << demo << QStringList() << 2 << ""
                                       << "PATH is missing";
    // --students 0 is refused, and the error names the option.
    QTest::newRow("demo with a wrong number")
        << demo << QStringList{"--students", "0", "demo.sqlite"} << 2 << ""
        << "--students";
}

// No display, no platform plugin chosen, and a working directory that must stay empty.
void TestCommandLine::answersWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, errorText);

    // The temporary directory is the working directory; the check at the end proves that nothing
    // was written into it.
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables there is no display to reach, so every answer has to come before a
    // GUI is started.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    // Waits up to 60 s; on a time-out errorString says why.
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    // Windows programs end their lines with CR LF.
    const QString out = QString::fromUtf8(process.readAllStandardOutput()).replace("\r\n", "\n");
    const QString err = QString::fromUtf8(process.readAllStandardError()).replace("\r\n", "\n");

    // NormalExit rules out a crash before the exit code is compared.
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
    // Hidden entries are listed too, so a dot-file left behind also fails the test.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestCommandLine::checkParse_data()
{
    QTest::addColumn<QStringList>("arguments"); // after the program
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");

    const int check = int(CheckOptions::Action::Check);
    const int pin = int(CheckOptions::Action::SetAdminPin);
    const int refuse = int(CheckOptions::Action::Refuse);
    // Without arguments the check program runs its checks with no student code.
    QTest::newRow("nothing") << QStringList() << check << ""
                             << "";
    QTest::newRow("--code CODE") << QStringList{"--code", "10001"} << check << "10001"
                                 << "";
    // --code=CODE gives the same result as --code CODE.
    QTest::newRow("--code=CODE") << QStringList{"--code=10001"} << check << "10001"
                                 << "";
    QTest::newRow("--code without a value") << QStringList{"--code"} << refuse << ""
                                            << "--code ต้องมีรหัสนักเรียน";
    // An empty value counts as no value.
    QTest::newRow("--code= empty") << QStringList{"--code="} << refuse << ""
                                   << "--code ต้องมีรหัสนักเรียน";
    QTest::newRow("--set-admin-pin") << QStringList{"--set-admin-pin"} << pin << ""
                                     << "";
    QTest::newRow("help") << QStringList{"--help"} << int(CheckOptions::Action::Help) << ""
                          << "";
    QTest::newRow("version") << QStringList{"-v"} << int(CheckOptions::Action::Version) << ""
                             << "";
    // The check program's refusals point to --help.
    QTest::newRow("an argument") << QStringList{"10001"} << refuse << ""
                                 << "ไม่รู้จัก 10001 (ดู --help)";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << refuse << ""
                                    << "ไม่รู้จักตัวเลือก --bogus (ดู --help)";
}

void TestCommandLine::checkParse()
{
    QFETCH(QStringList, arguments);
    const CheckOptions options =
        CheckOptions::parse(QStringList{QStringLiteral("results-display-check")} + arguments);
    QTEST(int(options.action), "action");
    QTEST(options.code, "code");
    QTEST(options.error, "error");
}

void TestCommandLine::noGraphicalSession_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each entry is split at its first '=' into a name and a value.
    QTest::addColumn<QStringList>("environment"); // NAME=value, set on top of an empty session

    // Every row expects the ExitNoDisplay code and the exact missing text on stderr.
    QTest::newRow("no display at all") << QStringList() << QStringList();
    QTest::newRow("--kiosk") << QStringList{"--kiosk"} << QStringList();
    QTest::newRow("xcb asked for, no DISPLAY")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=xcb"};
    // Wayland is asked for on the command line while neither WAYLAND_DISPLAY nor XDG_RUNTIME_DIR
    // is set.
    QTest::newRow("-platform wayland, no compositor")
        << QStringList{"-platform", "wayland"} << QStringList();
    // Only the platform plugin itself finds out that nobody answers.
    QTest::newRow("a DISPLAY nobody serves")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:97"};
}

// Qt aborted with advice to reinstall the program.
void TestCommandLine::noGraphicalSession()
{
#ifdef Q_OS_WIN
    // QSKIP ends the test here; the code below runs only elsewhere.
    QSKIP("a Windows desktop is always a graphical session");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QLatin1String(name));
    // section(1) keeps everything after the first '=', so a value that holds '=' stays whole.
    for (const QString &entry : environment)
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(RD_DISPLAY_BIN), arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Both the exit code and the whole of stderr must match, with a single line end and nothing
    // else.
    QCOMPARE(process.exitCode(), GraphicalSession::ExitNoDisplay);
    QCOMPARE(err, GraphicalSession::missingText() + QLatin1Char('\n'));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void TestCommandLine::platformFound_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("missing");
    // Each row gives the arguments, the environment entries and whether isMissing should report no
    // platform.
    QTest::newRow("X11") << QStringList() << QStringList{"DISPLAY=:0"} << false;
    QTest::newRow("Wayland") << QStringList() << QStringList{"WAYLAND_DISPLAY=wayland-1"} << false;
    QTest::newRow("offscreen") << QStringList() << QStringList{"QT_QPA_PLATFORM=offscreen"}
                               << false;
    QTest::newRow("-platform offscreen")
        << QStringList{"-platform", "offscreen"} << QStringList() << false;
    QTest::newRow("--platform=offscreen")
        << QStringList{"--platform=offscreen"} << QStringList() << false;
    // The platform list is split at ';': wayland has no WAYLAND_DISPLAY, but DISPLAY lets xcb
    // serve, so nothing is missing.
    QTest::newRow("wayland, else xcb")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:0"} << false;
    // A plugin name with an argument after ':' still counts as xcb, and without DISPLAY it is
    // missing.
    QTest::newRow("xcb with an argument")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=xcb:nograb"} << true;
    QTest::newRow("nothing") << QStringList() << QStringList() << true;
    // -platform xcb overrides the environment, and a Wayland display alone does not serve xcb.
    QTest::newRow("xcb over DISPLAY-less Wayland")
        << QStringList{"-platform", "xcb"} << QStringList{"WAYLAND_DISPLAY=wayland-1"} << true;
}

void TestCommandLine::platformFound()
{
#ifdef Q_OS_WIN
    QSKIP("a Windows desktop is always a graphical session");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    // lookUp answers isMissing's environment queries from the row's entries only, so the real
    // environment never matters; a name not listed gives empty text.
    const auto lookUp = [&environment](const char *name) {
        for (const QString &entry : environment)
            if (entry.section(QLatin1Char('='), 0, 0) == QLatin1String(name))
                return entry.section(QLatin1Char('='), 1);
        return QString();
    };
    // isMissing gets the full argument list with the program name first, as the display does.
    QTEST(GraphicalSession::isMissing(QStringList{QStringLiteral("results-display")} + arguments,
                                      lookUp),
          "missing");
}

// The doctor passed an unreadable Config.ini while the display ran on defaults; it fails now and
// names whose file it is and its mode, so the technician knows whom to give it to.
void TestCommandLine::unreadableConfigNamesOwnerAndMode()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    {
        QFile config(path);
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The content itself is valid, so the only failure can be in reading the file.
        config.write("[Kiosk]\nEnabled=1\n");
    }
    // Root reads any file whatever its mode, so as root the child has to run as another user.
    const bool root = ::geteuid() == 0;
    // Root reads any file: the doctor runs as nobody instead, on a file only root may read.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // As root the file is 0600 and belongs to root, so user 65534 cannot read it; otherwise 0000
    // keeps even its owner out.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), root ? 0600 : 0000), 0);
    QProcess process;
    if (root)
        process.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(99);
        });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // AddressSanitizer's leak check is turned off for the child, so a leak report cannot change
    // the exit code compared below.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(RD_CHECK_BIN), {});
    // This run gets a longer bound of 120 s.
    QVERIFY2(process.waitForFinished(120000), qPrintable(process.errorString()));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // A failed check ends the check program with exit code 1.
    QCOMPARE(process.exitCode(), 1);
    // Without root the file belongs to whoever created the directory, so the directory's owner and
    // group are the expected ones.
    const QString owner = root ? QStringLiteral("root") : QFileInfo(dir.path()).owner();
    const QString group = root ? QStringLiteral("root") : QFileInfo(dir.path()).group();
    const QString expected =
        QStringLiteral("[ ไม่ผ่าน ] อ่าน Config.ini ไม่ได้ (%1) (เจ้าของ %2 กลุ่ม %3 "
                       "สิทธิ์ %4)")
            .arg(path, owner, group, root ? QStringLiteral("0600") : QStringLiteral("0000"));
    QVERIFY2(out.contains(expected), qPrintable(out));
#else
    QSKIP("Unix owners and modes");
#endif
}

// A main without a GUI application, which is enough because these tests only parse and start
// processes.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
