/*
 * Tests DisplaySettings: its defaults, how read() maps a Config.ini onto fields plus a list of
 * unusable entries, the fileState and fileProblem of files it cannot read, and what write() puts
 * on disk. The helpers reduce a Settings to "name=value" strings for only the fields that differ
 * from a default-constructed Settings, so each read data row lists just what the file changed. The
 * write tests check that only the dialog's keys take their in-memory values, that a write failed
 * by a size limit at any byte leaves either the old file or the whole new one with no stray files,
 * and how Unix owner, group and mode bits come out. Platform helpers decide which tests are
 * skipped.
 */
#include "data/apperror.h"
#include "data/displaysettings.h"
#include "filesizelimit.h"
#include "runningasroot.h"
#include "watchdog.h"
#include "windowsfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using Settings = DisplaySettings;

// Every value that differs from the defaults, as "name=value".
QStringList changed(const Settings &settings)
{
    // A fresh default Settings on every call is the baseline; a field equal to its default
    // produces nothing, so "Provider=MSAccess" in a file would not appear.
    const Settings defaults;
    QStringList values;
    const auto text = [&](const char *name, const QString &value, const QString &original) {
        if (value != original)
            values << QString::fromLatin1(name) + QLatin1Char('=') + value;
    };
    // Numbers are compared as text; the bool kioskEnabled passes through int, so true shows as
    // "kioskEnabled=1".
    const auto number = [&](const char *name, int value, int original) {
        text(name, QString::number(value), QString::number(original));
    };
    text("provider", settings.provider, defaults.provider);
    text("databaseFile", settings.databaseFile, defaults.databaseFile);
    text("databasePassword", settings.databasePassword, defaults.databasePassword);
    text("server", settings.server, defaults.server);
    text("databaseName", settings.databaseName, defaults.databaseName);
    text("userId", settings.userId, defaults.userId);
    text("password", settings.password, defaults.password);
    text("odbcDriver", settings.odbcDriver, defaults.odbcDriver);
    number("statementTimeoutSeconds", settings.statementTimeoutSeconds,
           defaults.statementTimeoutSeconds);
    number("kioskEnabled", settings.kioskEnabled, defaults.kioskEnabled);
    number("kioskRetrySeconds", settings.kioskRetrySeconds, defaults.kioskRetrySeconds);
    text("kioskAdminPin", settings.kioskAdminPin, defaults.kioskAdminPin);
    // Entries follow the order of the calls above, not the file's order: for "names in other
    // case", userId comes before kioskEnabled even though [kiosk] comes first in the file.
    return values;
}

QStringList unusableKeys(const Settings &settings)
{
    QStringList keys;
    // Uses the key's "[Section] Name" text and the raw value, for example "[Database] Statement
    // Timeout=0".
    for (const Settings::Unusable &value : settings.unusable)
        keys << value.key.text() + QLatin1Char('=') + value.value;
    return keys;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Fails on an open error and on a short write alike.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty content, so callers that must tell a missing
    // file from an empty one check QFile::exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Test functions use their own temporary folders, so no state is shared between them.
class TestDisplaySettings : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void read_data();
    void read();
    void fileState_data();
    void fileState();
    void writesTheDialogKeysOnly();
    void writeCreatesOwnerOnlyFile();
    void writeRoundTrip();
    void unwritableThrows();
    void fullDiskKeepsTheFile();
    void writeIsWholeOrNothing_data();
    void writeIsWholeOrNothing();
    void writeKeepsOwnerAndGroup_data();
    void writeKeepsOwnerAndGroup();
    void passwordFileLosesReadBits_data();
    void passwordFileLosesReadBits();
};

// The defaults the program has always used: a school's Config.ini may leave any key out.
void TestDisplaySettings::defaults()
{
    const Settings settings;
    QCOMPARE(settings.provider, QStringLiteral("MSAccess"));
    // The default provider is one that uses a database file.
    QVERIFY(settings.usesDatabaseFile());
    QCOMPARE(settings.databaseFile, QStringLiteral("QUIMADB.mdb"));
    QCOMPARE(settings.databasePassword, QStringLiteral("pym84"));
    QCOMPARE(settings.server, QStringLiteral("(local)"));
    QCOMPARE(settings.databaseName, QStringLiteral("QUIMA"));
    QCOMPARE(settings.userId, QStringLiteral("sa"));
    QCOMPARE(settings.password, QStringLiteral("pym84"));
#ifdef Q_OS_WIN
    QCOMPARE(settings.odbcDriver, QStringLiteral("SQL Server"));
#else
    QCOMPARE(settings.odbcDriver, QStringLiteral("FreeTDS"));
#endif
    QCOMPARE(settings.statementTimeoutSeconds, 10);
    QCOMPARE(settings.kioskEnabled, false);
    QCOMPARE(settings.kioskRetrySeconds, 15);
    QCOMPARE(settings.kioskAdminPin, QString());
    // Keys render as "[Section] Name", the same form used in the unusable strings.
    QCOMPARE(Settings::ProviderKey.text(), QStringLiteral("[Database] Provider"));
    QCOMPARE(Settings::KioskAdminPinKey.text(), QStringLiteral("[Kiosk] Admin PIN"));
}

void TestDisplaySettings::read_data()
{
    QTest::addColumn<QByteArray>("config"); // a null array: no Config.ini
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("unusable");
    QTest::addColumn<bool>("storesPassword");

    const QStringList none;
    // A missing file and an empty one both leave every default; they differ only in fileState,
    // checked below.
    QTest::newRow("no file") << QByteArray() << none << none << false;
    QTest::newRow("empty file") << QByteArray("") << none << none << false;
    // CRLF line endings are accepted. Values are kept literally, so ';' and '}' inside Password
    // are not treated as comments or braces.
    QTest::newRow("every key")
        << QByteArray("[Database]\r\nProvider=MSSQL\r\nStatement Timeout=30\r\n"
                      "[MSAccess]\r\nDatabase File=data/school.sqlite\r\nDatabase Password=ap\r\n"
                      "[MSSQL]\r\nDatabase Server=SRV\\SCHOOL\r\nDatabase Name=Reg\r\n"
                      "User ID=display\r\nPassword=s;e}c\r\nODBC Driver=ODBC Driver 18\r\n"
                      "[Kiosk]\r\nEnabled=1\r\nRetry Seconds=60\r\nAdmin PIN=0123\r\n")
        << QStringList{"provider=MSSQL",
                       "databaseFile=data/school.sqlite",
                       "databasePassword=ap",
                       "server=SRV\\SCHOOL",
                       "databaseName=Reg",
                       "userId=display",
                       "password=s;e}c",
                       "odbcDriver=ODBC Driver 18",
                       "statementTimeoutSeconds=30",
                       "kioskEnabled=1",
                       "kioskRetrySeconds=60",
                       "kioskAdminPin=0123"}
        << none << true;
    // Section and key names match regardless of case.
    QTest::newRow("names in other case")
        << QByteArray("[kiosk]\nENABLED=1\n[mssql]\nuser id=u\n")
        << QStringList{"userId=u", "kioskEnabled=1"} << none << false;
    // The provider value is not normalised; "msaccess" differs from the default text, so it counts
    // as changed.
    QTest::newRow("provider kept as written") << QByteArray("[Database]\nProvider=msaccess\n")
                                              << QStringList{"provider=msaccess"} << none << false;
    // A key that is present with an empty value overrides the default with empty text, and empty
    // passwords do not set storesPassword.
    QTest::newRow("present empty values stay empty")
        << QByteArray("[MSSQL]\nPassword=\nDatabase Server=\n[MSAccess]\nDatabase Password=\n")
        << QStringList{"databasePassword=", "server=", "password="} << none << false;
    // The file's database password alone is enough to set storesPassword.
    QTest::newRow("access password only") << QByteArray("[MSAccess]\nDatabase Password=x\n")
                                          << QStringList{"databasePassword=x"} << none << true;
    // Accepted bounds: a timeout up to 3600 and a retry of 1 are both taken.
    QTest::newRow("timeout bounds")
        << QByteArray("[Database]\nStatement Timeout=3600\n[Kiosk]\nRetry Seconds=1\n")
        << QStringList{"statementTimeoutSeconds=3600", "kioskRetrySeconds=1"} << none << false;
    // Surrounding blanks and a plus sign are accepted, so "  +25  " reads as 25.
    QTest::newRow("timeout with blanks and sign")
        << QByteArray("[Database]\nStatement Timeout=  +25  \n")
        << QStringList{"statementTimeoutSeconds=25"} << none << false;
    // Values of 0, 3601, 1.5, empty or past 32 bits are each listed as unusable, and the field
    // keeps its default of 10 because "changed" stays empty.
    QTest::newRow("timeout zero") << QByteArray("[Database]\nStatement Timeout=0\n") << none
                                  << QStringList{"[Database] Statement Timeout=0"} << false;
    QTest::newRow("timeout too long") << QByteArray("[Database]\nStatement Timeout=3601\n") << none
                                      << QStringList{"[Database] Statement Timeout=3601"} << false;
    QTest::newRow("timeout not whole") << QByteArray("[Database]\nStatement Timeout=1.5\n") << none
                                       << QStringList{"[Database] Statement Timeout=1.5"} << false;
    QTest::newRow("timeout empty") << QByteArray("[Database]\nStatement Timeout=\n") << none
                                   << QStringList{"[Database] Statement Timeout="} << false;
    QTest::newRow("timeout beyond 32 bits")
        << QByteArray("[Database]\nStatement Timeout=99999999999\n") << none
        << QStringList{"[Database] Statement Timeout=99999999999"} << false;
    QTest::newRow("kiosk off") << QByteArray("[Kiosk]\nEnabled=0\n") << none << none << false;
    // Enabled accepts only 0 or 1: "yes" and "2" are unusable. Retry Seconds 0 is rejected, while
    // 1 is accepted above.
    QTest::newRow("kiosk words") << QByteArray("[Kiosk]\nEnabled=yes\nRetry Seconds=0\n") << none
                                 << QStringList{"[Kiosk] Enabled=yes", "[Kiosk] Retry Seconds=0"}
                                 << false;
    QTest::newRow("kiosk two") << QByteArray("[Kiosk]\nEnabled=2\n") << none
                               << QStringList{"[Kiosk] Enabled=2"} << false;
    // The PIN is taken as any text, including spaces and non-digits.
    QTest::newRow("admin pin any text") << QByteArray("[Kiosk]\nAdmin PIN=รหัส 12\n")
                                        << QStringList{"kioskAdminPin=รหัส 12"} << none << false;
}

void TestDisplaySettings::read()
{
    QFETCH(QByteArray, config);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // A null array writes nothing, so the path is absent; an empty array still creates an empty
    // file.
    if (!config.isNull())
        QVERIFY(writeFile(path, config));

    const Settings settings = Settings::read(path);
    QTEST(changed(settings), "changed");
    QTEST(unusableKeys(settings), "unusable");
    QTEST(settings.storesPassword, "storesPassword");
    QCOMPARE(settings.configPath, path);
    QCOMPARE(settings.fileState,
             config.isNull() ? Settings::FileState::Missing : Settings::FileState::Read);
    // Every unusable entry must carry non-empty expected and used texts; the key names the failing
    // entry.
    for (const Settings::Unusable &value : settings.unusable)
        QVERIFY2(!value.expected.isEmpty() && !value.used.isEmpty(), qPrintable(value.key.text()));
}

void TestDisplaySettings::fileState_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("problem"); // "@" stands for the folder, "#" for the file

    // Only Missing names the folder; the other problems name the file itself.
    QTest::newRow("missing") << "missing" << int(Settings::FileState::Missing)
                             << "ไม่พบ Config.ini ในโฟลเดอร์ @";
    QTest::newRow("file") << "file" << int(Settings::FileState::Read) << "";
    QTest::newRow("a folder") << "folder" << int(Settings::FileState::NotRegular)
                              << "อ่าน Config.ini ไม่ได้ (#): ไม่ใช่ไฟล์ธรรมดา";
    // It aborted the program with an uncaught error.
    QTest::newRow("over 1 MiB") << "huge" << int(Settings::FileState::TooLarge)
                                << "อ่าน Config.ini ไม่ได้ (#): ใหญ่เกิน 1 MiB";
    QTest::newRow("mode 0000") << "mode0000" << int(Settings::FileState::Unreadable)
                               << "อ่าน Config.ini ไม่ได้ (#)";
#ifdef Q_OS_UNIX
    // Opening a FIFO to look at it blocked the start for ever.
    QTest::newRow("a FIFO") << "fifo" << int(Settings::FileState::NotRegular)
                            << "อ่าน Config.ini ไม่ได้ (#): ไม่ใช่ไฟล์ธรรมดา";
    QTest::newRow("a link to /dev/zero") << "devzero" << int(Settings::FileState::NotRegular)
                                         << "อ่าน Config.ini ไม่ได้ (#): ไม่ใช่ไฟล์ธรรมดา";
#endif
}

void TestDisplaySettings::fileState()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    // Root can read a mode 0000 file, and where WindowsFiles reports no mode bits it cannot be
    // made unreadable this way, so both cases are skipped.
    if (kind == QLatin1String("mode0000") && runningAsRoot())
        QSKIP("root reads a file whatever its mode");
    if (kind == QLatin1String("mode0000") && WindowsFiles::noModeBits())
        QSKIP(WindowsFiles::noModeBits());

    QTemporaryDir dir;
    // Native separators, because '#' in the expected problem is replaced with this same path.
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Config.ini")));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    if (kind == QLatin1String("file") || kind == QLatin1String("mode0000"))
        QVERIFY(writeFile(path, "[Database]\nProvider=MSSQL\n"));
    // An empty permission set is mode 0000.
    if (kind == QLatin1String("mode0000"))
        QVERIFY(QFile::setPermissions(path, {}));
    // 1024 * 1024 semicolons plus the header push the file past 1 MiB, which is reported as
    // TooLarge.
    if (kind == QLatin1String("huge"))
        QVERIFY(writeFile(path, "[Kiosk]\nEnabled=1\n" + QByteArray(1024 * 1024, ';')));
#ifdef Q_OS_UNIX
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == QLatin1String("devzero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
#endif

    const Watchdog watchdog("reading a Config.ini that is no regular file");
    const Settings settings = Settings::read(path);
    problem.replace(QLatin1Char('@'), QDir::toNativeSeparators(dir.path()));
    problem.replace(QLatin1Char('#'), path);
    QTEST(int(settings.fileState), "state");
    QCOMPARE(settings.fileProblem(), problem);
    // What the file could not say is the default.
    if (settings.fileState != Settings::FileState::Read)
        QCOMPARE(settings.provider, Settings().provider);
    // Gives the owner read and write back before the temporary folder is removed; this matters for
    // the mode 0000 file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestDisplaySettings::writesTheDialogKeysOnly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    const QByteArray before = "[Database]\nProvider=MSAccess\nStatement Timeout=20\n"
                              "[MSAccess]\nDatabase Password=ap\n"
                              "[MSSQL]\nODBC Driver=drv\n[Kiosk]\nEnabled=1\nAdmin PIN=99\n";
    QVERIFY(writeFile(path, before));

    // Starts from values read from the file, so the in-memory fields differ from the file for keys
    // the dialog does not own.
    Settings settings = Settings::read(path);
    // Values read from the file that the dialog does not edit must not be written back.
    settings.statementTimeoutSeconds = 30;
    settings.databasePassword = QStringLiteral("changed");
    settings.odbcDriver = QStringLiteral("changed");
    settings.kioskEnabled = false;
    settings.kioskAdminPin = QStringLiteral("changed");
    // Provider, Database File, Server, Name, User ID and Password are the dialog's keys; all of
    // them are written, including those still at their defaults.
    settings.provider = Settings::SqlServerProvider;
    settings.server = QStringLiteral("srv");
    settings.write(path);

    // Existing keys keep their place, and Provider is changed in place. Dialog keys missing from
    // the file are appended at the end of their section. The file's Statement Timeout, Database
    // Password, ODBC Driver, Enabled and Admin PIN stay as they were, despite the changes in
    // memory.
    const QByteArray expected = "[Database]\nProvider=MSSQL\nStatement Timeout=20\n"
                                "[MSAccess]\nDatabase Password=ap\nDatabase File=QUIMADB.mdb\n"
                                "[MSSQL]\nODBC Driver=drv\nDatabase Server=srv\n"
                                "Database Name=QUIMA\nUser ID=sa\nPassword=pym84\n"
                                "[Kiosk]\nEnabled=1\nAdmin PIN=99\n";
    QCOMPARE(fileContent(path), expected);
}

void TestDisplaySettings::writeCreatesOwnerOnlyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    Settings().write(path);
    QVERIFY(QFile::exists(path));
#ifdef Q_OS_UNIX
    // A newly created file grants nothing to group or others.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
#endif
    // An existing file keeps its permissions (as long as it holds no password).
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup));
    Settings withoutPassword;
    // Only password is cleared; the database password is not a key write sets, as
    // writesTheDialogKeysOnly shows, so the file ends up with no password.
    withoutPassword.password.clear();
    withoutPassword.write(path);
#ifdef Q_OS_UNIX
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadGroup);
#endif
}

void TestDisplaySettings::writeRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    Settings settings;
    settings.provider = Settings::SqlServerProvider;
    // Backslashes in a path survive the round trip.
    settings.databaseFile = QStringLiteral("D:\\QUIMA\\QUIMADB.mdb");
    settings.server = QStringLiteral(" srv ");
    settings.databaseName = QStringLiteral("ฐานข้อมูล");
    settings.userId = QStringLiteral("u");
    // A null password reads back empty and leaves storesPassword false.
    settings.password = QString();
    settings.write(path);

    const Settings read = Settings::read(path);
    QCOMPARE(read.provider, settings.provider);
    QCOMPARE(read.databaseFile, settings.databaseFile);
    QCOMPARE(read.server, QStringLiteral("srv")); // values are read trimmed
    QCOMPARE(read.databaseName, settings.databaseName);
    QCOMPARE(read.userId, settings.userId);
    QCOMPARE(read.password, QString());
    QVERIFY(!read.storesPassword);
}

void TestDisplaySettings::unwritableThrows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // A folder at the path makes write fail with AppError rather than return.
    QVERIFY(QDir().mkpath(path));
    QVERIFY_THROWS_EXCEPTION(AppError, Settings().write(path));
}

// The dialog's save stops at the first key that cannot be written, and the file stays as it was.
void TestDisplaySettings::fullDiskKeepsTheFile()
{
    // Without a file size limit on this platform, a write cannot be made to fail part-way.
    if (!FileSizeLimit::IsAvailable)
        QSKIP(FileSizeLimit::Unavailable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    const QByteArray before = "[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\n"
                              "Database File=QUIMADB.mdb\r\n[MSSQL]\r\nUser ID=sa\r\n";
    QVERIFY(writeFile(path, before));
    Settings settings;
    settings.provider = QStringLiteral("MSSQL");
    settings.server = QStringLiteral("SCHOOL-SRV");
    settings.userId = QStringLiteral("teacher");

    QString message;
    {
        // Half the old file's size, so the new content cannot be written in full.
        const FileSizeLimit limit(before.size() / 2);
        QVERIFY(limit.isActive());
        try {
            settings.write(path);
        } catch (const AppError &error) {
            message = error.message();
        }
    }
    QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(path));
    // The bytes are unchanged and the folder holds only Config.ini: nothing half-written or
    // temporary is left behind.
    QCOMPARE(fileContent(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("Config.ini")});
}

void TestDisplaySettings::writeIsWholeOrNothing_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no Config.ini yet
    QTest::newRow("existing file") << QByteArray("[Database]\r\nProvider=MSAccess\r\n"
                                                 "[Kiosk]\r\nEnabled=1\r\n");
    QTest::newRow("no file yet") << QByteArray();
}

// Every key used to be a save of its own: a disk that filled in between left Provider changed and
// the rest old. Failing the write at every byte must leave the old file or the whole new one.
void TestDisplaySettings::writeIsWholeOrNothing()
{
    if (!FileSizeLimit::IsAvailable)
        QSKIP(FileSizeLimit::Unavailable);
    QFETCH(QByteArray, before);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    Settings settings;
    settings.provider = Settings::SqlServerProvider;
    settings.databaseFile = QStringLiteral("other.mdb");
    settings.server = QStringLiteral("SCHOOL-SRV");
    settings.databaseName = QStringLiteral("GRADES");
    settings.userId = QStringLiteral("teacher");
    settings.password = QStringLiteral("secret");

    QByteArray after;
    {
        // The reference content comes from an unlimited write that starts from the same old file,
        // in a separate folder, so the loop folder starts clean.
        QTemporaryDir scratch;
        const QString complete = scratch.filePath(QStringLiteral("Config.ini"));
        if (!before.isNull())
            QVERIFY(writeFile(complete, before));
        settings.write(complete);
        after = fileContent(complete);
    }
    // Every limit from 0 up to the full size, inclusive; at the full size the write must fit, so
    // the new content is expected there. Each pass first restores the old file or removes it.
    for (qsizetype limit = 0; limit <= after.size(); ++limit) {
        if (before.isNull())
            QFile::remove(path);
        else
            QVERIFY(writeFile(path, before));
        {
            const FileSizeLimit sizeLimit(limit);
            QVERIFY(sizeLimit.isActive());
            try {
                settings.write(path);
            } catch (const AppError &) {
            }
        }
        const QByteArray found = fileContent(path);
        // When there was no old file, "unchanged" means the file is still absent.
        const bool unchanged = before.isNull() ? !QFile::exists(path) : found == before;
        QVERIFY2(
            found == after || unchanged,
            qPrintable(QStringLiteral("limit %1: %2").arg(limit).arg(QString::fromUtf8(found))));
        // The folder holds exactly Config.ini, or nothing when the file is absent, so no temporary
        // file survives a failure.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                     .size(),
                 QFile::exists(path) ? 1 : 0);
    }
}

void TestDisplaySettings::writeKeepsOwnerAndGroup_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("the user's file") << true;
    QTest::newRow("a new file in the user's folder") << false;
}

// Root running the dialog or --set-admin-pin in the kiosk user's folder left Config.ini to root,
// mode 0600: the kiosk then ran on defaults, without its PIN and kiosk mode.
void TestDisplaySettings::writeKeepsOwnerAndGroup()
{
    QFETCH(bool, exists);
#ifdef Q_OS_UNIX
    if (!runningAsRoot())
        QSKIP("only root can give a file to another user");
    const uid_t user = 65534; // nobody
    const gid_t group = 65534;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    // The folder also goes to nobody, so a newly created file can take its owner from the folder.
    QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), user, group), 0);
    if (exists) {
        QVERIFY(writeFile(path, "[Kiosk]\nEnabled=1\n"));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), user, group), 0);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    }
    Settings().write(path);
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Owner and group are those of the folder's user whether or not the file existed, and the mode
    // is 0600.
    QCOMPARE(info.st_uid, user);
    QCOMPARE(info.st_gid, group);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    // The file written with defaults parses back to the default user.
    QCOMPARE(Settings::read(path).userId, QStringLiteral("sa"));
#else
    Q_UNUSED(exists)
    QSKIP("Unix owners");
#endif
}

void TestDisplaySettings::passwordFileLosesReadBits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<bool>("madePrivate");

    const QByteArray plain = "[Kiosk]\nEnabled=1\n";
    // A 0644 file that gets a password becomes 0600, and madePrivate reports the change.
    QTest::newRow("a password written") << plain << "secret" << 0644 << 0600 << true;
    // The password comes from the file's existing database password, not from the one written, and
    // it still makes the file private: 0640 becomes 0600.
    QTest::newRow("one already there") << plain + "[MSAccess]\nDatabase Password=ap\n"
                                       << "" << 0640 << 0600 << true;
    // Without any password the mode is left alone.
    QTest::newRow("no password") << plain << "" << 0644 << 0644 << false;
    // Already 0600, so nothing changes and madePrivate is false.
    QTest::newRow("already private") << plain << "secret" << 0600 << 0600 << false;
    // Only read bits for group and others are removed: 0664 without 0044 is 0620, so group write
    // stays.
    QTest::newRow("write bits stay") << plain << "secret" << 0664 << 0620 << true;
}

// An existing 0644 Config.ini kept the SQL Server password readable by every user.
void TestDisplaySettings::passwordFileLosesReadBits()
{
#ifdef Q_OS_UNIX
    QFETCH(QByteArray, before);
    QFETCH(QString, password);
    QFETCH(int, modeBefore);
    QFETCH(int, modeAfter);
    QFETCH(bool, madePrivate);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config.ini"));
    QVERIFY(writeFile(path, before));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(modeBefore)), 0);
    Settings settings;
    settings.password = password;
    // write returns a result whose madePrivate tells whether read bits were taken away.
    QCOMPARE(settings.write(path).madePrivate, madePrivate);
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), modeAfter);
#else
    QSKIP("Unix permission bits");
#endif
}

// Provides a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestDisplaySettings)
#include "tst_displaysettings.moc"
