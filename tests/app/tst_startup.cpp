/*
 * Drives the program's start-up routine, runResultsDisplay, from start to finish inside a
 * test-owned ResultsApplication. In init, the application's error presenter is replaced, so every
 * message meant for the error box is collected in m_errors instead. Each start-up test first
 * prepares a temporary working directory: a demo database with Config.ini, nothing at all, or only
 * a stored PIN. It then arms QTimers that act from inside the event loop run by runResultsDisplay:
 * closing the main window once it shows, answering modal dialogs, or quitting after a watchdog
 * delay, so a hang becomes a failed check rather than a stuck run. A separate test uses Thrower to
 * check that exceptions escaping an event handler reach the presenter and that later events are
 * still handled.
 */
#include "app/resultsapplication.h"
#include "app/startup.h"
#include "data/adminpin.h"
#include "data/apperror.h"
#include "demodatabase.h"
#include "dialogdriver.h"
#include "dialogs/adminpindialog.h"
#include "dialogs/databasesettingsdialog.h"
#include "schoolfixture.h"
#include "showrecorder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <stdexcept>

namespace {

// Lies in the range Qt leaves for application-defined events; Thrower reacts to this type and
// passes every other type on.
const QEvent::Type ThrowEvent = QEvent::Type(QEvent::User + 1);

// Throws from its event handler what the test asks for.
class Thrower : public QObject
{
public:
    // One of "app", "std" or "int" picks what event() throws; any other value, the empty string
    // included, lets the event be handled normally.
    QString kind;
    // Counts every ThrowEvent delivered, including deliveries that threw, so a test can see that
    // the handler ran again after a throw.
    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != ThrowEvent)
            return QObject::event(event);
        // The count is raised before throwing, so a delivery that throws is still counted.
        ++handled;
        if (kind == QLatin1String("app"))
            throw AppError(QStringLiteral("ตารางไม่พบ"));
        if (kind == QLatin1String("std"))
            throw std::runtime_error("runtime failure");
        if (kind == QLatin1String("int"))
            throw 42;
        return true;
    }
};

// Finds the main results window among the top-level widgets by its object name; returns null
// before that window exists.
QWidget *formMain()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("ResultsScreen"))
            return widget;
    return nullptr;
}

// Answers each PIN prompt with the next of its entries ("" for Escape) and cancels each settings
// dialog, counting both.
class PromptAnswerer : public QObject
{
public:
    explicit PromptAnswerer(QStringList entries)
        : m_entries(std::move(entries))
    {
        // Polling every 10 ms is the test's only hook while the program's dialogs run their own
        // modal loops inside runResultsDisplay.
        connect(&m_timer, &QTimer::timeout, this, &PromptAnswerer::poll);
        m_timer.start(10);
    }

    // Number of PIN prompts seen so far; it is also the index of the entry to type at the next
    // prompt.
    int prompts = 0;
    // Number of settings dialogs seen, each of which is cancelled.
    int settings = 0;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // The property marks a dialog as already answered, so later ticks while it is still up
        // neither type a second entry nor click again.
        if (!modal || !modal->isVisible() || modal->property("answered").toBool())
            return;
        modal->setProperty("answered", true);
        if (qobject_cast<DatabaseSettingsDialog *>(modal)) {
            ++settings;
            DialogDriver::click(modal, "BtnCancel");
            return;
        }
        // Modal windows of any other type are marked but left for the program to deal with.
        if (!qobject_cast<AdminPinDialog *>(modal))
            return;
        // QStringList::value gives an empty string past the end, so running out of entries acts as
        // Escape; with entries {"1111"}, a second prompt reads value(1), which is empty, and is
        // escaped.
        const QString entry = m_entries.value(prompts++);
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("EditPin"));
        if (entry.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Escape);
            return;
        }
        QTest::keyClicks(edit, entry);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QStringList m_entries;
    QTimer m_timer;
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void escapingErrorsReachTheErrorBox_data();
    void escapingErrorsReachTheErrorBox();
    void startsOnDemoDatabase();
    void cancelledRecoveryEndsTheProgram();
    void recoveryRetriesUntilTheDatabaseOpens();
    void recoveryAsksForThePinFirst_data();
    void recoveryAsksForThePinFirst();

private:
    // Messages the program handed to its error presenter during the current test function.
    QStringList m_errors;
};

void TestStartup::init()
{
    m_errors.clear();
    // Installed again before every test, because each test checks exactly which errors were
    // presented; the lambda captures this test object, which lives for the whole run.
    ResultsApplication::current()->setErrorPresenter(
        [this](const QString &message) { m_errors << message; });
}

void TestStartup::escapingErrorsReachTheErrorBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("program error") << "app"
                                   << "ตารางไม่พบ";
    QTest::newRow("standard exception") << "std"
                                        << "runtime failure";
    // A thrown value that is neither AppError nor a std::exception is expected to reach the
    // presenter as an empty message.
    QTest::newRow("not an exception object") << "int"
                                             << "";
}

void TestStartup::escapingErrorsReachTheErrorBox()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Thrower thrower;
    thrower.kind = kind;
    QCoreApplication::postEvent(&thrower, new QEvent(ThrowEvent));
    // Delivers the queued event synchronously, so the throw goes through the application's event
    // dispatch before the comparison below runs.
    QCoreApplication::sendPostedEvents(&thrower);
    QCOMPARE(m_errors, QStringList{message});

    // The program goes on: the next event is handled as usual.
    thrower.kind.clear();
    // With kind now empty, event() returns true without throwing: handled reaches 2 and no second
    // error may appear.
    QCoreApplication::postEvent(&thrower, new QEvent(ThrowEvent));
    QCoreApplication::sendPostedEvents(&thrower);
    QCOMPARE(thrower.handled, 2);
    QCOMPARE(m_errors.size(), 1);
}

void TestStartup::startsOnDemoDatabase()
{
    QTemporaryDir dir;
    DemoOptions options;
    options.students = 30;
    const DemoSummary summary =
        createDemoDatabase(dir.filePath(QStringLiteral("demo.sqlite")), options);
    QFile config(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // Names demo.sqlite under the MSAccess section with CRLF line endings; the last check requires
    // start-up to use this file rather than create QUIMADB.mdb.
    config.write("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n");
    config.close();
    CurrentDirectory cwd(dir.path());

    QString shownSchool;
    bool visible = false;
    // The database opens while events run: the window comes once it has.
    QTimer closer;
    // Runs every 20 ms until the main window is visible; the label is read before close(), and
    // closing that window is expected to make runResultsDisplay return 0.
    connect(&closer, &QTimer::timeout, qApp, [&] {
        QWidget *form = formMain();
        if (!form || !form->isVisible())
            return;
        visible = true;
        // The label is read through its text property, so its widget type does not matter.
        if (const auto *label = form->findChild<QWidget *>(QStringLiteral("LabelSchoolName")))
            shownSchool = label->property("text").toString();
        form->close();
    });
    closer.start(20);
    QCOMPARE(runResultsDisplay(*ResultsApplication::current()), 0);

    QCOMPARE(m_errors, QStringList());
    QVERIFY(visible);
    QCOMPARE(shownSchool, summary.schoolName);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("QUIMADB.mdb"))));
}

void TestStartup::cancelledRecoveryEndsTheProgram()
{
    QTemporaryDir dir;
    CurrentDirectory cwd(dir.path());
    // The optional lets the recorder be destroyed right after the run and before the checks, while
    // the names it saw are kept in shownNames.
    std::optional<ShowRecorder> shown(std::in_place);
    QStringList errorsWhileDialogUp;
    // Copies m_errors the moment the dialog is up, to prove no error box came first, then cancels.
    DialogDriver driver([&](DatabaseSettingsDialog *dialog, int) {
        errorsWhileDialogUp = m_errors;
        DialogDriver::click(dialog, "BtnCancel");
    });
    // Only a hang would let this fire.
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [&] {
        hung = true;
        QCoreApplication::quit();
    });
    // Single-shot after 20 s: if runResultsDisplay never returns, quit() ends its loop and hung
    // fails the test.
    watchdog.start(20000);

    // The empty directory offers no database, so start-up is expected to show the settings dialog
    // once; cancelling it must still end with 0.
    QCOMPARE(runResultsDisplay(*ResultsApplication::current()), 0);
    const QStringList shownNames = shown->objectNames();
    shown.reset();

    QVERIFY(!hung);
    QCOMPARE(driver.count(), 1);
    QCOMPARE(errorsWhileDialogUp, QStringList()); // the dialog is the whole reaction
    QVERIFY(shownNames.contains(QStringLiteral("ResultsScreen")));
    QCOMPARE(m_errors.size(), 1); // the school record that cannot be read
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList()); // nothing created
}

void TestStartup::recoveryRetriesUntilTheDatabaseOpens()
{
    QTemporaryDir dir;
    DemoOptions options;
    options.students = 20;
    const DemoSummary summary =
        createDemoDatabase(dir.filePath(QStringLiteral("demo.sqlite")), options);
    CurrentDirectory cwd(dir.path());

    QString shownFailure;
    // No Config.ini is written, so the first attempt fails. The first dialog is confirmed
    // unchanged and fails again; the second one points the file field at demo.sqlite.
    DialogDriver driver([&](DatabaseSettingsDialog *dialog, int count) {
        if (count == 2) {
            // At count 2 the label reports the previous failed try, which must name QUIMADB.mdb.
            shownFailure = dialog->findChild<QLabel *>(QStringLiteral("LabelFailure"))->text();
            dialog->findChild<QLineEdit *>(QStringLiteral("EditMSAccessFile"))
                ->setText(QStringLiteral("demo.sqlite"));
        }
        DialogDriver::click(dialog, "BtnOk");
    });
    QString shownSchool;
    QTimer closer;
    connect(&closer, &QTimer::timeout, qApp, [&] {
        QWidget *form = formMain();
        if (!form || !form->isVisible())
            return;
        shownSchool = form->findChild<QWidget *>(QStringLiteral("LabelSchoolName"))
                          ->property("text")
                          .toString();
        form->close();
    });
    closer.start(20);
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [&] {
        hung = true;
        QCoreApplication::quit();
    });
    watchdog.start(30000);

    QCOMPARE(runResultsDisplay(*ResultsApplication::current()), 0);

    QVERIFY(!hung);
    // Exactly two dialogs: one unchanged retry, then the successful one.
    QCOMPARE(driver.count(), 2);
    QCOMPARE(m_errors, QStringList());
    QVERIFY2(shownFailure.contains(QLatin1String("QUIMADB.mdb")), qPrintable(shownFailure));
    QCOMPARE(shownSchool, summary.schoolName);
}

void TestStartup::recoveryAsksForThePinFirst_data()
{
    QTest::addColumn<bool>("pinStored");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("settings");
    // Columns: whether a PIN is stored, the entries typed, the expected prompts, the expected
    // settings dialogs. With no stored PIN, no prompt appears; Escape or three wrong entries end
    // without any settings dialog.
    QTest::newRow("no PIN stored") << false << QStringList() << 0 << 1;
    QTest::newRow("the right PIN") << true << QStringList{"2468"} << 1 << 1;
    QTest::newRow("a wrong PIN, then the right one")
        << true << QStringList{"1111", "2468"} << 2 << 1;
    QTest::newRow("Escape at the PIN") << true << QStringList{""} << 1 << 0;
    QTest::newRow("three wrong PINs") << true << QStringList{"1111", "2222", "3333"} << 3 << 0;
}

// The settings opened without the PIN when the database could not be opened at start-up:
// pointing the server elsewhere sent that machine the SQL Server password.
void TestStartup::recoveryAsksForThePinFirst()
{
    QFETCH(bool, pinStored);
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    CurrentDirectory cwd(dir.path());
    // Stores the hash of 2468 in Config.ini before start-up, so 2468 is the right entry.
    if (pinStored)
        AdminPin::store(dir.filePath(QStringLiteral("Config.ini")),
                        AdminPin::hash(QStringLiteral("2468"), 1000));
    // Built before the run, so its timer is already polling when the first prompt appears.
    PromptAnswerer answerer(entries);
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [&] {
        hung = true;
        QCoreApplication::quit();
    });
    watchdog.start(30000);

    QCOMPARE(runResultsDisplay(*ResultsApplication::current()), 0);

    QVERIFY(!hung);
    QTEST(answerer.prompts, "prompts");
    QTEST(answerer.settings, "settings");
    QCOMPARE(m_errors.size(), 1); // the school record that cannot be read
}

int main(int argc, char *argv[])
{
    // The application must exist before the tests run, because init reaches it through
    // ResultsApplication::current().
    ResultsApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
