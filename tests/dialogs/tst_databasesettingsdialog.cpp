/*
 * Tests the database settings dialog from end to end. Each test builds a school database fixture
 * with chosen SysMParam rows and, if it wants one, Config.ini text, then opens a session on it. It
 * then runs the dialog modally through a driver whose callback reads or edits the editors and
 * presses a button or key. Once the dialog's event loop has ended, the test checks what reached
 * Config.ini, the parameter rows and the recorded error list. connect must run before run, because
 * run hands the dialog the session that connect opened. init drops the previous test's session,
 * directory and fixture, so no test inherits another's files. The remaining tests cover the
 * dialog's size, placement, dragging, hover, keys, focus and how its labels paint over the
 * picture.
 */
#include "chrome/picturebutton.h"
#include "data/dbconnection.h"
#include "data/displaysettings.h"
#include "dialogdriver.h"
#include "dialogs/databasesettingsdialog.h"
#include "filesizelimit.h"
#include "openschool.h"
#include "reportederrors.h"
#include "results/sessionworker.h"
#include "schoolfixture.h"
#include "widgetstestmain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

const QStringList School =
    SchoolFixture::schoolTable(QStringLiteral("('1', 'โรงเรียน', 'บ้านสวน', '16/05', '01/11', 0)"));

// What a dialog shows, read from its editors.
struct Shown
{
    // Filled inside the driver callback, because the editors no longer exist once run has
    // returned.
    bool access = false;
    QString file, server, database, user, password;
    int timeOut = 0;
    int codeLength = 0;
};

// Looks every editor up by its object name, so renaming a widget in the dialog means renaming it
// here as well.
Shown readEditors(QWidget *dialog)
{
    const auto text = [dialog](const char *name) {
        return dialog->findChild<QLineEdit *>(QLatin1String(name))->text();
    };
    Shown shown;
    shown.access =
        dialog->findChild<QRadioButton *>(QStringLiteral("EditDBTypeAccess"))->isChecked();
    shown.file = text("EditMSAccessFile");
    shown.server = text("EditMSServerName");
    shown.database = text("EditMSDatabaseName");
    shown.user = text("EditMSLogin");
    shown.password = text("EditMSPassword");
    shown.timeOut = dialog->findChild<QSpinBox *>(QStringLiteral("EditTimeOut"))->value();
    shown.codeLength = dialog->findChild<QSpinBox *>(QStringLiteral("EditCodeLength"))->value();
    return shown;
}

void setText(QWidget *dialog, const char *name, const QString &text)
{
    dialog->findChild<QLineEdit *>(QLatin1String(name))->setText(text);
}

// An unreadable or absent file gives an empty array, so a missing Config.ini compares equal to an
// empty one.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads SysMParam through its own SQLite connection named "check", apart from the session's, in
// rowid order, so duplicate rows keep their order; row (2, 1, '60') becomes "2,1=60". The inner
// block destroys the QSqlDatabase and query handles before removeDatabase, so the connection is no
// longer in use when Qt removes it.
QStringList paramValues(const QString &databasePath)
{
    QStringList values;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(databasePath);
        db.open();
        QSqlQuery query(QStringLiteral("SELECT ParamID, ParamIndex, ParamValue FROM SysMParam "
                                       "ORDER BY rowid"),
                        db);
        while (query.next())
            values << QStringLiteral("%1,%2=%3")
                          .arg(query.value(0).toString(), query.value(1).toString(),
                               query.value(2).toString());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return values;
}

// The Config.ini the dialog reads and writes, placed by DisplaySettings from the current working
// directory, which connect sets to the fixture's folder.
QString configPath()
{
    return DisplaySettings::configPathIn(DisplaySettings::workingDirectory());
}

} // namespace

// Each data-driven slot has a _data function whose rows are fetched by column name with QFETCH and
// QTEST.
class TestDbConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loadsWhatIsStored_data();
    void loadsWhatIsStored();
    void okSavesAllSixKeysInOrder();
    void okKeepsOtherLines();
    void okWithoutEditsKeepsTheConnection_data();
    void okWithoutEditsKeepsTheConnection();
    void okWritesExistingParamRowsOnly();
    void paramsInPlainDigits_data();
    void paramsInPlainDigits();
    void unwritableConfigKeepsDialogOpen();
    void fullDiskKeepsConfigAndSaysSo();
    void cancelAndCloseSaveNothing_data();
    void cancelAndCloseSaveNothing();
    void paramWritesWithoutDatabaseAreDropped();
    void refusedParamWriteKeepsDialogOpen();
    void passwordReadableByOthersIsNoted_data();
    void passwordReadableByOthersIsNoted();
    void placement();
    void dragByTitleStrip_data();
    void dragByTitleStrip();
    void hoverAndKeys();
    void finishedByKeys_data();
    void finishedByKeys();
    void focusedButtonShows();
    void keepsItsSize();
    void idleDialogClosesAsCancel();
    void editorLimits();
    void labelsOverThePicture_data();
    void labelsOverThePicture();

private:
    // A school database connected to a fixture with the given parameter rows.
    void connect(const QStringList &paramRows, const QByteArray &config = {});
    // Runs the dialog modally with action as the driver's callback and returns what execute
    // returned: true when OK saved, false for Cancel, close or idle.
    bool run(const std::function<void(DatabaseSettingsDialog *)> &action, QWidget *owner = nullptr);

    // Declared in the order connect creates them, so destruction runs session first, then
    // directory, then fixture.
    std::unique_ptr<SchoolFixture> m_fixture;
    std::unique_ptr<CurrentDirectory> m_cwd;
    std::unique_ptr<SessionWorker> m_session;
    // Errors reported through ReportedErrors during the test; tests compare it against the exact
    // messages they expect.
    QStringList m_errors;
};

// Recording is pointed at a cleared list first, and the objects are then dropped newest first,
// mirroring the order in which connect builds them.
void TestDbConfig::init()
{
    m_errors.clear();
    ReportedErrors::recordInto(m_errors);
    m_session.reset();
    m_cwd.reset();
    m_fixture.reset();
}

// A null config means no Config.ini at all; a non-null but empty array still writes an empty file.
void TestDbConfig::connect(const QStringList &paramRows, const QByteArray &config)
{
    m_fixture = std::make_unique<SchoolFixture>(School + SchoolFixture::paramTable(paramRows));
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    // The database is opened from its own folder; the dialog's Config.ini lives in another.
    m_cwd = std::make_unique<CurrentDirectory>(m_fixture->dir());
    // Written so that OpenSchool::open finds the SQLite database; the dialog's own file is dealt
    // with below.
    m_fixture->writeSqliteConfig();
    m_session = std::make_unique<SessionWorker>();
    const SessionStart start = OpenSchool::open(*m_session);
    QVERIFY2(start.isConnected(), qPrintable(start.connectFailure));
    // Removes any file at the dialog's path, so every test starts from no Config.ini unless config
    // supplies one.
    QFile::remove(configPath());
    if (!config.isNull())
        m_fixture->writeConfig(config);
}

// The driver calls the lambda once the dialog is up. Waiting for the session first means the
// parameter read has reached the spin boxes before action looks at them.
bool TestDbConfig::run(const std::function<void(DatabaseSettingsDialog *)> &action, QWidget *owner)
{
    // The editors show the parameters once the session has read them.
    DialogDriver driver([&](DatabaseSettingsDialog *dialog, int) {
        OpenSchool::waitUntilIdle(*m_session);
        action(dialog);
    });
    QPointer<DatabaseSettingsDialog> dialog = new DatabaseSettingsDialog(*m_session, owner);
    const bool saved = dialog->execute();
    // Runs pending deleteLater calls, so the QPointer below can tell whether the dialog deleted
    // itself after its loop ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only a warning: a dialog that stays alive is reported but does not fail the test.
    if (dialog)
        qWarning("the dialog outlived its event loop");
    return saved;
}

// Each row pairs stored text with what the editors must show. Parameter (2, 1) feeds the time-out
// and (2, 2) the code length: '45' and '7' show as 45 and 7. Non-numeric, empty or missing values
// fall back to 60 and 5.
void TestDbConfig::loadsWhatIsStored_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<bool>("access");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("codeLength");

    // SQL value lists for the parameter table: ParamID, ParamIndex, ParamValue.
    const QStringList stored{"2, 1, '45'", "2, 2, '7'"};
    // Keys left out show the defaults the program connects with.
    const QString server = QStringLiteral("(local)");
    const QString password = QStringLiteral("pym84");
    QTest::newRow("no Config.ini")
        << QByteArray() << stored << true << "QUIMADB.mdb" << server << password << 45 << 7;
    QTest::newRow("MSSQL") << QByteArray("[Database]\nProvider=MSSQL\n[MSSQL]\nDatabase "
                                         "Server=srv\nPassword=secret\n")
                           << stored << false << "QUIMADB.mdb"
                           << "srv"
                           << "secret" << 45 << 7;
    QTest::newRow("MSSQL, present empty values stay empty")
        << QByteArray("[Database]\nProvider=MSSQL\n[MSSQL]\nDatabase Server=\nPassword=\n")
        << stored << false << "QUIMADB.mdb"
        << ""
        << "" << 45 << 7;
    // Only an exact "MSAccess" selects the file radio button: the lower-case spelling and an empty
    // provider both leave it off, while a file with no [Database] section selects it.
    QTest::newRow("msaccess in other case")
        << QByteArray("[Database]\nProvider=msaccess\n") << stored << false << "QUIMADB.mdb"
        << server << password << 45 << 7;
    QTest::newRow("empty provider") << QByteArray("[Database]\nProvider=\n") << stored << false
                                    << "QUIMADB.mdb" << server << password << 45 << 7;
    // Shown as written, not expanded to a full path.
    QTest::newRow("bare file name shown as stored")
        << QByteArray("[MSAccess]\nDatabase File=school.sqlite\n") << stored << true
        << "school.sqlite" << server << password << 45 << 7;
    QTest::newRow("params not numbers") << QByteArray() << QStringList{"2, 1, 'abc'", "2, 2, ''"}
                                        << true << "QUIMADB.mdb" << server << password << 60 << 5;
    QTest::newRow("params missing")
        << QByteArray() << QStringList() << true << "QUIMADB.mdb" << server << password << 60 << 5;
    // Zero and negative values are shown unchanged; editorLimits checks that the spin boxes accept
    // the whole int range.
    QTest::newRow("zero and negative") << QByteArray() << QStringList{"2, 1, '0'", "2, 2, '-3'"}
                                       << true << "QUIMADB.mdb" << server << password << 0 << -3;
}

// After Cancel, every column is compared with what the editors held. The user name is always
// expected as "sa", and the database name is checked against "QUIMA" whenever the config does not
// set it.
void TestDbConfig::loadsWhatIsStored()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, params);
    connect(params, config);

    Shown shown;
    QVERIFY(!run([&](DatabaseSettingsDialog *dialog) {
        shown = readEditors(dialog);
        DialogDriver::click(dialog, "BtnCancel");
    }));
    QTEST(shown.access, "access");
    QTEST(shown.file, "file");
    QTEST(shown.server, "server");
    QTEST(shown.password, "password");
    QTEST(shown.timeOut, "timeOut");
    QTEST(shown.codeLength, "codeLength");
    if (!config.contains("Database Name"))
        QCOMPARE(shown.database, QStringLiteral("QUIMA"));
    QCOMPARE(shown.user, QStringLiteral("sa"));
    // Cancelling must not create Config.ini where none existed.
    QVERIFY(!QFile::exists(configPath()) || !config.isNull());
}

// Starting from no Config.ini, OK writes three sections with six keys in a fixed order and CRLF
// line ends. Values are copied verbatim: the server keeps its leading and trailing spaces, and the
// semicolon in the password is neither quoted nor treated as a comment.
void TestDbConfig::okSavesAllSixKeysInOrder()
{
    connect({});
    QVERIFY(run([](DatabaseSettingsDialog *dialog) {
        dialog->findChild<QRadioButton *>(QStringLiteral("EditDBTypeSql"))->setChecked(true);
        setText(dialog, "EditMSServerName", QStringLiteral(" srv\\SCHOOL "));
        setText(dialog, "EditMSPassword", QStringLiteral("p;w"));
        DialogDriver::click(dialog, "BtnOk");
    }));
    const QByteArray expected = "[Database]\r\nProvider=MSSQL\r\n[MSAccess]\r\n"
                                "Database File=QUIMADB.mdb\r\n[MSSQL]\r\n"
                                "Database Server= srv\\SCHOOL \r\nDatabase Name=QUIMA\r\n"
                                "User ID=sa\r\nPassword=p;w\r\n";
    QCOMPARE(fileContent(configPath()), expected);
#ifdef Q_OS_UNIX
    // It holds the SQL Server password: nobody but its owner reads it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Group and other bits cleared, owner write kept.
    QCOMPARE(QFile::permissions(configPath()) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(configPath()) & QFileDevice::WriteOwner);
#endif
}

// The comment line, the blank line and the unknown [Extra] section survive the rewrite, and keys
// added to this LF file also end in a bare LF rather than CRLF.
void TestDbConfig::okKeepsOtherLines()
{
    const QByteArray before =
        "; school settings\n[Database]\nProvider=MSAccess\n\n[Extra]\nKeep=me\n";
    connect({}, before);
    QVERIFY(run([](DatabaseSettingsDialog *dialog) { DialogDriver::click(dialog, "BtnOk"); }));
    const QByteArray after = fileContent(configPath());
    QVERIFY2(after.startsWith("; school settings\n[Database]\nProvider=MSAccess\n"), after);
    QVERIFY2(after.contains("\n[Extra]\nKeep=me\n"), after);
    QVERIFY2(after.contains("Database Server=(local)\n"), after);
    QVERIFY2(after.contains("Password=pym84\n"), after);
}

void TestDbConfig::okWithoutEditsKeepsTheConnection_data()
{
    // Each row is a Config.ini that leaves out keys the program would otherwise default.
    QTest::addColumn<QByteArray>("config"); // a null array: no Config.ini
    QTest::newRow("SQL Server without its keys") << QByteArray("[Database]\nProvider=MSSQL\n");
    QTest::newRow("SQL Server with some keys")
        << QByteArray("[Database]\nProvider=MSSQL\n[MSSQL]\nDatabase Name=Reg\nUser ID=u\n");
    QTest::newRow("file without its keys") << QByteArray("[Database]\nProvider=MSAccess\n");
    QTest::newRow("no Config.ini") << QByteArray();
}

// What OK writes without edits connects exactly as before, password included.
void TestDbConfig::okWithoutEditsKeepsTheConnection()
{
    QFETCH(QByteArray, config);
    connect({}, config);
    // Reads the file back through DisplaySettings, the reader the connection uses, so a default
    // filled in for an absent key and the same value written out explicitly compare equal.
    const auto properties = [] {
        const DisplaySettings c = DisplaySettings::read(configPath());
        return QStringList{QString::number(c.usesDatabaseFile()),
                           c.databaseFile,
                           c.server,
                           c.databaseName,
                           c.userId,
                           c.password,
                           c.odbcDriver};
    };
    const QStringList before = properties();
    QVERIFY(run([](DatabaseSettingsDialog *dialog) { DialogDriver::click(dialog, "BtnOk"); }));
    const QByteArray after = fileContent(configPath());
    // The defaults now stand in the file as explicit keys.
    QVERIFY2(after.contains("Database Server=(local)"), after);
    QVERIFY2(after.contains("Password=pym84"), after);
    QCOMPARE(properties(), before);
    QCOMPARE(m_errors, QStringList());
}

// With two (2, 1) rows only the first by rowid takes -15 and the second keeps 61. Row (3, 1) is
// untouched, and the code length 9 has no (2, 2) row to land in, so nothing is inserted and no
// error is reported.
void TestDbConfig::okWritesExistingParamRowsOnly()
{
    connect({"2, 1, '60'", "2, 1, '61'", "3, 1, 'x'"});
    QVERIFY(run([](DatabaseSettingsDialog *dialog) {
        dialog->findChild<QSpinBox *>(QStringLiteral("EditTimeOut"))->setValue(-15);
        dialog->findChild<QSpinBox *>(QStringLiteral("EditCodeLength"))->setValue(9);
        DialogDriver::click(dialog, "BtnOk");
    }));
    // The first row of a pair is written; the missing (2, 2) is not created.
    QCOMPARE(paramValues(m_fixture->databasePath()), (QStringList{"2,1=-15", "2,1=61", "3,1=x"}));
    QCOMPARE(m_errors, QStringList());
}

void TestDbConfig::paramsInPlainDigits_data()
{
    QTest::addColumn<QLocale>("locale");
    // True sets the default locale for everything created afterwards; false sets it on the two
    // spin boxes only.
    QTest::addColumn<bool>("whole"); // for the whole program, or the editors alone
    QTest::newRow("Arabic, Egypt") << QLocale(QLocale::Arabic, QLocale::Egypt) << true;
    QTest::newRow("Persian, Iran") << QLocale(QLocale::Persian, QLocale::Iran) << true;
    QTest::newRow("editors in Arabic") << QLocale(QLocale::Arabic, QLocale::Egypt) << false;
    QTest::newRow("Thai") << QLocale(QLocale::Thai, QLocale::Thailand) << true;
}

void TestDbConfig::paramsInPlainDigits()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, whole);
    connect({"2, 1, '60'", "2, 2, '5'"});
    // Captures the current default locale so it can be put back right after the dialog.
    const QLocale previous;
    if (whole)
        QLocale::setDefault(locale);
    QString shown;
    QVERIFY(run([&](DatabaseSettingsDialog *dialog) {
        auto *timeOut = dialog->findChild<QSpinBox *>(QStringLiteral("EditTimeOut"));
        auto *codeLength = dialog->findChild<QSpinBox *>(QStringLiteral("EditCodeLength"));
        if (!whole) {
            timeOut->setLocale(locale);
            codeLength->setLocale(locale);
        }
        // Large enough that a locale with group separators would insert one; the comparison below
        // omits them.
        timeOut->setValue(1234);
        codeLength->setValue(-7);
        shown = timeOut->text();
        DialogDriver::click(dialog, "BtnOk");
    }));
    QLocale::setDefault(previous);
    // The editors do show the locale's digits.
    QLocale withoutGroups = locale;
    withoutGroups.setNumberOptions(QLocale::OmitGroupSeparator);
    // Shows the spin boxes really display the locale's digits, while the rows below hold ASCII
    // "1234" and "-7" for every locale.
    QCOMPARE(shown, withoutGroups.toString(1234));
    QCOMPARE(paramValues(m_fixture->databasePath()), (QStringList{"2,1=1234", "2,2=-7"}));
}

// A folder at the file's path makes the Config.ini write fail. The error names the path, the
// dialog stays open, and the parameters keep 60, so nothing reaches the database after the failed
// file write.
void TestDbConfig::unwritableConfigKeepsDialogOpen()
{
    connect({"2, 1, '60'"});
    QVERIFY(QDir().mkpath(configPath())); // a folder where the file should be
    int closes = 0;
    const bool saved = run([&](DatabaseSettingsDialog *dialog) {
        DialogDriver::click(dialog, "BtnOk");
        // Counts a close before the check, so the count still records it if the QVERIFY aborts the
        // callback.
        closes += !dialog->isVisible();
        QVERIFY(dialog->isVisible());
        DialogDriver::click(dialog, "BtnCancel");
    });
    QVERIFY(saved); // OK had already said so
    QCOMPARE(closes, 0);
    QCOMPARE(m_errors, QStringList{QStringLiteral("เขียนไฟล์ %1 ไม่ได้").arg(configPath())});
    QCOMPARE(paramValues(m_fixture->databasePath()), QStringList{"2,1=60"});
}

// A full disk emptied Config.ini and said nothing.
void TestDbConfig::fullDiskKeepsConfigAndSaysSo()
{
    // Caps file size at half the old file while OK writes: the six lines below total 91 bytes, so
    // the cap is 45 and the new file cannot be finished. The old content must remain byte for
    // byte, one error must name the path, and the parameters stay unwritten.
    if (!FileSizeLimit::IsAvailable)
        QSKIP(FileSizeLimit::Unavailable);
    const QByteArray before = "[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\n"
                              "Database File=QUIMADB.mdb\r\n[MSSQL]\r\nUser ID=sa\r\n";
    connect({"2, 1, '60'"}, before);
    const bool saved = run([&](DatabaseSettingsDialog *dialog) {
        dialog->findChild<QRadioButton *>(QStringLiteral("EditDBTypeSql"))->setChecked(true);
        setText(dialog, "EditMSServerName", QStringLiteral("SCHOOL-SRV"));
        {
            // The cap lasts only for this block, so Cancel and the checks after it run without the
            // limit.
            const FileSizeLimit limit(before.size() / 2);
            QVERIFY(limit.isActive());
            DialogDriver::click(dialog, "BtnOk");
        }
        QVERIFY(dialog->isVisible());
        DialogDriver::click(dialog, "BtnCancel");
    });
    QVERIFY(saved); // OK had already said so
    QCOMPARE(m_errors, QStringList{QStringLiteral("เขียนไฟล์ %1 ไม่ได้").arg(configPath())});
    QCOMPARE(fileContent(configPath()), before);
    QCOMPARE(paramValues(m_fixture->databasePath()), QStringList{"2,1=60"});
}

void TestDbConfig::cancelAndCloseSaveNothing_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::newRow("cancel") << QByteArray("BtnCancel");
    QTest::newRow("close") << QByteArray("BtnClose");
}

// Edits to both the file and the parameters are made before leaving; neither Config.ini nor the
// parameter row may change.
void TestDbConfig::cancelAndCloseSaveNothing()
{
    QFETCH(QByteArray, button);
    connect({"2, 1, '60'"});
    QVERIFY(!run([&](DatabaseSettingsDialog *dialog) {
        setText(dialog, "EditMSAccessFile", QStringLiteral("other.mdb"));
        dialog->findChild<QSpinBox *>(QStringLiteral("EditTimeOut"))->setValue(5);
        DialogDriver::click(dialog, button.constData());
    }));
    QVERIFY(!QFile::exists(configPath()));
    QCOMPARE(paramValues(m_fixture->databasePath()), QStringList{"2,1=60"});
}

// A database that refused the write (locked, say) closed the dialog as if it had saved.
void TestDbConfig::refusedParamWriteKeepsDialogOpen()
{
    // A trigger added through a separate connection aborts any update of a row with ParamIndex 2,
    // the code length, with a "database is locked" message. The time-out row still takes 90, the
    // reason appears on LabelFailure rather than in the reported errors, and the dialog stays
    // open.
    connect({"2, 1, '60'", "2, 2, '5'"});
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("deny"));
        db.setDatabaseName(m_fixture->databasePath());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("CREATE TRIGGER deny BEFORE UPDATE ON SysMParam WHEN NEW.ParamIndex = 2 "
                           "BEGIN SELECT RAISE(ABORT, 'database is locked'); END")));
    }
    // Removed only after the block above has destroyed its handle.
    QSqlDatabase::removeDatabase(QStringLiteral("deny"));
    QString reason;
    bool stayedOpen = false;
    const bool saved = run([&](DatabaseSettingsDialog *dialog) {
        dialog->findChild<QSpinBox *>(QStringLiteral("EditTimeOut"))->setValue(90);
        dialog->findChild<QSpinBox *>(QStringLiteral("EditCodeLength"))->setValue(7);
        DialogDriver::click(dialog, "BtnOk");
        // The parameter write runs through the session, so the failure label is filled only after
        // the session has answered.
        OpenSchool::waitUntilIdle(*m_session);
        stayedOpen = dialog->isVisible();
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("LabelFailure"));
        reason = label->isVisible() ? label->toolTip() : QString();
        DialogDriver::click(dialog, "BtnCancel");
    });
    QVERIFY(stayedOpen);
    QVERIFY2(reason.startsWith(QStringLiteral("บันทึกความยาวรหัสนักเรียนไม่สำเร็จ: ")),
             qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("database is locked")), qPrintable(reason));
    QVERIFY(saved); // Config.ini was written
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(paramValues(m_fixture->databasePath()), (QStringList{"2,1=90", "2,2=5"}));
}

// A stored password is noted; an empty one is not.
void TestDbConfig::passwordReadableByOthersIsNoted_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("noted");
    QTest::newRow("SQL Server password") << QByteArray("[MSSQL]\nPassword=secret\n") << true;
    QTest::newRow("no password") << QByteArray("[MSSQL]\nPassword=\n") << false;
}

// An existing 0644 Config.ini kept the SQL Server password readable by every user; OK now takes
// the read bits away, and the reason line says so before.
void TestDbConfig::passwordReadableByOthersIsNoted()
{
#ifdef Q_OS_UNIX
    // Permissions are set to 0644 first. The reason label is read before OK, and when a password
    // is stored it must mention other readers; OK with a new password must then clear group and
    // other read. Without a password the label stays silent and the read bits remain.
    QFETCH(QByteArray, config);
    QFETCH(bool, noted);
    connect({"2, 1, '60'"}, config);
    const QString path = configPath();
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QString reason;
    QVERIFY(run([&](DatabaseSettingsDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("LabelFailure"));
        reason = label->isVisible() ? label->toolTip() : QString();
        if (noted)
            setText(dialog, "EditMSPassword", QStringLiteral("new secret"));
        DialogDriver::click(dialog, "BtnOk");
    }));
    QCOMPARE(reason.contains(QStringLiteral("ผู้อื่นอ่านได้")), noted);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QCOMPARE(bool(QFile::permissions(path) & others), !noted);
#else
    QSKIP("Unix permission bits");
#endif
}

// An empty fixture makes the session fail to open, so the editors show the defaults 60 and 5, OK
// still writes Config.ini, and the parameter writes end without any reported error. connect is
// skipped here, so the fixture and directory are locals.
void TestDbConfig::paramWritesWithoutDatabaseAreDropped()
{
    SchoolFixture empty;
    CurrentDirectory cwd(empty.dir());
    m_session = std::make_unique<SessionWorker>();
    QVERIFY(!OpenSchool::open(*m_session).isConnected());
    Shown shown;
    QVERIFY(run([&](DatabaseSettingsDialog *dialog) {
        shown = readEditors(dialog);
        DialogDriver::click(dialog, "BtnOk");
    }));
    QCOMPARE(shown.timeOut, 60);
    QCOMPARE(shown.codeLength, 5);
    QCOMPARE(m_errors, QStringList());
    QVERIFY(QFile::exists(configPath()));
}

// Without an owner the dialog is centred on the primary screen, and with one on the owner's frame,
// each within 2 px. With a 100x100 owner in the corner, centring would place the dialog's top-left
// 151 px left of and 161 px above the screen's corner (50 − 402/2 and 50 − 422/2), so it is pushed
// back onto the screen.
void TestDbConfig::placement()
{
    connect({});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPoint centre;
    QVERIFY(!run([&](DatabaseSettingsDialog *dialog) {
        centre = dialog->geometry().center();
        QCOMPARE(dialog->size(), QSize(402, 422));
        dialog->close();
    }));
    QVERIFY((centre - screen.center()).manhattanLength() <= 2);

    QWidget owner;
    owner.setGeometry(screen.left() + 20, screen.top() + 30, 800, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QVERIFY(!run(
        [&](DatabaseSettingsDialog *dialog) {
            centre = dialog->geometry().center();
            dialog->close();
        },
        &owner));
    QVERIFY((centre - owner.frameGeometry().center()).manhattanLength() <= 2);

    // Near the top-left corner the dialog is moved to stay on the desktop.
    owner.setGeometry(screen.left(), screen.top(), 100, 100);
    QPoint topLeft;
    QVERIFY(!run(
        [&](DatabaseSettingsDialog *dialog) {
            topLeft = dialog->pos();
            dialog->close();
        },
        &owner));
    QCOMPARE(topLeft, screen.topLeft());
}

void TestDbConfig::dragByTitleStrip_data()
{
    // Only the three top strip pieces drag the dialog; side, bottom and picture pieces must leave
    // it where it is.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("moves");
    for (const char *name : {"ImgTop1", "ImgTop2", "ImgTop3"})
        QTest::newRow(name) << name << true;
    for (const char *name : {"ImgLeft1", "ImgRight2", "ImgBot1", "ImgBot3", "ImgPicture"})
        QTest::newRow(name) << name << false;
}

void TestDbConfig::dragByTitleStrip()
{
    QFETCH(QString, source);
    QFETCH(bool, moves);
    connect({});
    QPoint start;
    QPoint end;
    QVERIFY(!run([&](DatabaseSettingsDialog *dialog) {
        QWidget *piece = dialog->findChild<QWidget *>(source);
        start = dialog->pos();
        // Dragged with the right button; the positions are local to the piece, so a move of (-40,
        // 25) should shift the dialog by exactly that amount.
        QTest::mousePress(piece, Qt::RightButton, {}, QPoint(3, 3));
        QTest::mouseMove(piece, QPoint(3 - 40, 3 + 25));
        QTest::mouseRelease(piece, Qt::RightButton, {}, QPoint(3 - 40, 3 + 25));
        end = dialog->pos();
        dialog->close();
    }));
    QCOMPARE(end, moves ? start + QPoint(-40, 25) : start);
}

void TestDbConfig::hoverAndKeys()
{
    connect({});
    // Hover appears as the buttons' checked state. Entering Cancel after OK leaves only Cancel
    // checked, and leaving Cancel clears it. Without finishWithKeys, Escape and Return on the
    // dialog close nothing.
    QVERIFY(!run([](DatabaseSettingsDialog *dialog) {
        auto *ok = dialog->findChild<PictureButton *>(QStringLiteral("BtnOk"));
        auto *cancel = dialog->findChild<PictureButton *>(QStringLiteral("BtnCancel"));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(ok, &enter);
        QApplication::sendEvent(cancel, &enter);
        QVERIFY(cancel->isChecked());
        QVERIFY(!ok->isChecked());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cancel, &leave);
        QVERIFY(!cancel->isChecked());
        // No key closes the dialog.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        dialog->close();
    }));
}

void TestDbConfig::finishedByKeys_data()
{
    // Rows with kioskKeys call finishWithKeys: Enter in an editor or spin box acts as OK, Escape
    // acts as Cancel, and Enter on a focused Cancel presses Cancel instead of defaulting to OK.
    // Without it, Space presses whichever button has focus.
    QTest::addColumn<bool>("kioskKeys");
    QTest::addColumn<QByteArray>("focus");
    // Held as an int and cast back to Qt::Key when clicked.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("saved");
    QTest::newRow("kiosk: Enter in an editor is OK")
        << true << QByteArray("EditMSServerName") << int(Qt::Key_Return) << true;
    QTest::newRow("kiosk: keypad Enter in a number is OK")
        << true << QByteArray("EditTimeOut") << int(Qt::Key_Enter) << true;
    QTest::newRow("kiosk: Escape is Cancel")
        << true << QByteArray("EditMSServerName") << int(Qt::Key_Escape) << false;
    QTest::newRow("kiosk: Enter on Cancel presses Cancel")
        << true << QByteArray("BtnCancel") << int(Qt::Key_Return) << false;
    QTest::newRow("Space presses OK") << false << QByteArray("BtnOk") << int(Qt::Key_Space) << true;
    QTest::newRow("Space presses Cancel")
        << false << QByteArray("BtnCancel") << int(Qt::Key_Space) << false;
}

void TestDbConfig::finishedByKeys()
{
    QFETCH(bool, kioskKeys);
    QFETCH(QByteArray, focus);
    QFETCH(int, key);
    QFETCH(bool, saved);
    connect({"2, 1, '60'"});
    bool visibleAfterKey = true;
    // The time-out is set to 7, so a saved run shows "2,1=7" and any other run keeps 60.
    QCOMPARE(run([&](DatabaseSettingsDialog *dialog) {
                 if (kioskKeys)
                     dialog->finishWithKeys();
                 dialog->findChild<QSpinBox *>(QStringLiteral("EditTimeOut"))->setValue(7);
                 auto *target = dialog->findChild<QWidget *>(QLatin1String(focus));
                 target->setFocus();
                 // Guards against the dialog deleting itself while the key is handled.
                 const QPointer<DatabaseSettingsDialog> open = dialog;
                 QTest::keyClick(target, Qt::Key(key));
                 // OK closes the dialog once the session has written the parameters.
                 OpenSchool::waitUntilIdle(*m_session);
                 visibleAfterKey = open && open->isVisible();
                 if (visibleAfterKey)
                     open->close();
             }),
             saved);
    QVERIFY(!visibleAfterKey);
    QCOMPARE(QFile::exists(configPath()), saved);
    QCOMPARE(paramValues(m_fixture->databasePath()),
             QStringList{saved ? QStringLiteral("2,1=7") : QStringLiteral("2,1=60")});
}

// Tab reaches OK and Cancel, and each shows it has the focus.
void TestDbConfig::focusedButtonShows()
{
    // Tabs at most 30 times from whatever widget has focus, or from the dialog itself, until the
    // button holds focus. Its grabbed image must then differ from the one taken before it had
    // focus.
    connect({});
    QVERIFY(!run([](DatabaseSettingsDialog *dialog) {
        for (const char *name : {"BtnOk", "BtnCancel"}) {
            auto *button = dialog->findChild<PictureButton *>(QLatin1String(name));
            const QImage plain = button->grab().toImage();
            int tabs = 0;
            while (QApplication::focusWidget() != button && tabs++ < 30)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                            : static_cast<QWidget *>(dialog),
                                Qt::Key_Tab);
            QVERIFY2(button->hasFocus(), name);
            QVERIFY2(button->grab().toImage() != plain, name);
        }
        dialog->close();
    }));
}

// A fixed size: compositors that fill the screen with a window leave a dialog as it is.
void TestDbConfig::keepsItsSize()
{
    // Minimum and maximum both equal 402x422.
    connect({});
    QVERIFY(!run([](DatabaseSettingsDialog *dialog) {
        QCOMPARE(dialog->size(), QSize(402, 422));
        QCOMPARE(dialog->minimumSize(), QSize(402, 422));
        QCOMPARE(dialog->maximumSize(), QSize(402, 422));
        dialog->close();
    }));
}

void TestDbConfig::idleDialogClosesAsCancel()
{
    connect({"2, 1, '60'"});
    // The callback presses nothing: after the short idle time of 200 the dialog closes as Cancel,
    // so execute returns false and the edited time-out 9 is never saved.
    QVERIFY(!run([](DatabaseSettingsDialog *dialog) {
        dialog->findChild<QSpinBox *>(QStringLiteral("EditTimeOut"))->setValue(9);
        dialog->setIdleTimeout(200);
    }));
    QVERIFY(!QFile::exists(configPath()));
    QCOMPARE(paramValues(m_fixture->databasePath()), QStringList{"2,1=60"});
}

void TestDbConfig::editorLimits()
{
    // Both spin boxes accept the whole int range in steps of 1, which is why stored values such as
    // -3 or 1234 are shown unchanged. The positions are fixed in dialog coordinates.
    connect({});
    QVERIFY(!run([](DatabaseSettingsDialog *dialog) {
        for (const char *name : {"EditTimeOut", "EditCodeLength"}) {
            const auto *spin = dialog->findChild<QSpinBox *>(QLatin1String(name));
            QCOMPARE(spin->minimum(), std::numeric_limits<int>::min());
            QCOMPARE(spin->maximum(), std::numeric_limits<int>::max());
            QCOMPARE(spin->singleStep(), 1);
        }
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("EditMSPassword"))->echoMode(),
                 QLineEdit::Password);
        QCOMPARE(
            dialog->findChild<QWidget *>(QStringLiteral("ImgPicture"))->mapTo(dialog, QPoint()),
            QPoint(16, 47));
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("BtnOk"))->mapTo(dialog, QPoint()),
                 QPoint(238, 372));
        QCOMPARE(
            dialog->findChild<QWidget *>(QStringLiteral("EditCodeLength"))->mapTo(dialog, QPoint()),
            QPoint(331, 311));
        dialog->close();
    }));
}

void TestDbConfig::labelsOverThePicture_data()
{
    // The three section labels let the picture show through; every other label fills its rectangle
    // with the dialog's ground colour.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("seeThrough");
    for (const char *name : {"LabelAccess", "LabelSqlServer", "LabelOptions"})
        QTest::newRow(name) << name << true;
    for (const char *name :
         {"LabelHeading", "LabelDBType", "LabelAccessFile", "LabelServerName", "LabelDatabaseName",
          "LabelLogin", "LabelPassword", "LabelTimeOut", "LabelCodeLength", "LabelFailure"})
        QTest::newRow(name) << name << false;
}

// The picture shows through only where the design wants it; elsewhere it would make the text
// hard to read, and the label paints the dialog's ground behind it.
void TestDbConfig::labelsOverThePicture()
{
    // The label's text is cleared so the grab holds only what it paints behind the text. A
    // see-through label must match a grab taken with it hidden; any other must match the ground
    // (11, 12, 16) everywhere. Only the first five wrong pixels are compared, which keeps a
    // failure message short.
    QFETCH(QString, name);
    QFETCH(bool, seeThrough);
    const QColor ground(11, 12, 16);
    connect({});
    bool fills = false;
    QColor window;
    QStringList wrongPixels;
    // Checked after the dialog closed: a failed check inside would leave it open.
    QVERIFY(!run([&](DatabaseSettingsDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>(name);
        fills = label->autoFillBackground();
        window = label->palette().color(QPalette::Window);
        // Without its text the label shows only what it puts behind the text.
        label->setText(QString());
        label->show();
        const QRect area(label->mapTo(dialog, QPoint()), label->size());
        const QImage shown = dialog->grab(area).toImage();
        label->hide();
        const QImage behind = dialog->grab(area).toImage();
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor expected = seeThrough ? behind.pixelColor(x, y) : ground;
                if (shown.pixelColor(x, y) != expected)
                    wrongPixels << QStringLiteral("%1,%2").arg(x).arg(y);
            }
        }
        dialog->close();
    }));
    QCOMPARE(fills, !seeThrough);
    if (!seeThrough)
        QCOMPARE(window, ground);
    // Listing at most five positions still fails on any mismatch, since a non-empty list never
    // equals an empty one.
    QCOMPARE(wrongPixels.mid(0, 5), QStringList());
}

RD_WIDGETS_TEST_MAIN(TestDbConfig)

#include "tst_databasesettingsdialog.moc"
