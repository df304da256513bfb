#pragma once

#include "demodatabase.h"
#include "results/resultssession.h"

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class CurrentDirectory;
class QWidget;
class ResultsScreen;
class SessionWorker;

namespace Robust {

// 13 December 2026: the second term of academic year 2569.
inline const QDate Today(2026, 12, 13);
inline constexpr int TodaysYear = 2569;

// A demo school (SQLite) in a folder of its own with Config.ini pointing at it. A second
// connection, opened only for each call, changes or inspects the file behind the program's back.
class DemoSchool
{
public:
    explicit DemoSchool(int students = 20);
    DemoSchool(const DemoSchool &) = delete;
    DemoSchool &operator=(const DemoSchool &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    QString dir() const { return m_dir.path(); }
    QString databasePath() const;
    const DemoSummary &summary() const { return m_summary; }

    // Runs the statements in order on one connection; empty when all succeeded, otherwise the
    // failing statement and the driver's message.
    QString apply(const QStringList &statements) const;
    // The first column of the first row, or an invalid QVariant.
    QVariant scalar(const QString &statement, const QVariantList &values = {}) const;
    // Row counts of every table, by name.
    QMap<QString, qint64> rowCounts() const;
    // A hash over every object's definition and every table's rows: equal before and after
    // means the file holds the same school.
    QByteArray fingerprint() const;

    // Codes of the students with a class room in the current academic year, in code order.
    QStringList currentCodes() const;
    // What the header shows for a student: "code   prefixFirst   last" and
    // "หลักสูตร<curriculum>  ชั้น<class>".
    QString personText(const QString &code) const;
    QString detailText(const QString &code) const;
    // "ปีการศึกษา <year>   ภาคเรียนที่ <term>" of each term the student's list shows, in order.
    QStringList termCaptions(const QString &code) const;
    QString firstTermCaption(const QString &code) const { return termCaptions(code).value(0); }

private:
    QTemporaryDir m_dir;
    DemoSummary m_summary;
    QString m_error;
};

// Records every message that reaches the standard error box while it exists.
class ErrorBox
{
public:
    ErrorBox();
    ~ErrorBox();
    ErrorBox(const ErrorBox &) = delete;
    ErrorBox &operator=(const ErrorBox &) = delete;

    QStringList messages;
};

// The program as runResultsDisplay starts it, without running its event loop: the session
// opened (what fails goes to the error box), then the main form shown, its parameters read, and
// made the active window. The idle timer is stopped; the tests tick it themselves. Enter waits
// until the session has answered and the screen shows the answer.
class RunningDisplay
{
public:
    explicit RunningDisplay(const QString &dir, const QDate &today = Today);
    ~RunningDisplay();
    RunningDisplay(const RunningDisplay &) = delete;
    RunningDisplay &operator=(const RunningDisplay &) = delete;

    // False when the form could not become the active window.
    bool start();

    ResultsScreen &form() const { return *m_form; }
    SessionWorker &session() const { return *m_session; }
    // What the session read when it opened.
    const SessionStart &sessionStart() const { return m_start; }
    // Waits until every request made of the session is answered and shown.
    bool settle() const;

    // Where a key typed now goes: the focused control of the main window, or the window.
    QWidget *keyTarget() const;
    // Each character as one key event on the active window, as a keyboard or scanner would.
    void type(const QString &text) const;
    // The whole text in one key event (as an input method may deliver it).
    void typeAtOnce(const QString &text) const;
    // Enter, and its answer shown.
    void pressEnter() const;
    void enter(const QString &code) const
    {
        type(code);
        pressEnter();
    }

    // The whole text of a label, also when it shows only its start with an ellipsis.
    QString text(const char *labelName) const;
    // The cells of one grid row, columns in screen order; empty past the last row.
    QStringList gridRow(const char *gridName, int row) const;
    int gridRows(const char *gridName) const;
    // The school name the window's frame shows.
    QString schoolShown() const;

    // How many codes the session answered, and the last answer.
    int lookups() const { return m_lookups; }
    const LookupOutcome &lastLookup() const { return m_lastLookup; }
    // The student of the last answer; -1 for nobody.
    int lastFound() const { return m_lastLookup.student ? m_lastLookup.student->personId : -1; }
    // Enter alone: the code the screen held, as the session was asked for it.
    QString pressEnterAlone() const;

private:
    std::unique_ptr<CurrentDirectory> m_cwd;
    QDate m_today;
    std::unique_ptr<SessionWorker> m_session;
    std::unique_ptr<ResultsScreen> m_form;
    SessionStart m_start;
    // Only the last answer is kept: a long run must not grow with the number of lookups.
    LookupOutcome m_lastLookup;
    int m_lookups = 0;
};

// Bytes the process holds: the heap in use under AddressSanitizer (freed blocks wait in its
// quarantine and would blur the resident size), elsewhere the resident set from
// /proc/self/statm; -1 when neither is available.
qint64 memoryInUse();
bool memoryIsHeap();

} // namespace Robust
