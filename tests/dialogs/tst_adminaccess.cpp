// What stands between the menu button and the settings: the administrator PIN prompt, the
// lockout after wrong PINs, the closed menu of a kiosk without a PIN, and the read-only file
// browser inside the settings.
#include "chrome/picturebutton.h"
#include "data/adminpin.h"
#include "dialogdriver.h"
#include "dialogs/adminaccess.h"
#include "dialogs/adminpindialog.h"
#include "dialogs/databasesettingsdialog.h"
#include "display/resultsscreen.h"
#include "openschool.h"
#include "reportederrors.h"
#include "results/sessionworker.h"
#include "schoolfixture.h"
#include "widgetstestmain.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace std::chrono_literals;

namespace {

const QString Pin = QStringLiteral("2468");

bool isUp(QWidget *dialog)
{
    return dialog && dialog->isVisible() && dialog->windowHandle() &&
           dialog->windowHandle()->isExposed();
}

// Acts once on every modal dialog that comes up: the PIN prompt through an action of the test,
// the settings dialog by noting it and cancelling it.
class ModalWatcher : public QObject
{
public:
    using PromptAction = std::function<void(AdminPinDialog *prompt)>;

    explicit ModalWatcher(PromptAction onPrompt)
        : m_onPrompt(std::move(onPrompt))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
        m_timer.start();
    }

    int prompts = 0;
    int settings = 0;
    int stuckPrompts = 0; // prompts the watcher had to close after 20 s of nothing
    QList<int> idleTimeOuts;
    QList<Qt::CursorShape> cursors;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!isUp(modal) || modal->property("watched").toBool()) {
            if (auto *prompt = qobject_cast<AdminPinDialog *>(modal);
                prompt && isUp(prompt) && ++m_polls > 4000) {
                ++stuckPrompts;
                prompt->reject();
            }
            return;
        }
        modal->setProperty("watched", true);
        m_polls = 0;
        if (auto *prompt = qobject_cast<AdminPinDialog *>(modal)) {
            ++prompts;
            idleTimeOuts << prompt->idleTimeOut();
            const QCursor *cursor = QGuiApplication::overrideCursor();
            cursors << (cursor ? cursor->shape() : Qt::BitmapCursor);
            if (m_onPrompt)
                m_onPrompt(prompt);
        } else if (qobject_cast<DatabaseSettingsDialog *>(modal)) {
            ++settings;
            DialogDriver::click(modal, "BtnCancel");
        } else {
            qWarning("an unexpected dialog: %s", qPrintable(modal->objectName()));
            modal->close();
        }
    }

    PromptAction m_onPrompt;
    QTimer m_timer;
    int m_polls = 0;
};

ModalWatcher::PromptAction typing(const QString &text, Qt::Key key = Qt::Key_Return)
{
    return [text, key](AdminPinDialog *prompt) {
        auto *edit = prompt->findChild<QLineEdit *>(QStringLiteral("EditPin"));
        QVERIFY(edit);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, key);
    };
}

} // namespace

class TestAdminAccess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void withoutPin_data();
    void withoutPin();
    void rightPinOpensSettings_data();
    void rightPinOpensSettings();
    void wrongPinOpensNothing();
    void leavingThePromptOpensNothing_data();
    void leavingThePromptOpensNothing();
    void threeWrongPinsLockTheMenu();
    void promptClosesAfterTheIdleTime();
    void pointerShownOnlyWhileAsking();
    void settingsChord_data();
    void settingsChord();
    void fileBrowserIsReadOnly();
    void pinIsCheckedOffTheGuiThread();

private:
    void start(const QByteArray &kiosk, int screenOffSeconds = 60);
    // Clicks the menu button; returns once whatever it opened is closed again.
    void clickMenu();
    PinLockout &lockout() const { return m_form->findChild<AdminAccess *>()->lockout(); }
    // Enter on the screen alone: the code it held, as the session was asked for it.
    QString codeOnTheScreen();
    // Ctrl+Alt+Shift+S on the screen; returns once whatever it opened is closed again.
    void pressSettingsChord();

    std::unique_ptr<SchoolFixture> m_fixture;
    std::unique_ptr<CurrentDirectory> m_cwd;
    std::unique_ptr<SessionWorker> m_session;
    std::unique_ptr<ResultsScreen> m_form;
    QStringList m_errors;
    std::chrono::steady_clock::time_point m_now;
};

void TestAdminAccess::init()
{
    m_errors.clear();
    ReportedErrors::recordInto(m_errors);
    m_now = std::chrono::steady_clock::time_point(1000h);
}

void TestAdminAccess::cleanup()
{
    m_form.reset();
    m_session.reset();
    m_cwd.reset();
    m_fixture.reset();
    QCOMPARE(m_errors, QStringList());
}

// kiosk: the [Kiosk] section's lines of Config.ini.
void TestAdminAccess::start(const QByteArray &kiosk, int screenOffSeconds)
{
    m_fixture = std::make_unique<SchoolFixture>(
        SchoolFixture::schoolTable(
            QStringLiteral("('1', 'โรงเรียน', 'บ้านสวน', '16/05', '01/11', 0)")) +
        SchoolFixture::paramTable(
            {QStringLiteral("2, 1, '%1'").arg(screenOffSeconds), QStringLiteral("2, 2, '5'")}));
    QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    m_fixture->writeConfig("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\n"
                           "Database File=school.sqlite\r\n[Kiosk]\r\n" +
                           kiosk);
    m_cwd = std::make_unique<CurrentDirectory>(m_fixture->dir());
    m_session = std::make_unique<SessionWorker>();
    const SessionStart opened = OpenSchool::open(*m_session);
    QVERIFY2(opened.isConnected(), qPrintable(opened.connectFailure));
    m_form = std::make_unique<ResultsScreen>(*m_session);
    QVERIFY(m_form->findChild<AdminAccess *>());
    lockout().setClock([this] { return m_now; });
    m_form->show();
    // The screen-off time the prompt waits for comes with the parameters.
    QVERIFY(OpenSchool::waitUntilIdle(*m_session));
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestAdminAccess::clickMenu()
{
    auto *menu = m_form->findChild<PictureButton *>(QStringLiteral("BtnMenu"));
    QVERIFY(menu);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // What the settings dialog asked of the session is answered before the next step.
    QVERIFY(OpenSchool::waitUntilIdle(*m_session));
}

QString TestAdminAccess::codeOnTheScreen()
{
    QString code = QStringLiteral("(no answer)");
    const QMetaObject::Connection answered =
        connect(m_session.get(), &SessionWorker::lookedUp, this,
                [&code](const LookupOutcome &outcome) { code = outcome.code; });
    const qsizetype errors = m_errors.size();
    m_form->typeCharacter(QChar(13));
    OpenSchool::waitUntilIdle(*m_session);
    disconnect(answered);
    // This school has no student tables: the lookup itself fails, which is not what is asked.
    m_errors.resize(errors);
    return code;
}

void TestAdminAccess::pressSettingsChord()
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get();
    const Qt::KeyboardModifiers chord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key_S, QStringLiteral("\x13"), chord);
    // The router opens the settings once the key is through.
    QCoreApplication::processEvents();
    QTest::sendKeyEvent(QTest::Release, target, Qt::Key_S, QStringLiteral("\x13"), chord);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestAdminAccess::withoutPin_data()
{
    QTest::addColumn<QByteArray>("kiosk");
    QTest::addColumn<int>("settings");
    QTest::newRow("desktop: straight to the settings") << QByteArray("Enabled=0\r\n") << 1;
    QTest::newRow("no [Kiosk] keys: straight to the settings") << QByteArray() << 1;
    QTest::newRow("kiosk: the menu does nothing") << QByteArray("Enabled=1\r\n") << 0;
    QTest::newRow("kiosk, empty PIN: the menu does nothing")
        << QByteArray("Enabled=1\r\nAdmin PIN=\r\n") << 0;
}

void TestAdminAccess::withoutPin()
{
    QFETCH(QByteArray, kiosk);
    start(kiosk);
    ModalWatcher watcher(typing(Pin));
    clickMenu();
    QCOMPARE(watcher.prompts, 0);
    QTEST(watcher.settings, "settings");
}

void TestAdminAccess::rightPinOpensSettings_data()
{
    QTest::addColumn<bool>("kiosk");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("desktop, Return") << false << Qt::Key_Return;
    QTest::newRow("kiosk, Return") << true << Qt::Key_Return;
    QTest::newRow("kiosk, keypad Enter") << true << Qt::Key_Enter;
}

void TestAdminAccess::rightPinOpensSettings()
{
    QFETCH(bool, kiosk);
    QFETCH(Qt::Key, key);
    start(QByteArray(kiosk ? "Enabled=1\r\n" : "") +
          "Admin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n");
    ModalWatcher watcher(typing(Pin, key));
    clickMenu();
    QCOMPARE(watcher.prompts, 1);
    QCOMPARE(watcher.settings, 1);
    // The PIN went to the prompt, not into the student code.
    QCOMPARE(codeOnTheScreen(), QString());
}

void TestAdminAccess::wrongPinOpensNothing()
{
    start("Admin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n");
    ModalWatcher watcher(typing(QStringLiteral("2469")));
    clickMenu();
    QCOMPARE(watcher.prompts, 1);
    QCOMPARE(watcher.settings, 0);
    QCOMPARE(lockout().failures(), 1);
    QCOMPARE(codeOnTheScreen(), QString());
}

void TestAdminAccess::leavingThePromptOpensNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Cancel") << "BtnCancel";
    QTest::newRow("close button") << "BtnClose";
}

void TestAdminAccess::leavingThePromptOpensNothing()
{
    QFETCH(QString, how);
    start("Admin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n");
    ModalWatcher watcher([how](AdminPinDialog *prompt) {
        auto *edit = prompt->findChild<QLineEdit *>(QStringLiteral("EditPin"));
        QTest::keyClicks(edit, Pin);
        if (how == QLatin1String("escape"))
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            DialogDriver::click(prompt, qPrintable(how));
    });
    clickMenu();
    QCOMPARE(watcher.prompts, 1);
    QCOMPARE(watcher.settings, 0);
    // Leaving is not a wrong PIN.
    QCOMPARE(lockout().failures(), 0);
}

void TestAdminAccess::threeWrongPinsLockTheMenu()
{
    start("Enabled=1\r\nAdmin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n");
    QString typed = QStringLiteral("1111");
    ModalWatcher watcher([&typed](AdminPinDialog *prompt) { typing(typed)(prompt); });
    for (int i = 0; i < 3; ++i)
        clickMenu();
    QCOMPARE(watcher.prompts, 3);
    QVERIFY(lockout().isLocked());

    // Locked: not even the prompt, and so not the right PIN either.
    typed = Pin;
    clickMenu();
    QCOMPARE(watcher.prompts, 3);
    m_now += 59s;
    clickMenu();
    QCOMPARE(watcher.prompts, 3);
    QCOMPARE(watcher.settings, 0);

    m_now += 1s;
    clickMenu();
    QCOMPARE(watcher.prompts, 4);
    QCOMPARE(watcher.settings, 1);
}

void TestAdminAccess::promptClosesAfterTheIdleTime()
{
    start("Admin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n", 1);
    QCOMPARE(m_form->parameters().screenOffSeconds, 1);
    ModalWatcher watcher([](AdminPinDialog *prompt) {
        // A digit typed and then nothing: the prompt closes by itself.
        QTest::keyClicks(prompt->findChild<QLineEdit *>(QStringLiteral("EditPin")),
                         QStringLiteral("2"));
    });
    clickMenu();
    QCOMPARE(watcher.prompts, 1);
    QCOMPARE(watcher.stuckPrompts, 0);
    QCOMPARE(watcher.idleTimeOuts, QList<int>{1});
    QCOMPARE(watcher.settings, 0);
    QCOMPARE(lockout().failures(), 0);
}

// The kiosk hides the pointer; over the prompt it shows, and it goes again after.
void TestAdminAccess::pointerShownOnlyWhileAsking()
{
    start("Enabled=1\r\nAdmin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n");
    m_form->setKiosk(true);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    ModalWatcher watcher(typing(Pin));
    clickMenu();
    QCOMPARE(watcher.prompts, 1);
    QCOMPARE(watcher.settings, 1);
    // BitmapCursor stands for no override: the pointer as the window system shows it.
    QCOMPARE(watcher.cursors, QList<Qt::CursorShape>{Qt::BitmapCursor});
    QTRY_VERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    m_form.reset();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// A keyboard route to the settings, through the same gate as the menu button.
void TestAdminAccess::settingsChord_data()
{
    QTest::addColumn<QByteArray>("kiosk");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("settings");
    const QByteArray pin = "Admin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n";
    QTest::newRow("desktop, no PIN: the settings") << QByteArray("Enabled=0\r\n") << 0 << 1;
    QTest::newRow("desktop, PIN: the prompt, then the settings") << pin << 1 << 1;
    QTest::newRow("kiosk, PIN: the prompt, then the settings")
        << QByteArray("Enabled=1\r\n" + pin) << 1 << 1;
    QTest::newRow("kiosk, no PIN: nothing") << QByteArray("Enabled=1\r\n") << 0 << 0;
}

void TestAdminAccess::settingsChord()
{
    QFETCH(QByteArray, kiosk);
    start(kiosk);
    ModalWatcher watcher(typing(Pin));
    pressSettingsChord();
    QTEST(watcher.prompts, "prompts");
    QTEST(watcher.settings, "settings");
    // The chord typed nothing into the student code.
    QCOMPARE(codeOnTheScreen(), QString());
}

void TestAdminAccess::fileBrowserIsReadOnly()
{
    start("Enabled=0\r\n");
    int browsers = 0;
    bool readOnly = false;
    QTimer finder;
    finder.setInterval(5);
    connect(&finder, &QTimer::timeout, this, [&] {
        auto *browser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!isUp(browser))
            return;
        ++browsers;
        readOnly = browser->testOption(QFileDialog::ReadOnly);
        browser->reject();
    });
    DialogDriver driver([&](DatabaseSettingsDialog *dialog, int) {
        finder.start();
        dialog->browseAccessFile();
        finder.stop();
        DialogDriver::click(dialog, "BtnCancel");
    });
    QPointer<DatabaseSettingsDialog> dialog = new DatabaseSettingsDialog(*m_session, m_form.get());
    QVERIFY(!dialog->execute());
    QCOMPARE(browsers, 1);
    QVERIFY(readOnly);
}

// Deriving the key froze the screen for as long as it took; now the prompt says that it checks,
// and a second Enter meanwhile starts nothing.
void TestAdminAccess::pinIsCheckedOffTheGuiThread()
{
    start("Admin PIN=" + AdminPin::hash(Pin, 1000).toLatin1() + "\r\n");
    QString caption;
    bool readOnly = false;
    ModalWatcher watcher([&](AdminPinDialog *prompt) {
        auto *edit = prompt->findChild<QLineEdit *>(QStringLiteral("EditPin"));
        QTest::keyClicks(edit, Pin);
        QTest::keyClick(edit, Qt::Key_Return);
        caption = prompt->findChild<QLabel *>(QStringLiteral("LabelPin"))->text();
        readOnly = edit->isReadOnly();
        QVERIFY(prompt->isVisible());
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(prompt, Qt::Key_Enter);
    });
    clickMenu();
    QCOMPARE(caption, QStringLiteral("กำลังตรวจสอบ…"));
    QVERIFY(readOnly);
    QCOMPARE(watcher.prompts, 1);
    QCOMPARE(watcher.settings, 1);
    QCOMPARE(lockout().failures(), 0);
}

RD_WIDGETS_TEST_MAIN(TestAdminAccess)

#include "tst_adminaccess.moc"
