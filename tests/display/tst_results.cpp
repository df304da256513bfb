/*
 * Drives ResultsScreen against a SessionWorker over a small sample school: typing and Enter
 * lookups, paging through a student's terms two at a time, idle blanking, the reading of
 * parameters, database failures and locks, keys typed before the database is ready, and keys held
 * for a restart. init builds a fresh SampleSchool for every test, and a test adds its rows before
 * calling open(). open() switches to the school's directory, starts the session with a fixed
 * today, records every lookedUp answer in m_lookups, shows the form and waits until the session is
 * idle. The form's idle timer is stopped, so the blanking count advances only through idleTick().
 * Most typing goes straight to typeCharacter(); press() and the QTest key functions cover the path
 * through real key events.
 */
#include "chrome/datagrid.h"
#include "chrome/engravedlabel.h"
#include "demodatabase.h"
#include "display/resultsscreen.h"
#include "eventcounter.h"
#include "openschool.h"
#include "reportederrors.h"
#include "results/sessionworker.h"
#include "sampleschool.h"
#include "widgetstestmain.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace {

// 13 December 2026: the second term of academic year 2569.
const QDate Today(2026, 12, 13);
// Carriage return, the character that ends a code when it is given to typeCharacter.
const QChar Enter(13);

// Every label that a lookup fills and a blank screen empties; verifyAllLabelsEmpty walks this
// list.
const char *const AllLabels[] = {
    "LabelPerson",    "LabelDetail",    "LabelThaiGPA", "LabelMathGPA", "LabelScienceGPA",
    "LabelSocialGPA", "LabelHealthGPA", "LabelArtGPA",  "LabelJobGPA",  "LabelEngGPA",
    "LabelGPA",       "LabelYear1",     "LabelC1",      "LabelGPA1",    "LabelYear2",
    "LabelC2",        "LabelGPA2"};

// The nine average labels, ending with LabelGPA, in the same order as the expected grades in
// headerOfAStudent.
const char *const GradeLabels[] = {"LabelThaiGPA",   "LabelMathGPA",   "LabelScienceGPA",
                                   "LabelSocialGPA", "LabelHealthGPA", "LabelArtGPA",
                                   "LabelJobGPA",    "LabelEngGPA",    "LabelGPA"};

QString yearCaption(int year, int termId)
{
    // The caption of a term box. The arguments are filled in order, so %1 takes the year and %2
    // the term number.
    return QStringLiteral("ปีการศึกษา %1   ภาคเรียนที่ %2").arg(year).arg(termId);
}

QStringList firstColumn(const QAbstractItemView *grid)
{
    // Reads column 0 of every model row as text, so a term grid can be compared by the first cell
    // of each row.
    QStringList texts;
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

void type(ResultsScreen &form, const QString &text)
{
    // Feeds each character to typeCharacter, bypassing key events and focus, so it works whether
    // or not the window is active.
    for (const QChar key : text)
        form.typeCharacter(key);
}

// Ticks after which a screen shown with this screen-off time blanks itself: it counts one more
// second than the time, and blanks at the next.
int blankingTick(int screenOffSeconds)
{
    // Worked: 60 seconds gives 62 and 0 gives 2, while -5 is first raised to -1 and gives 1, so a
    // negative time blanks at the very first tick. Tests tick one less than this to see the screen
    // kept, then once more to see it blank.
    return qMax(screenOffSeconds, -1) + 2;
}

// One key press as a platform reports it.
struct Stroke
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
using Strokes = QList<Stroke>;

Strokes characters(const QString &text)
{
    Strokes strokes;
    for (const QChar c : text)
        strokes.append({Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c)});
    return strokes;
}

// Return carries CR as its text; CtrlJ is the J key with Control, carrying an LF.
const Stroke Return{Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")};
const Stroke CtrlJ{Qt::Key_J, Qt::ControlModifier, QStringLiteral("\n")};
// X11 gives the Delete key the DEL character.
const Stroke X11Delete{Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")};

// Adds KeypadModifier. Without text it stands for a keypad key with NumLock off, which the
// platform reports as a navigation key.
Stroke keypad(Qt::Key key, const QString &text = {})
{
    return {key, Qt::KeypadModifier, text};
}

} // namespace

// Registers Stroke so that columns of Strokes can be added with QTest::addColumn and read back
// with QFETCH.
Q_DECLARE_METATYPE(Stroke)

class TestResults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stateWhenShown_data();
    void stateWhenShown();
    void showingAgainRereadsParams();
    void timerCountsIdleSeconds();
    void firstResetClearsDesignTexts();

    void everyCharacterEndsIdleness();
    void enterLooksUpTheCode_data();
    void enterLooksUpTheCode();
    void keysThroughFocusedGrid();
    void keysWithNothingFocused();
    void keysOfAnotherWindow();
    void keysTypeTheCode_data();
    void keysTypeTheCode();
    void keysEndTheCode_data();
    void keysEndTheCode();

    void clearDisplay();
    void headerOfAStudent();
    void unknownCodeEmptiesTheScreenKeepsPaging();

    void gridShowsTheTerm();
    void screenReaderSeesEveryText();
    void longTextsStayInTheirBoxes_data();
    void longTextsStayInTheirBoxes();
    void longTermShowsEverySubject_data();
    void longTermShowsEverySubject();

    void idleReset_data();
    void idleReset();
    void typedCharactersSurviveReset();

    void databaseErrorIsReported();
    void lockedAtStartShowsTheSchoolLater();
    void codesTypedDuringAStalledLookup();
    void keysTypedBeforeTheDatabaseIsReady_data();
    void keysTypedBeforeTheDatabaseIsReady();
    void heldKeysAreCarriedOver_data();
    void heldKeysAreCarriedOver();
    void blankScreenCarriesNoStudent();

    void demoDatabase();

private:
    ResultsScreen &open(const QString &dir, const QDate &today = Today);
    ResultsScreen &open() { return open(m_school->dir()); }
    // The screen and its session, without opening the database: the test does that.
    ResultsScreen &createScreen(const QString &dir, const QDate &today = Today);
    // Every request made of the session answered, and shown.
    void settle();
    // The code typed and Enter, and its answer shown.
    void enter(const QString &code);
    // Enter alone: looks up whatever the screen holds of a code, and returns that.
    QString pressEnterAlone();
    // The code and the student of the last answer; -1 for nobody.
    QString lastCode() const { return m_lookups.isEmpty() ? QString() : m_lookups.last().code; }
    int lastFound() const;
    QStringList lookedUpCodes() const;
    QLabel *label(const char *name) const;
    DataGrid *grid(const char *name) const;
    // The label's whole text, also when it shows only its start with an ellipsis (which
    // characters fit depends on the machine's fonts).
    QString text(const char *name) const
    {
        const QLabel *shown = label(name);
        return shown->accessibleName().isEmpty() ? shown->text() : shown->accessibleName();
    }
    QStringList cells1() const { return firstColumn(grid("GridTranscript1")); }
    QStringList cells2() const { return firstColumn(grid("GridTranscript2")); }
    // Unknown codes give -1, the same value lastFound gives for nobody, so an expected id compares
    // directly in either case.
    int id(const QString &code) const { return m_ids.value(code, -1); }
    void press(const Strokes &strokes);
    void verifyAllLabelsEmpty() const;

    std::unique_ptr<SampleSchool> m_sample;
    // Points into m_sample and is valid only while m_sample lives; cleanup resets it last among
    // the objects that use it.
    ResultsFixture *m_school = nullptr;
    std::unique_ptr<CurrentDirectory> m_cwd;
    std::unique_ptr<SessionWorker> m_session;
    std::unique_ptr<ResultsScreen> m_form;
    // The result of the last OpenSchool::open, kept for tests that check the connection or the
    // school record.
    SessionStart m_start;
    QList<LookupOutcome> m_lookups; // every answer of the session, in order
    QStringList m_errors;           // what reached the error box

    // Codes of the sample students mapped to their person ids, copied from the sample in init.
    QHash<QString, int> m_ids;
    int m_lower = 0;   // แกนกลาง ม.ต้น
    int m_science = 0; // วิทย์-คณิต
    int m_m2 = 0;
    int m_m3 = 0;
    int m_m4 = 0;
};

// Every test starts from the same small school; a test adds what it needs before open().
void TestResults::init()
{
    // A new sample for every test, so rows added and parameters set by one test never reach the
    // next.
    m_sample = std::make_unique<SampleSchool>();
    m_school = &m_sample->school;
    m_ids = m_sample->ids;
    m_lower = m_sample->lower;
    m_science = m_sample->science;
    m_m2 = m_sample->m2;
    m_m3 = m_sample->m3;
    m_m4 = m_sample->m4;
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
    m_lookups.clear();
    m_errors.clear();
    // Errors reported from here on are appended to m_errors until cleanup stops the recording.
    ReportedErrors::recordInto(m_errors);
}

void TestResults::cleanup()
{
    // The form goes before the session it was built on, then the current directory and the sample.
    m_form.reset();
    m_session.reset();
    m_cwd.reset();
    m_sample.reset();
    ReportedErrors::stop();
}

ResultsScreen &TestResults::createScreen(const QString &dir, const QDate &today)
{
    // The session finds its configuration through the current directory, so the directory is
    // switched to the school's before the session is made.
    m_cwd = std::make_unique<CurrentDirectory>(dir);
    // The session takes today's date from this function; fixing it keeps the current academic year
    // and term the same on every run.
    m_session = std::make_unique<SessionWorker>([today] { return today; });
    // Every answer is appended in the order it arrives; tests read the looked-up codes and the
    // students found from here.
    connect(m_session.get(), &SessionWorker::lookedUp, this,
            [this](const LookupOutcome &outcome) { m_lookups << outcome; });
    m_form = std::make_unique<ResultsScreen>(*m_session);
    // Stopped so that only idleTick advances the idle count and no result depends on how fast the
    // machine is.
    m_form->findChild<QTimer *>(QStringLiteral("IdleTimer"))->stop();
    return *m_form;
}

// As the program starts: the session opened with today fixed, then the form shown (which reads
// the parameters). The idle timer is stopped: the tests tick it themselves.
ResultsScreen &TestResults::open(const QString &dir, const QDate &today)
{
    createScreen(dir, today);
    // A failed connection is only warned about here, since some tests expect it and check m_start
    // themselves.
    m_start = OpenSchool::open(*m_session);
    if (!m_start.isConnected())
        qWarning("the session did not open: %s", qPrintable(m_start.connectFailure));
    m_form->setSchoolName(m_start.schoolName);
    m_form->show();
    settle();
    return *m_form;
}

void TestResults::settle()
{
    // Fails the test if the session never goes idle; this is how every queued lookup is waited
    // for.
    QVERIFY(OpenSchool::waitUntilIdle(*m_session));
}

void TestResults::enter(const QString &code)
{
    type(*m_form, code);
    m_form->typeCharacter(Enter);
    settle();
}

QString TestResults::pressEnterAlone()
{
    // The number of answers is counted before and after, so no lookup or two lookups yield a text
    // such as "(2 answers)" that fails any comparison with a code.
    const qsizetype before = m_lookups.size();
    m_form->typeCharacter(Enter);
    settle();
    if (m_lookups.size() != before + 1)
        return QStringLiteral("(%1 answers)").arg(m_lookups.size() - before);
    return lastCode();
}

int TestResults::lastFound() const
{
    if (m_lookups.isEmpty() || !m_lookups.last().student)
        return -1;
    return m_lookups.last().student->personId;
}

QStringList TestResults::lookedUpCodes() const
{
    QStringList codes;
    for (const LookupOutcome &outcome : m_lookups)
        codes << outcome.code;
    return codes;
}

QLabel *TestResults::label(const char *name) const
{
    auto *found = m_form->findChild<QLabel *>(QLatin1String(name));
    // A misspelt name stops the run at once and names the label, instead of failing later on a
    // null pointer.
    if (!found)
        qFatal("no label %s", name);
    return found;
}

DataGrid *TestResults::grid(const char *name) const
{
    auto *found = m_form->findChild<DataGrid *>(QLatin1String(name));
    if (!found)
        qFatal("no grid %s", name);
    return found;
}

void TestResults::verifyAllLabelsEmpty() const
{
    // The label name is the failure message, so the first label left with text is the one
    // reported.
    for (const char *name : AllLabels)
        QVERIFY2(text(name).isEmpty(), name);
}

// ---------------------------------------------------------------------------------------------
// Run-time state

void TestResults::stateWhenShown_data()
{
    QTest::addColumn<QVariant>("timeOutValue"); // null: no such row
    QTest::addColumn<QVariant>("codeLengthValue");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("codeLength");

    // A default QVariant is null, so these rows leave the parameter out entirely.
    const QVariant missing;
    QTest::newRow("missing") << missing << missing << 60 << 5;
    QTest::newRow("set") << QVariant("30") << QVariant("8") << 30 << 8;
    // Values that are not plain integers, whether empty, letters, fractions or surrounded by
    // spaces, fall back to 60 seconds and a code length of 5; zero and negative integers are kept
    // as they are.
    QTest::newRow("empty texts") << QVariant("") << QVariant("") << 60 << 5;
    QTest::newRow("letters") << QVariant("abc") << QVariant("xyz") << 60 << 5;
    QTest::newRow("fractions") << QVariant("1.5") << QVariant("2.5") << 60 << 5;
    QTest::newRow("time out surrounded by spaces") << QVariant(" 12 ") << QVariant("5") << 60 << 5;
    QTest::newRow("code length surrounded by spaces")
        << QVariant("60") << QVariant(" 7 ") << 60 << 5;
    QTest::newRow("zero") << QVariant("0") << QVariant("0") << 0 << 0;
    QTest::newRow("negative") << QVariant("-5") << QVariant("-1") << -5 << -1;
    // Values stored as numbers instead of text are read the same way.
    QTest::newRow("stored as numbers") << QVariant(45) << QVariant(6) << 45 << 6;
}

void TestResults::stateWhenShown()
{
    QFETCH(QVariant, timeOutValue);
    QFETCH(QVariant, codeLengthValue);
    QFETCH(int, timeOut);
    QFETCH(int, codeLength);
    // setParam(2, 1) sets the screen-off time and setParam(2, 2) the code length, as the
    // parameters compared below show.
    if (!timeOutValue.isNull())
        m_school->setParam(2, 1, timeOutValue);
    if (!codeLengthValue.isNull())
        m_school->setParam(2, 2, codeLengthValue);
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));

    ResultsScreen &form = open();
    QCOMPARE(form.parameters().screenOffSeconds, timeOut);
    QCOMPARE(form.parameters().codeLength, codeLength);

    // The design texts stay until the first look-up: nobody is shown.
    QCOMPARE(text("LabelPerson"), QStringLiteral("นักเรียน"));
    QCOMPARE(text("LabelDetail"), QStringLiteral("รายละเอียด"));
    QCOMPARE(text("LabelYear1"), QStringLiteral("ปีการศึกษา"));
    QCOMPARE(text("LabelYear2"), QStringLiteral("ปีการศึกษา"));
    for (const char *name : GradeLabels)
        QCOMPARE(text(name), QStringLiteral("0"));
    for (const char *name : {"LabelC1", "LabelGPA1", "LabelC2", "LabelGPA2"})
        QCOMPARE(text(name), QStringLiteral("0"));

    // The idle count starts at nought: the screen blanks only after the whole time.
    for (int tick = 1; tick < blankingTick(timeOut); ++tick)
        form.idleTick();
    QCOMPARE(text("LabelPerson"), QStringLiteral("นักเรียน"));
    form.idleTick();
    QCOMPARE(text("LabelPerson"), QString());

    // No code typed yet: Enter alone looks up the empty code, and finds nobody.
    QCOMPARE(pressEnterAlone(), QString());
    QCOMPARE(lastFound(), -1);
    QCOMPARE(m_lookups.size(), 1);
}

void TestResults::showingAgainRereadsParams()
{
    ResultsScreen &form = open();
    // After the lookup, '99' is typed and left unfinished and one tick passes, so the restart
    // below has a typed buffer and an idle count to discard.
    enter(QStringLiteral("12345"));
    type(form, QStringLiteral("99"));
    form.idleTick();
    QCOMPARE(lastFound(), id(QStringLiteral("12345")));
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));

    m_school->setParam(2, 1, QStringLiteral("15"));
    m_school->setParam(2, 2, QStringLiteral("7"));
    // startSession reads the parameters again; settle waits for that answer before they are
    // compared.
    form.startSession();
    settle();
    QCOMPARE(form.parameters().screenOffSeconds, 15);
    QCOMPARE(form.parameters().codeLength, 7);
    // What was typed before is gone.
    QCOMPARE(pressEnterAlone(), QString());
    // Nobody is shown any more: the same code starts at its first page.
    enter(QStringLiteral("12345"));
    QCOMPARE(lastFound(), id(QStringLiteral("12345")));
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));
    // The idle count starts again, with the new time.
    for (int tick = 1; tick < blankingTick(15); ++tick)
        form.idleTick();
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    form.idleTick();
    QCOMPARE(text("LabelPerson"), QString());
}

// The timer counts seconds by itself: a screen-off time of nought blanks the design texts after
// two of them.
void TestResults::timerCountsIdleSeconds()
{
    m_school->setParam(2, 1, QStringLiteral("0"));
    ResultsScreen &form = open();
    auto *timer = form.findChild<QTimer *>(QStringLiteral("IdleTimer"));
    QVERIFY(timer);
    // The timer fires once a second, one idle tick each.
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(text("LabelPerson"), QStringLiteral("นักเรียน"));
    timer->start();
    // With a time of 0 the screen blanks on the second tick, about two seconds after the start;
    // five seconds leave room for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(text("LabelPerson"), QString(), 5000);
}

void TestResults::firstResetClearsDesignTexts()
{
    m_school->setParam(2, 1, QStringLiteral("0"));
    ResultsScreen &form = open();
    // With 0 blankingTick is 2: the first tick keeps the design texts, and the second empties
    // every label and the grid.
    form.idleTick();
    QCOMPARE(text("LabelPerson"), QStringLiteral("นักเรียน"));
    form.idleTick();
    verifyAllLabelsEmpty();
    QCOMPARE(cells1(), QStringList());
    // Nobody shown: a code starts at its first page.
    enter(QStringLiteral("12345"));
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));
}

// ---------------------------------------------------------------------------------------------
// Typing

// With a screen-off time of 3 the fifth tick without a key blanks the screen; every key, and
// Enter with its answer, starts the count again.
void TestResults::everyCharacterEndsIdleness()
{
    m_school->setParam(2, 1, QStringLiteral("3"));
    ResultsScreen &form = open();
    // A digit, backspace, tab, escape and space. Each must restart the count whether or not it
    // types into the code, since every round ticks four times and a fifth tick would blank.
    for (const QChar key : {QChar('1'), QChar(8), QChar(9), QChar(27), QChar(' ')}) {
        for (int i = 0; i < 4; ++i)
            form.idleTick();
        QVERIFY2(text("LabelPerson") == QStringLiteral("นักเรียน"), qPrintable(QString(key)));
        form.typeCharacter(key);
    }
    for (int i = 0; i < 4; ++i)
        form.idleTick();
    QCOMPARE(text("LabelPerson"), QStringLiteral("นักเรียน"));

    // Four ticks pass after the code is typed, and four more after Enter; the answer itself
    // restarts the count, so the student is still shown before the fifth.
    type(form, QStringLiteral("12345"));
    for (int i = 0; i < 4; ++i)
        form.idleTick();
    form.typeCharacter(Enter);
    settle();
    QCOMPARE(lastCode(), QStringLiteral("12345"));
    for (int i = 0; i < 4; ++i)
        form.idleTick();
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    form.idleTick();
    QCOMPARE(text("LabelPerson"), QString());
}

void TestResults::enterLooksUpTheCode_data()
{
    // The code length is given as text, the form in which the parameter is stored.
    QTest::addColumn<QString>("codeLength");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // code of the student shown, empty for nobody

    QTest::newRow("the code") << "5"
                              << "12345"
                              << "12345";
    // The typed text is cut to its last code-length characters, so 'ab9912345' with length 5 looks
    // up '12345'.
    QTest::newRow("noise before the code") << "5"
                                           << "ab9912345"
                                           << "12345";
    QTest::newRow("control characters before") << "5" << QStringLiteral("\x1b\t\b23456") << "23456";
    QTest::newRow("too short") << "5"
                               << "2345"
                               << "";
    QTest::newRow("code with a space") << "5"
                                       << "1234 "
                                       << "";
    QTest::newRow("code length above the code") << "9"
                                                << "12345"
                                                << "12345";
    // With length 3 the same typing finds nobody, while length 9 in the row above still finds the
    // five-character code.
    QTest::newRow("code length below the code") << "3"
                                                << "12345"
                                                << "";
    QTest::newRow("unknown") << "5"
                             << "99999"
                             << "";
    QTest::newRow("code length zero") << "0"
                                      << "12345"
                                      << "";
    QTest::newRow("empty") << "5"
                           << ""
                           << "";
}

void TestResults::enterLooksUpTheCode()
{
    QFETCH(QString, codeLength);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    m_school->setParam(2, 2, codeLength);
    ResultsScreen &form = open();

    enter(typed);
    // Exactly one lookup for every row, the empty code included.
    QCOMPARE(m_lookups.size(), 1);
    if (found.isEmpty()) {
        QCOMPARE(lastFound(), -1);
        verifyAllLabelsEmpty();
        QCOMPARE(cells1(), QStringList());
        // The not-found message appears only when nobody is found; after a found student the
        // status line is empty.
        QCOMPARE(form.status(), QStringLiteral("ไม่พบรหัสนักเรียนนี้"));
    } else {
        QCOMPARE(lastCode(), found);
        QCOMPARE(lastFound(), id(found));
        QVERIFY2(text("LabelPerson").startsWith(found + QStringLiteral("   ")),
                 qPrintable(text("LabelPerson")));
        QVERIFY(!cells1().isEmpty());
        QCOMPARE(form.status(), QString());
    }
    // The code is used up: Enter alone looks up nothing typed.
    QCOMPARE(pressEnterAlone(), QString());
}

void TestResults::keysThroughFocusedGrid()
{
    // A code length of 40 keeps every typed character, so any doubled one would make a longer code
    // that finds nobody.
    m_school->setParam(2, 2, QStringLiteral("40"));
    ResultsScreen &form = open();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    DataGrid *grid1 = grid("GridTranscript1");
    // Clicking a cell gives the grid keyboard focus, so the keys below travel through the grid and
    // not the form.
    QTest::mouseClick(grid1->viewport(), Qt::LeftButton, {}, QPoint(20, 30));
    QCOMPARE(QApplication::focusWidget(), grid1);

    // Counts key presses that reach the grid, to show it still receives them while the screen also
    // reads them.
    EventCounter counter(QEvent::KeyPress);
    grid1->installEventFilter(&counter);
    QTest::keyClicks(grid1, QStringLiteral("12345"));
    QCOMPARE(counter.count, 5);
    // Characters alone start no lookup.
    QVERIFY(m_session->isIdle());

    // Each character once: a code of up to 40 would show any doubled one.
    QTest::keyClick(grid1, Qt::Key_Return);
    // Return is the sixth press to reach the grid; the lookup runs only once settle waits for it.
    QCOMPARE(counter.count, 6);
    settle();
    QCOMPARE(lookedUpCodes(), QStringList{"12345"});
    QCOMPARE(lastFound(), id(QStringLiteral("12345")));
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    QCOMPARE(cells1(), (QStringList{"ท21101", "ค21101", "ว21101"}));

    // Keys that type nothing add nothing, and the grid still gets them.
    grid1->setCurrentIndex(grid1->model()->index(0, 0));
    // Down moves from row 0 to row 1, and with F1 and Left the count reaches 9; none of these
    // types into the code or starts a lookup.
    QTest::keyClick(grid1, Qt::Key_Down);
    QCOMPARE(grid1->currentIndex().row(), 1);
    QTest::keyClick(grid1, Qt::Key_F1);
    QTest::keyClick(grid1, Qt::Key_Left);
    QCOMPARE(counter.count, 9);
    QVERIFY(m_session->isIdle());

    // Typing goes on to page the same student, with nothing left over in front of the code.
    QTest::keyClicks(grid1, QStringLiteral("12345"));
    QTest::keyClick(grid1, Qt::Key_Enter);
    settle();
    QCOMPARE(lookedUpCodes(), (QStringList{"12345", "12345"}));
    // The same code a second time shows the next page of terms.
    QCOMPARE(text("LabelYear1"), yearCaption(2569, 1));
    grid1->removeEventFilter(&counter);
    QCOMPARE(pressEnterAlone(), QString());
}

void TestResults::keysWithNothingFocused()
{
    ResultsScreen &form = open();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // With nothing focused the keys go to the form itself. The leading 'x' is cut off, leaving the
    // five-character code.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;

    QTest::keyClicks(target, QStringLiteral("x23456"));
    QTest::keyClick(target, Qt::Key_Return);
    settle();
    QCOMPARE(lookedUpCodes(), QStringList{"23456"});
    QCOMPARE(lastFound(), id(QStringLiteral("23456")));
    QCOMPARE(text("LabelPerson"), QStringLiteral("23456   เด็กหญิงมาลี   มีสุข"));
}

void TestResults::keysOfAnotherWindow()
{
    ResultsScreen &form = open();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A second top-level window takes activation and focus, so the key events below go to it
    // alone.
    QLineEdit other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.setFocus();

    QTest::keyClicks(&other, QStringLiteral("12345"));
    QTest::keyClick(&other, Qt::Key_Return);
    QCOMPARE(other.text(), QStringLiteral("12345"));
    QVERIFY(m_session->isIdle());
    settle();
    // The screen saw none of the keys: no lookup was made and the design texts still show.
    QCOMPARE(m_lookups.size(), 0);
    QCOMPARE(text("LabelPerson"), QStringLiteral("นักเรียน"));
    // Nothing of it reached the code.
    QCOMPARE(pressEnterAlone(), QString());
}

// Through the window's key events, as QTest::keyClick sends them, with the text the platform
// gives.
void TestResults::press(const Strokes &strokes)
{
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Keys go to whatever holds focus, or to the form when nothing does, which is where the
    // platform would deliver them.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get();
    // A Click sends a press and then a release, each with the stroke's key, text and modifiers.
    for (const Stroke &stroke : strokes)
        QTest::sendKeyEvent(QTest::Click, target, stroke.key, stroke.text, stroke.modifiers);
}

void TestResults::keysTypeTheCode_data()
{
    QTest::addColumn<Strokes>("strokes");
    QTest::addColumn<QString>("buffer");

    QTest::newRow("digits") << characters("12345") << "12345";
    // DEL between the digits adds nothing, so '0000', DEL and '1' leave '00001'.
    QTest::newRow("Delete is no character")
        << (characters("0000") << X11Delete << characters("1")) << "00001";
    // Keys that arrive without text, together with the DEL character; none may add to the code.
    const Strokes silent{{Qt::Key_Delete, Qt::NoModifier, {}},
                         {Qt::Key_Insert, Qt::NoModifier, {}},
                         {Qt::Key_Home, Qt::NoModifier, {}},
                         {Qt::Key_End, Qt::NoModifier, {}},
                         {Qt::Key_PageUp, Qt::NoModifier, {}},
                         {Qt::Key_PageDown, Qt::NoModifier, {}},
                         {Qt::Key_Left, Qt::NoModifier, {}},
                         {Qt::Key_Right, Qt::NoModifier, {}},
                         {Qt::Key_Up, Qt::NoModifier, {}},
                         {Qt::Key_Down, Qt::NoModifier, {}},
                         {Qt::Key_F1, Qt::NoModifier, {}},
                         {Qt::Key_F12, Qt::NoModifier, {}},
                         X11Delete};
    QTest::newRow("keys without a character on Windows")
        << (characters("1") << silent << characters("2")) << "12";
    // A kiosk compositor starts with NumLock off.
    QTest::newRow("keypad, NumLock off")
        << Strokes{keypad(Qt::Key_Insert),   keypad(Qt::Key_End),   keypad(Qt::Key_Down),
                   keypad(Qt::Key_PageDown), keypad(Qt::Key_Left),  keypad(Qt::Key_Clear),
                   keypad(Qt::Key_Right),    keypad(Qt::Key_Home),  keypad(Qt::Key_Up),
                   keypad(Qt::Key_PageUp),   keypad(Qt::Key_Delete)}
        << "0123456789.";
    // The row above expects Insert, End, Down, PageDown, Left, Clear, Right, Home, Up, PageUp and
    // Delete with the keypad modifier to type 0 to 9 and the point. A keypad Delete that carries
    // DEL still types the point, unlike the plain DEL above.
    QTest::newRow("keypad Delete with DEL, NumLock off")
        << Strokes{keypad(Qt::Key_Delete, QStringLiteral("\x7f"))} << ".";
    // With NumLock on, the keypad sends the digit keys and the point with their own text.
    Strokes numLockOn;
    for (int digit = 0; digit <= 9; ++digit)
        numLockOn << keypad(Qt::Key(Qt::Key_0 + digit), QString::number(digit));
    numLockOn << keypad(Qt::Key_Period, QStringLiteral("."));
    QTest::newRow("keypad, NumLock on") << numLockOn << "0123456789.";
}

void TestResults::keysTypeTheCode()
{
    QFETCH(Strokes, strokes);
    QFETCH(QString, buffer);
    // A code length of 40, so the whole buffer is the code and the comparison sees every character
    // typed.
    m_school->setParam(2, 2, QStringLiteral("40"));
    open();

    press(strokes);
    QVERIFY(m_session->isIdle());
    // What the keys typed is the code the next Enter looks up.
    QCOMPARE(pressEnterAlone(), buffer);
}

void TestResults::keysEndTheCode_data()
{
    QTest::addColumn<Strokes>("strokes");

    // A new list for every row, since << appends to the list it is given.
    const auto code = [] { return characters("12345"); };
    QTest::newRow("Return") << (code() << Return);
    QTest::newRow("Return without text") << (code() << Stroke{Qt::Key_Return, Qt::NoModifier, {}});
    QTest::newRow("keypad Enter") << (code() << keypad(Qt::Key_Enter, QStringLiteral("\r")));
    QTest::newRow("keypad Enter without text") << (code() << keypad(Qt::Key_Enter));
    QTest::newRow("LF (Ctrl+J)") << (code() << CtrlJ);
    QTest::newRow("LF of a scanner") << (code() << Stroke{Qt::Key_unknown, Qt::NoModifier, "\n"});
    // CR followed by LF must end the code only once; counting the LF as a second Enter would look
    // up an empty code.
    QTest::newRow("CR LF") << (code() << Return << CtrlJ);
    QTest::newRow("Delete in the code")
        << (characters("1234") << X11Delete << characters("5") << Return);
    // End, Down, PageDown, Left and Clear with NumLock off type '12345' before the keypad Enter.
    QTest::newRow("keypad, NumLock off")
        << Strokes{keypad(Qt::Key_End),  keypad(Qt::Key_Down),  keypad(Qt::Key_PageDown),
                   keypad(Qt::Key_Left), keypad(Qt::Key_Clear), keypad(Qt::Key_Enter, "\r")};
}

// Exactly one lookup: a second one would show the next page or, for an empty code, nobody.
void TestResults::keysEndTheCode()
{
    QFETCH(Strokes, strokes);
    open();

    press(strokes);
    settle();
    QCOMPARE(lookedUpCodes(), QStringList{"12345"});
    QCOMPARE(lastFound(), id(QStringLiteral("12345")));
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    QCOMPARE(cells1(), (QStringList{"ท21101", "ค21101", "ว21101"}));
    QCOMPARE(pressEnterAlone(), QString());
}

// ---------------------------------------------------------------------------------------------
// The student

void TestResults::clearDisplay()
{
    ResultsScreen &form = open();
    enter(QStringLiteral("12345"));
    QCOMPARE(m_lookups.last().student->curriculumId, m_lower);

    form.clearDisplay();
    verifyAllLabelsEmpty();
    // Only the texts: the grids and the open list stay.
    QCOMPARE(cells1().size(), 3);
    QCOMPARE(cells2().size(), 2);
    enter(QStringLiteral("12345"));
    // The display was cleared but the student was not forgotten, so the same code goes on to the
    // next page.
    QCOMPARE(text("LabelYear1"), yearCaption(2569, 1));
}

void TestResults::headerOfAStudent()
{
    open();
    enter(QStringLiteral("12345"));
    QCOMPARE(lastFound(), id(QStringLiteral("12345")));
    QCOMPARE(m_lookups.last().student->curriculumId, m_lower);
    QCOMPARE(text("LabelDetail"), QStringLiteral("หลักสูตรแกนกลาง ม.ต้น  ชั้นม.3/1"));
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    // The expected texts of the nine GradeLabels, in order.
    const QStringList grades{"3.5", "3", "", "2.5", "4", "3.75", "1.5", "2", "3.08"};
    for (int i = 0; i < 9; ++i)
        QCOMPARE(text(GradeLabels[i]), grades.at(i));

    enter(QStringLiteral("67890"));
    QCOMPARE(lastFound(), id(QStringLiteral("67890")));
    QCOMPARE(m_lookups.last().student->curriculumId, m_science);
    QCOMPARE(text("LabelDetail"), QStringLiteral("หลักสูตรวิทย์-คณิต  ชั้นม.4/1"));
    QCOMPARE(text("LabelPerson"), QStringLiteral("67890   นางสาวนภา   ฟ้าใส"));
}

// Nobody's grades stay under a code that is nobody's: the header, both grids and the term
// captions go, and the status line says why. The student shown before keeps the place in the
// list.
void TestResults::unknownCodeEmptiesTheScreenKeepsPaging()
{
    ResultsScreen &form = open();
    enter(QStringLiteral("12345"));
    QCOMPARE(cells1(), (QStringList{"ท21101", "ค21101", "ว21101"}));
    QCOMPARE(cells2(), (QStringList{"ท21102", "ค21102"}));

    // Two unknown codes in a row; each must empty the header, both grids and the captions, and set
    // the not-found status.
    for (const QString &code : {QStringLiteral("99999"), QStringLiteral("56789")}) {
        enter(code);
        QCOMPARE(lastCode(), code);
        QCOMPARE(lastFound(), -1);
        verifyAllLabelsEmpty();
        QCOMPARE(cells1(), QStringList());
        QCOMPARE(cells2(), QStringList());
        QCOMPARE(form.status(), QStringLiteral("ไม่พบรหัสนักเรียนนี้"));
    }

    // The same student goes on where the list stood.
    enter(QStringLiteral("12345"));
    QCOMPARE(form.status(), QString());
    QCOMPARE(text("LabelYear1"), yearCaption(2569, 1));
    QCOMPARE(text("LabelYear2"), QString());
    // This student's second page holds one term with one subject, so the right-hand box and its
    // caption stay empty.
    QCOMPARE(cells1(), QStringList{"ท22101"});
    QCOMPARE(cells2(), QStringList());
}

// ---------------------------------------------------------------------------------------------
// Terms, two at a time

// The grid shows the subject rows of the term in its four columns.
void TestResults::gridShowsTheTerm()
{
    open();
    enter(QStringLiteral("12345"));
    const QAbstractItemModel *model = grid("GridTranscript1")->model();
    // Three rows, the subjects of the student's first term.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 4);
    const QStringList first{"ท21101", "วิชาท21101", "1", "4"};
    for (int column = 0; column < 4; ++column)
        QCOMPARE(model->index(0, column).data().toString(), first.at(column));
    QCOMPARE(cells2(), (QStringList{"ท21102", "ค21102"}));
}

// Assistive technology reads every text the screen shows: the frame's engraved title and
// school name as well as the labels of the content.
void TestResults::screenReaderSeesEveryText()
{
    ResultsScreen &form = open();
    enter(QStringLiteral("12345"));
    QStringList read;
    // A std::function so that the lambda can call itself. It collects the name of every StaticText
    // node in the accessibility tree under the form.
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
        if (node->role() == QAccessible::StaticText)
            read << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(&form));

    QStringList shown;
    // Only visible labels with text count; engraved labels are added whatever their state.
    for (const QLabel *label : form.findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            shown << label->text();
    for (const EngravedLabel *label : form.findChildren<EngravedLabel *>())
        shown << label->text();
    QVERIFY(shown.contains(QStringLiteral("12345   เด็กชายสมชาย   ใจดี")));
    QVERIFY(shown.contains(QStringLiteral("แสดงผลการเรียน")));
    // Every text shown must be among those read.
    for (const QString &text : std::as_const(shown))
        QVERIFY2(read.contains(text), qPrintable(text));
}

void TestResults::longTextsStayInTheirBoxes_data()
{
    QTest::addColumn<QString>("labelName");
    QTest::newRow("a name of a megabyte") << "LabelPerson";
    QTest::newRow("a class name of a megabyte") << "LabelDetail";
}

// A text longer than its box is cut with an ellipsis instead of running over the averages; a
// screen reader still reads all of it.
void TestResults::longTextsStayInTheirBoxes()
{
    QFETCH(QString, labelName);
    // Worked: the phrase is 15 characters with its space, so 1024 * 1024 / 15 = 69905 repeats give
    // 1,048,575 characters.
    const QString longText = QStringLiteral("ยาวมากเกินกรอบ ").repeated(1024 * 1024 / 15);
    const bool longName = labelName == QLatin1String("LabelPerson");
    // For the person label the long text is the name given to the new student, who joins an
    // existing class; for the detail label it is the name of a new class.
    const int classId = longName ? m_m3 : m_school->addClass(longText, m_lower);
    const int student =
        m_school->addStudent(QStringLiteral("77777"), ResultsFixture::Girl,
                             longName ? longText : QStringLiteral("สั้น"), QStringLiteral("ชื่อ"));
    m_school->enrol(student, classId, 2569);
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
    open();
    enter(QStringLiteral("77777"));
    QVERIFY(!m_lookups.isEmpty() && m_lookups.constLast().found());
    QCOMPARE(m_lookups.constLast().student->personId, student);

    const QLabel *shown = label(qPrintable(labelName));
    // U+2026 is the ellipsis the label ends with once its text is cut.
    QVERIFY(shown->text().endsWith(QChar(0x2026)));
    QVERIFY(shown->text().size() < 1000);
    const QRect box = shown->geometry();
    // Only direct siblings starting to the right of the label are then checked, since those are
    // the ones a long text would cover.
    QVERIFY(box.right() < shown->parentWidget()->width());
    // The texts it could run over: the averages and their captions.
    for (const QLabel *other :
         shown->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (other != shown && other->isVisible() && other->x() > box.x())
            QVERIFY2(!other->geometry().intersects(box), qPrintable(other->objectName()));
    // queryAccessibleInterface takes a non-const object, hence the cast.
    const QString full =
        QAccessible::queryAccessibleInterface(const_cast<QLabel *>(shown))->text(QAccessible::Name);
    QVERIFY(full.contains(longText));
    // The accessible name holds the whole text: the code in front of the name, or the curriculum
    // prefix the detail text always starts with.
    QVERIFY(full.startsWith(longName ? QStringLiteral("77777") : QStringLiteral("หลักสูตร")));
}

// ---------------------------------------------------------------------------------------------
// The idle screen

void TestResults::longTermShowsEverySubject_data()
{
    QTest::addColumn<int>("subjects");
    QTest::newRow("20 subjects") << 20;
    QTest::newRow("30 subjects") << 30;
}

// A kiosk has no mouse to scroll with: rows 17 and up of a long term were out of reach.
void TestResults::longTermShowsEverySubject()
{
    QFETCH(int, subjects);
    const QStringList names{
        QStringLiteral("ภาษาไทยพื้นฐาน"),         QStringLiteral("คณิตศาสตร์เพิ่มเติม"),
        QStringLiteral("วิทยาศาสตร์และเทคโนโลยี"), QStringLiteral("สังคมศึกษา ศาสนาและวัฒนธรรม"),
        QStringLiteral("สุขศึกษาและพลศึกษา"),      QStringLiteral("ศิลปะ ดนตรี นาฏศิลป์"),
        QStringLiteral("การงานอาชีพ"),           QStringLiteral("ภาษาอังกฤษเพื่อการสื่อสาร")};
    const QStringList grades{"4", "3.5", "3", "2.5", "2", "1.5", "1", "0"};
    const int student = m_school->addStudent(QStringLiteral("77777"), ResultsFixture::Girl,
                                             QStringLiteral("ยาวี"), QStringLiteral("เรียนมาก"));
    m_school->enrol(student, m_m3, 2569);
    for (int term = 1; term <= 2; ++term) {
        // Worked: with 30 subjects term 1 gets 30 rows and term 2 gets 26.
        const int count = term == 1 ? subjects : subjects - 4;
        for (int i = 0; i < count; ++i) {
            TranscriptLine line;
            line.personId = student;
            line.curriculumId = m_lower;
            line.academicYear = 2569;
            line.termId = term;
            line.termName = ResultsFixture::termName(term);
            // Each code is the first letter of a group name followed by 22100 + 10 * term + i, so
            // term 1, row 0 gives 22110.
            line.subjectCode =
                QStringLiteral("%1%2").arg(names.at(i % 8).left(1)).arg(22100 + 10 * term + i);
            line.subjectGroupId = i % 8 + 1;
            line.subjectName = QStringLiteral("%1 %2").arg(names.at(i % 8)).arg(i / 8 + 1);
            // Every third row carries 1.5 credits.
            line.credits = i % 3 == 0 ? 1.5 : 1.0;
            line.grade = grades.at(i % 8);
            m_school->addLine(line);
        }
        // Term totals are written for each term so that its averages have values to show.
        m_school->setTermTotals(student, 2569, term, 1.0 * count, 2.75);
    }
    m_school->setGroupGrades(m_lower, student, {3.5, 3.0, 2.5, 2.5, 4.0, 3.75, 1.5, 2.0, 3.08});
    QVERIFY2(m_school->isValid(), qPrintable(m_school->error()));
    ResultsScreen &form = open();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    enter(QStringLiteral("77777"));
    QCOMPARE(lastFound(), student);
    QCOMPARE(cells1().size(), subjects);
    QCOMPARE(cells2().size(), subjects - 4);
    for (const char *name : {"GridTranscript1", "GridTranscript2"}) {
        DataGrid *box = grid(name);
        // No scroll bar may be needed. A maximum of 0 means every row fits, and QTRY waits for the
        // layout to settle.
        QVERIFY(!box->verticalScrollBar()->isVisible());
        QTRY_COMPARE(box->verticalScrollBar()->maximum(), 0);
        const QRect viewport = box->viewport()->rect();
        for (int row = 0; row < box->model()->rowCount(); ++row) {
            const QRect cell = box->visualRect(box->model()->index(row, 1));
            QVERIFY2(viewport.contains(cell),
                     qPrintable(QStringLiteral("%1 row %2").arg(name).arg(row)));
            // Rows that shrink to fit must still be at least MinLegibleRowHeight pixels high.
            QVERIFY2(
                cell.height() >= DataGrid::MinLegibleRowHeight,
                qPrintable(
                    QStringLiteral("%1 row %2: %3 pixels").arg(name).arg(row).arg(cell.height())));
        }
    }
    // A screenshot is saved only when RD_PICTURE_DIR is set, and only for the 30-subject row.
    const QString pictures = qEnvironmentVariable("RD_PICTURE_DIR");
    if (!pictures.isEmpty() && subjects == 30) {
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(form.grab().save(QDir(pictures).filePath(QStringLiteral("main-30-subjects.png"))));
    }
}

void TestResults::idleReset_data()
{
    QTest::addColumn<QVariant>("timeOut"); // null: no such row
    QTest::addColumn<int>("resetTick");

    // Worked: the default of 60 blanks at tick 62, 10 at 12, 0 at 2, and -5 at 1, the values
    // blankingTick gives.
    QTest::newRow("default") << QVariant() << 62;
    QTest::newRow("ten") << QVariant("10") << 12;
    QTest::newRow("zero") << QVariant("0") << 2;
    QTest::newRow("negative") << QVariant("-5") << 1;
}

void TestResults::idleReset()
{
    QFETCH(QVariant, timeOut);
    QFETCH(int, resetTick);
    if (!timeOut.isNull())
        m_school->setParam(2, 1, timeOut);
    ResultsScreen &form = open();
    const int somchai = id(QStringLiteral("12345"));

    enter(QStringLiteral("12345"));
    QCOMPARE(lastFound(), somchai);
    // resetTick - 1 ticks, one short of blanking.
    for (int tick = 1; tick < resetTick; ++tick)
        form.idleTick();
    // Not yet.
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));
    QCOMPARE(cells1().size(), 3);
    QCOMPARE(cells2().size(), 2);

    form.idleTick();
    verifyAllLabelsEmpty();
    QCOMPARE(cells1(), QStringList());
    QCOMPARE(cells2(), QStringList());

    // Every later tick blanks again.
    form.idleTick();
    form.idleTick();
    verifyAllLabelsEmpty();
    QCOMPARE(cells1(), QStringList());

    // Nobody is shown any more: the same code starts the list again.
    enter(QStringLiteral("12345"));
    QCOMPARE(lastFound(), somchai);
    // After the blanking nobody is shown, so the same code starts again at its first page.
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));
    QCOMPARE(text("LabelYear2"), yearCaption(2568, 2));
    QCOMPARE(cells1().size(), 3);
    // And the count starts from nought again.
    for (int tick = 1; tick < resetTick; ++tick)
        form.idleTick();
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));
    form.idleTick();
    verifyAllLabelsEmpty();
}

void TestResults::typedCharactersSurviveReset()
{
    m_school->setParam(2, 1, QStringLiteral("0"));
    ResultsScreen &form = open();
    enter(QStringLiteral("12345"));
    // '99' is typed after the lookup and left unfinished. Blanking removes the student but not the
    // typed text, so Enter alone looks up '99'.
    type(form, QStringLiteral("99"));
    form.idleTick();
    form.idleTick();
    QCOMPARE(text("LabelPerson"), QString());
    QCOMPARE(cells1(), QStringList());
    QCOMPARE(pressEnterAlone(), QStringLiteral("99"));

    enter(QStringLiteral("23456"));
    QCOMPARE(lastFound(), id(QStringLiteral("23456")));
    // The finished code is used up, so nothing is left to look up.
    QCOMPARE(pressEnterAlone(), QString());
}

// ---------------------------------------------------------------------------------------------
// Hostile input and failures

// A failed read goes to the error box; what was read before it stays on the screen, and the code
// stays so that Enter alone tries it again.
void TestResults::databaseErrorIsReported()
{
    ResultsScreen &form = open();
    // Without this view the next read of the averages fails.
    QVERIFY(m_school->exec(QStringLiteral("DROP VIEW VRegGPASubjectGroup")));

    // Seven characters are typed; only the last five, '12345', are looked up.
    type(form, QStringLiteral("0012345"));
    form.typeCharacter(Enter);
    settle();
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(QLatin1String("VRegGPASubjectGroup")),
             qPrintable(m_errors.first()));
    // The failed answer still carries its code, and a failure text.
    QCOMPARE(lastCode(), QStringLiteral("12345"));
    QVERIFY(!m_lookups.last().failure.isEmpty());
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    QCOMPARE(text("LabelDetail"), QStringLiteral("หลักสูตรแกนกลาง ม.ต้น  ชั้นม.3/1"));

    // Once the view is back, the same Enter works.
    QVERIFY(m_school->exec(QStringLiteral("CREATE VIEW VRegGPASubjectGroup AS "
                                          "SELECT * FROM GPAGroup")));
    // Enter alone retries the kept code; the error count stays at one because the retry succeeds.
    QCOMPARE(pressEnterAlone(), QStringLiteral("12345"));
    QCOMPARE(lastFound(), id(QStringLiteral("12345")));
    QCOMPARE(text("LabelThaiGPA"), QStringLiteral("3.5"));
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));
    QCOMPARE(m_errors.size(), 1);
    // And the code is used up now.
    QCOMPARE(pressEnterAlone(), QString());
}

// The database was locked by another writer while the program started: once the lock ends, the
// next code finds its student and the title shows the school.
void TestResults::lockedAtStartShowsTheSchoolLater()
{
    QFile config(m_school->dir() + QStringLiteral("/Config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A Statement Timeout of 1 makes a read give up quickly on a locked file instead of waiting.
    config.write("[Database]\r\nProvider=MSAccess\r\nStatement Timeout=1\r\n"
                 "[MSAccess]\r\nDatabase File=school.sqlite\r\n");
    config.close();
    // The fixture's own connection takes an exclusive lock that the session cannot get past.
    QVERIFY(m_school->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    createScreen(m_school->dir());
    const SessionStart start = OpenSchool::open(*m_session);
    QVERIFY2(start.isConnected(), qPrintable(start.connectFailure));
    // The connection opens, but reading the school record fails under the lock and leaves its name
    // empty.
    QVERIFY(!start.schoolFailure.isEmpty());
    QCOMPARE(start.schoolName, QString());
    m_form->setSchoolName(start.schoolName);
    m_form->show();
    settle();
    const QWidget *schoolName = m_form->findChild<QWidget *>(QStringLiteral("LabelSchoolName"));
    QVERIFY(schoolName);
    // Read through the text property, so the check does not depend on the label's class.
    QCOMPARE(schoolName->property("text").toString(), QString());

    QVERIFY(m_school->exec(QStringLiteral("ROLLBACK")));
    enter(QStringLiteral("12345"));
    QCOMPARE(text("LabelPerson"), QStringLiteral("12345   เด็กชายสมชาย   ใจดี"));
    QCOMPARE(text("LabelYear1"), yearCaption(2568, 1));
    // QTRY because the school name arrives after the lookup, from the session.
    QTRY_COMPARE(schoolName->property("text").toString(), QStringLiteral("โรงเรียนทดสอบวิทยา"));
}

// Another program holds the file locked: the first code waits for it, and codes typed meanwhile
// wait behind it. Once the lock ends each is looked up in the order typed, none lost and none
// run into another; the status line says that the lookup runs while it waits.
void TestResults::codesTypedDuringAStalledLookup()
{
    QFile config(m_school->dir() + QStringLiteral("/Config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A Statement Timeout of 60 makes lookups wait for the lock instead of failing.
    config.write("[Database]\r\nProvider=MSAccess\r\nStatement Timeout=60\r\n"
                 "[MSAccess]\r\nDatabase File=school.sqlite\r\n");
    config.close();
    ResultsScreen &form = open();
    QVERIFY2(m_start.isConnected(), qPrintable(m_start.connectFailure));
    enter(QStringLiteral("23456"));
    QCOMPARE(lastFound(), id(QStringLiteral("23456")));

    QVERIFY(m_school->exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const QStringList codes{"12345", "67890", "34567", "12345"};
    type(form, codes.at(0) + Enter);
    // The searching message appears once the first lookup is waiting on the lock.
    QTRY_COMPARE(form.status(), QStringLiteral("กำลังค้นหา…"));
    for (const QString &code : codes.mid(1))
        type(form, code + Enter);
    // A code half typed while it waits is finished afterwards.
    type(form, QStringLiteral("234"));
    // Only the lookup made before the lock has answered.
    QCOMPARE(m_lookups.size(), 1);
    QCOMPARE(form.status(), QStringLiteral("กำลังค้นหา…"));
    // All four codes ended with Enter are queued in the session.
    QCOMPARE(m_session->pending(), codes.size());
    QVERIFY(m_school->exec(QStringLiteral("ROLLBACK")));
    settle();
    // '56' completes the half-typed '234' into '23456'.
    type(form, QStringLiteral("56") + Enter);
    settle();

    // In order: the lookup before the lock, the four queued codes, then the completed one.
    QCOMPARE(lookedUpCodes(), QStringList{"23456"} + codes + QStringList{"23456"});
    QStringList found;
    for (const LookupOutcome &outcome : std::as_const(m_lookups)) {
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        // Nobody is recorded as -1, which is also what id gives an unknown code, so found and
        // expected line up for every code.
        found << QString::number(outcome.student ? outcome.student->personId : -1);
    }
    QStringList expected;
    for (const QString &code : lookedUpCodes())
        expected << QString::number(id(code));
    QCOMPARE(found, expected);
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(form.status(), QString());
    QCOMPARE(text("LabelPerson"), QStringLiteral("23456   เด็กหญิงมาลี   มีสุข"));
    // Another student came in between: the first page again.
    QCOMPARE(text("LabelYear1"), yearCaption(2569, 1));
    QCOMPARE(cells1(), (QStringList{"ท22101", "ค22101"}));
}

void TestResults::keysTypedBeforeTheDatabaseIsReady_data()
{
    QTest::addColumn<bool>("kiosk");
    // The kiosk shows the window first and opens the database after.
    QTest::newRow("kiosk, database opened after the window") << true;
    // The window is up before its parameters are read.
    QTest::newRow("parameters read after the window") << false;
}

void TestResults::keysTypedBeforeTheDatabaseIsReady()
{
    QFETCH(bool, kiosk);
    ResultsScreen &form = createScreen(m_school->dir());
    if (kiosk) {
        // The screen is told to wait, so it keeps what is typed until databaseOpened.
        form.setWaitingForDatabase(true);
    } else {
        m_start = OpenSchool::open(*m_session);
        QVERIFY2(m_start.isConnected(), qPrintable(m_start.connectFailure));
    }
    form.show();
    // Straight after the first frame, before anything came back from the session.
    QVERIFY(kiosk || !m_session->isIdle());
    // Two whole codes and '345' left unfinished.
    type(form,
         QStringLiteral("12345") + Enter + QStringLiteral("23456") + Enter + QStringLiteral("345"));
    QCOMPARE(m_lookups.size(), 0);

    if (kiosk) {
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.isWaitingForDatabase());
        QVERIFY(m_session->isIdle());
        QCOMPARE(m_lookups.size(), 0);
        m_start = OpenSchool::open(*m_session);
        QVERIFY2(m_start.isConnected(), qPrintable(m_start.connectFailure));
        // databaseOpened hands the start result to the waiting screen, which then sends the codes
        // it held.
        form.databaseOpened(m_start);
    }
    settle();
    QCOMPARE(lookedUpCodes(), (QStringList{"12345", "23456"}));
    QCOMPARE(text("LabelPerson"), QStringLiteral("23456   เด็กหญิงมาลี   มีสุข"));
    // The rest of a code typed before is finished now.
    enter(QStringLiteral("67"));
    QCOMPARE(lookedUpCodes(), (QStringList{"12345", "23456", "34567"}));
    QCOMPARE(lastFound(), id(QStringLiteral("34567")));
    QCOMPARE(m_errors, QStringList());
}

void TestResults::heldKeysAreCarriedOver_data()
{
    QTest::addColumn<QString>("before"); // typed before the keys are held
    QTest::addColumn<QString>("held");   // typed while they are
    QTest::addColumn<QString>("carried");
    QTest::addColumn<QStringList>("released"); // looked up once the keys are let go
    // Enter is CR here, and lf is the LF that a CR LF pair ends with.
    const QString enter(Enter);
    const QString lf(QChar(10));
    // The student shown before the hold is carried as its code and Enter, then the held text in
    // order; on release only the held, completed code is looked up.
    QTest::newRow("a student shown, a code typed")
        << "12345" + enter << "23456" + enter + "34"
        << "12345" + enter + "23456" + enter + "34" << QStringList{"23456"};
    QTest::newRow("a code begun before")
        << "12345" + enter + "23"
        << "456" + enter << "12345" + enter + "23456" + enter << QStringList{"23456"};
    // An LF straight after the CR that ended a code is dropped, so the carried text has no LF.
    QTest::newRow("the LF of a CR LF taken before")
        << "12345" + enter << lf + "23456" + enter << "12345" + enter + "23456" + enter
        << QStringList{"23456"};
    // A code that finds nobody leaves no student to carry.
    QTest::newRow("nobody has the code")
        << "99999" + enter << QString() << QString() << QStringList();
    QTest::newRow("nothing typed") << QString() << QString() << QString() << QStringList();
}

// What a new start of the kiosk (a new screen size) is handed arrives where this screen was:
// the student shown, then whatever was typed and not looked up, in order.
void TestResults::heldKeysAreCarriedOver()
{
    QFETCH(QString, before);
    QFETCH(QString, held);
    QFETCH(QString, carried);
    QFETCH(QStringList, released);
    ResultsScreen &form = open();
    type(form, before);
    settle();
    const QStringList lookedUp = lookedUpCodes();
    // From here keys are kept instead of looked up; settle after typing shows that no lookup
    // starts.
    form.holdKeys();
    type(form, held);
    settle();
    QCOMPARE(lookedUpCodes(), lookedUp);
    QCOMPARE(form.keysToCarryOver(), carried);
    // A screen that needs no new start after all takes the keys itself.
    form.releaseKeys();
    settle();
    QCOMPARE(lookedUpCodes(), lookedUp + released);
    QCOMPARE(m_errors, QStringList());
}

void TestResults::blankScreenCarriesNoStudent()
{
    ResultsScreen &form = open();
    enter(QStringLiteral("12345"));
    // A shown student is carried as its code followed by Enter.
    QCOMPARE(form.keysToCarryOver(), QStringLiteral("12345") + Enter);
    // Counting from 0, the loop runs blankingTick ticks, enough to blank the screen.
    for (int tick = 0; tick < blankingTick(form.parameters().screenOffSeconds); ++tick)
        form.idleTick();
    verifyAllLabelsEmpty();
    QCOMPARE(form.keysToCarryOver(), QString());
}

// ---------------------------------------------------------------------------------------------
// A realistic school

void TestResults::demoDatabase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DemoOptions options;
    // 40 students, the size of the demo this test builds.
    options.students = 40;
    options.today = Today;
    const DemoSummary summary =
        createDemoDatabase(dir.filePath(QStringLiteral("demo.sqlite")), options);
    QCOMPARE(summary.academicYear, 2569);
    QVERIFY(!summary.sampleCodes.isEmpty());
    QFile config(dir.filePath(QStringLiteral("Config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Database]\r\nProvider=MSAccess\r\n[MSAccess]\r\nDatabase File=demo.sqlite\r\n");
    config.close();

    // Of the sample students, the one with the longest list of terms in the curriculum of
    // this year's class.
    struct Term
    {
        int year;
        int termId;
        int subjects;
    };
    QString code;
    QList<Term> terms;
    int personId = -1;
    {
        // A connection under a unique name keeps this query apart from the default connection and
        // from the session's own.
        const QString name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("demo.sqlite")));
        QVERIFY(db.open());
        // For each sample code, the person and the curriculum of that person's class in the
        // academic year the summary reports.
        for (const QString &sample : summary.sampleCodes) {
            QSqlQuery person(db);
            QVERIFY(person.prepare(
                QStringLiteral("SELECT ComMPerson.PersonID, RegBClass.CurriculumID "
                               "FROM ComMPerson "
                               "JOIN RegTClassRoom ON RegTClassRoom.PersonID = ComMPerson.PersonID "
                               "JOIN RegBClass ON RegBClass.ClassID = RegTClassRoom.ClassID "
                               "WHERE RegTClassRoom.AcademicYear = 2569 "
                               "AND ComMPerson.PersonCode = ?")));
            person.addBindValue(sample);
            QVERIFY(person.exec());
            QVERIFY(person.next());
            QSqlQuery list(db);
            QVERIFY(
                list.prepare(QStringLiteral("SELECT AcademicYear, TermID, COUNT(*) FROM VRegPP1 "
                                            "WHERE PersonID = ? AND CurriculumID = ? "
                                            "GROUP BY AcademicYear, TermID "
                                            "ORDER BY AcademicYear, TermID")));
            list.addBindValue(person.value(0));
            list.addBindValue(person.value(1));
            QVERIFY(list.exec());
            QList<Term> found;
            while (list.next())
                found << Term{list.value(0).toInt(), list.value(1).toInt(), list.value(2).toInt()};
            // Only a strictly longer list replaces the choice, so the first sample wins a tie.
            if (found.size() > terms.size()) {
                code = sample;
                terms = found;
                personId = person.value(0).toInt();
            }
        }
        db.close();
        // The handle is released before removeDatabase, which warns when a connection is still in
        // use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // At least three terms, so the walk covers one full page and more.
    QVERIFY2(terms.size() >= 3, qPrintable(QString::number(terms.size())));

    open(dir.path());
    QVERIFY2(m_start.isConnected(), qPrintable(m_start.connectFailure));
    QCOMPARE(m_start.schoolFailure, QString());
    // The class of academic year 2569 is found: the session counts today in that year.
    for (int page = 0; page * 2 < terms.size(); ++page) {
        enter(code);
        QVERIFY2(text("LabelPerson").startsWith(code + QStringLiteral("   ")),
                 qPrintable(text("LabelPerson")));
        QVERIFY(text("LabelDetail").startsWith(QStringLiteral("หลักสูตร")));
        QVERIFY(!text("LabelGPA").isEmpty());
        QCOMPARE(lastFound(), personId);
        const Term &left = terms.at(page * 2);
        QCOMPARE(text("LabelYear1"), yearCaption(left.year, left.termId));
        QCOMPARE(cells1().size(), left.subjects);
        QVERIFY(!text("LabelGPA1").isEmpty());
        if (page * 2 + 1 < terms.size()) {
            const Term &right = terms.at(page * 2 + 1);
            QCOMPARE(text("LabelYear2"), yearCaption(right.year, right.termId));
            QCOMPARE(cells2().size(), right.subjects);
            QVERIFY(!text("LabelC2").isEmpty());
        } else {
            QCOMPARE(text("LabelYear2"), QString());
            QCOMPARE(cells2(), QStringList());
        }
    }
    // Then the empty page, and the list starts again.
    enter(code);
    QCOMPARE(text("LabelYear1"), QString());
    QCOMPARE(text("LabelYear2"), QString());
    QCOMPARE(cells1(), QStringList());
    QCOMPARE(cells2(), QStringList());
    enter(code);
    QCOMPARE(text("LabelYear1"), yearCaption(terms.at(0).year, terms.at(0).termId));
    QCOMPARE(m_errors, QStringList());
}

RD_WIDGETS_TEST_MAIN(TestResults)
#include "tst_results.moc"
