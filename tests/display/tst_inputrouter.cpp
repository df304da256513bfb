// Where keys go: the digits by their key whatever the keyboard layout, Thai digits as digits,
// and who gets a key in which state of the program.
#include "chrome/skinneddialog.h"
#include "data/schooldatabase.h"
#include "dialogs/adminpindialog.h"
#include "display/inputrouter.h"
#include "display/keypreview.h"
#include "display/resultsscreen.h"
#include "openschool.h"
#include "results/sessionworker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using ScanCodes = KeyPreview::ScanCodes;
// QTest stores column values in QVariant, so ScanCodes must be registered before it can be used as
// a column type.
Q_DECLARE_METATYPE(KeyPreview::ScanCodes)

class TestInputRouter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void typedText_data();
    void typedText();
    void settingsChord_data();
    void settingsChord();
    void stateFollowsTheOpenWindow();
    void promptKeysStayInThePrompt();
    void inputKeepsAnIdleDialogOpen();

private:
    ResultsScreen &open();
    QString codeLookedUpByEnter(ResultsScreen &form);

    // The school is opened once in initTestCase and shared by every test. Each test gets a new
    // form, which cleanup() discards.
    std::unique_ptr<OpenSchool> m_school;
    std::unique_ptr<ResultsScreen> m_form;
};

void TestInputRouter::initTestCase()
{
    m_school = std::make_unique<OpenSchool>();
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
}

void TestInputRouter::cleanup()
{
    // Dialogs created with the form as parent are deleted along with it, so no window carries over
    // into the next test.
    m_form.reset();
}

// Enter alone on the screen: the code it held, as the session was asked for it.
QString TestInputRouter::codeLookedUpByEnter(ResultsScreen &form)
{
    QString code = QStringLiteral("(no answer)");
    const QMetaObject::Connection answered =
        connect(&m_school->session(), &SessionWorker::lookedUp, this,
                [&code](const LookupOutcome &outcome) { code = outcome.code; });
    form.typeCharacter(QChar(13));
    // Waiting until idle lets lookedUp arrive while the lambda is still connected. The lambda
    // writes to a local by reference, so it must be disconnected before returning.
    OpenSchool::waitUntilIdle(m_school->session());
    disconnect(answered);
    return code;
}

ResultsScreen &TestInputRouter::open()
{
    m_form = std::make_unique<ResultsScreen>(m_school->session());
    m_form->show();
    // Ready for codes once the session has read the parameters.
    OpenSchool::waitUntilIdle(m_school->session());
    m_form->activateWindow();
    // QVERIFY returns from a void function. The lambda gives it one, and a failure is still
    // recorded while open() goes on to return the form.
    [&] { QVERIFY(QTest::qWaitForWindowActive(m_form.get())); }();
    return *m_form;
}

// Key codes as X11/Wayland (evdev + 8) and Windows (set 1) report them.
void TestInputRouter::typedText_data()
{
    QTest::addColumn<ScanCodes>("scanCodes");
    QTest::addColumn<int>("scanCode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");

    const int none = Qt::NoModifier;
    const int keypad = Qt::KeypadModifier;
    // The Thai layout's number row: ๅ / - ภ ถ ุ ึ ค ต จ.
    const QString thaiRow = QStringLiteral("ๅ/-ภถุึคตจ");
    // i runs from 0 to 9, and digit is (i+1)%10, giving 1 to 9 and then 0. The keys are X11 codes
    // 10 to 19 and Windows codes 2 to 11; for example, i=9 gives "0" from X11 code 19 and from
    // Windows code 11.
    for (int i = 0; i < 10; ++i) {
        const QString digit = QString::number((i + 1) % 10);
        QTest::addRow("Thai layout, number row %s", qPrintable(digit))
            << ScanCodes::Xkb << 10 + i << 0 << none << QString(thaiRow.at(i)) << digit;
        QTest::addRow("Thai layout on Windows, number row %s", qPrintable(digit))
            << ScanCodes::Windows << 2 + i << 0 << none << QString(thaiRow.at(i)) << digit;
    }
    // The layout types "&", but the scan code places it on the 1 key, so "1" is expected.
    QTest::newRow("French layout, & on the 1 key")
        << ScanCodes::Xkb << 10 << int(Qt::Key_Ampersand) << none << "&"
        << "1";
    QTest::newRow("US layout, 5") << ScanCodes::Xkb << 14 << int(Qt::Key_5) << none << "5"
                                  << "5";
    QTest::newRow("keypad 7, NumLock on") << ScanCodes::Xkb << 79 << int(Qt::Key_7) << keypad << "7"
                                          << "7";
    // With NumLock off the key arrives as Insert with no text, and the scan code alone still gives
    // "0".
    QTest::newRow("keypad 0, NumLock off")
        << ScanCodes::Xkb << 90 << int(Qt::Key_Insert) << keypad << ""
        << "0";
    QTest::newRow("keypad 3 on Windows, NumLock off")
        << ScanCodes::Windows << 0x51 << int(Qt::Key_PageDown) << keypad << ""
        << "3";
    // Only the scan code separates this Home key from one on the keypad, and the result here is no
    // text at all.
    QTest::newRow("Home of the arrow block on Windows is no digit")
        << ScanCodes::Windows << 0x147 << int(Qt::Key_Home) << none << ""
        << "";
    // The keypad point arrives as Delete with no text and still comes out as ".".
    QTest::newRow("keypad point stays a point")
        << ScanCodes::Xkb << 91 << int(Qt::Key_Delete) << keypad << ""
        << ".";
    // With Shift the layout decides: Shift+2 types ๑ in Thai, and a Thai digit is a digit.
    QTest::newRow("Thai layout, Shift+2 types ๑")
        << ScanCodes::Xkb << 11 << 0 << int(Qt::ShiftModifier) << "๑"
        << "1";
    QTest::newRow("US layout, Shift+1 types !")
        << ScanCodes::Xkb << 10 << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << "!"
        << "!";
    // With no scan-code table, Thai digits are mapped to ASCII from the text alone.
    QTest::newRow("Thai digits, no key code known")
        << ScanCodes::None << 0 << 0 << none << "๐๑๒๓๔๕๖๗๘๙"
        << "0123456789";
    QTest::newRow("other keys as typed, Thai letter") << ScanCodes::Xkb << 38 << 0 << none << "ฟ"
                                                      << "ฟ";
    QTest::newRow("other keys as typed, Latin letter")
        << ScanCodes::Xkb << 38 << int(Qt::Key_A) << none << "a"
        << "a";
    QTest::newRow("Return") << ScanCodes::Xkb << 36 << int(Qt::Key_Return) << none << "\r"
                            << "\r";
    // With ScanCodes::None, code 10 is ignored and the layout's text passes through unchanged.
    QTest::newRow("no key code known: the text") << ScanCodes::None << 10 << 0 << none << "ๅ"
                                                 << "ๅ";
}

void TestInputRouter::typedText()
{
    QFETCH(ScanCodes, scanCodes);
    QFETCH(int, scanCode);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    // The event's arguments after the modifiers are the native scan code, the native virtual key
    // and the native modifiers, with the last two left at 0.
    const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                          quint32(scanCode), 0, 0, text);
    // QTEST compares the result with the "typed" column of the current row.
    QTEST(KeyPreview::typedText(event, scanCodes), "typed");
}

void TestInputRouter::settingsChord_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("chord");
    // Only exactly these three modifiers count. Adding Meta or dropping one fails, so a scanner's
    // Shift+S never opens settings.
    const int chord = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+Alt+Shift+S") << chord << true;
    QTest::newRow("Ctrl+Alt+Shift+Meta+S") << int(chord | Qt::MetaModifier) << false;
    QTest::newRow("Ctrl+Alt+S") << int(Qt::ControlModifier | Qt::AltModifier) << false;
    QTest::newRow("Shift+S (a scanner's capital S)") << int(Qt::ShiftModifier) << false;
    QTest::newRow("S") << int(Qt::NoModifier) << false;
}

void TestInputRouter::settingsChord()
{
    QFETCH(int, modifiers);
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_S, Qt::KeyboardModifiers(modifiers));
    QTEST(InputRouter::isSettingsChord(event), "chord");
}

void TestInputRouter::stateFollowsTheOpenWindow()
{
    ResultsScreen &form = open();
    auto *router = form.findChild<InputRouter *>();
    QVERIFY(router);
    QCOMPARE(router->state(), InputRouter::State::Screen);
    InputRouter::State whilePrompting = InputRouter::State::Elsewhere;
    auto *prompt = new AdminPinDialog(&form);
    // The zero timer fires inside ask()'s wait, while the prompt is up. It records the router's
    // state, then rejects so that ask() returns empty.
    QTimer::singleShot(0, prompt, [&] {
        QTRY_VERIFY(prompt->isActiveWindow());
        whilePrompting = router->state();
        prompt->reject();
    });
    QVERIFY(!prompt->ask());
    QCOMPARE(whilePrompting, InputRouter::State::PinPrompt);
    // QTRY allows time for the router to switch back after the prompt closes.
    QTRY_COMPARE(router->state(), InputRouter::State::Screen);
}

// The PIN typed into the prompt never reaches the student code.
void TestInputRouter::promptKeysStayInThePrompt()
{
    ResultsScreen &form = open();
    auto *prompt = new AdminPinDialog(&form);
    QTimer::singleShot(0, prompt, [&] {
        QTRY_VERIFY(prompt->isActiveWindow());
        // Keys go to whichever widget has focus in the prompt, as a user's typing would.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("246813"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(prompt->ask(), std::optional<QString>(QStringLiteral("246813")));
    // Enter on the form then looks up an empty code, which shows that none of the PIN digits
    // reached it.
    QCOMPARE(codeLookedUpByEnter(form), QString());
    QTRY_VERIFY(form.isActiveWindow());
    // This is the control case: the same digits typed on the form do reach the lookup, so the
    // empty result above is not just a dead screen.
    QTest::keyClicks(&form, QStringLiteral("12"));
    QCOMPARE(codeLookedUpByEnter(form), QStringLiteral("12"));
}

// A dialog that closes itself when nobody uses it counts every input as use.
void TestInputRouter::inputKeepsAnIdleDialogOpen()
{
    ResultsScreen &form = open();
    auto *dialog = new SkinnedDialog(&form);
    dialog->setIdleTimeout(1000);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *timer = dialog->findChild<QTimer *>(QStringLiteral("DialogIdleTimer"));
    QVERIFY(timer && timer->isActive());
    // Waiting until more than 300 ms of the 1000 ms timeout have passed gives the restart a clear
    // margin: after the key, more than 900 ms must remain.
    QTRY_VERIFY(timer->remainingTime() < 700);
    QTest::keyClick(dialog, Qt::Key_A);
    QVERIFY(timer->remainingTime() > 900);
    dialog->reject();
}

QTEST_MAIN(TestInputRouter)
#include "tst_inputrouter.moc"
