#pragma once

#include "chrome/skinnedmainwindow.h"
#include "data/systemparameters.h"
#include "results/codeentry.h"
#include "results/idlecountdown.h"

#include <memory>

class AdminAccess;
class QLabel;
class InputRouter;
class QTimer;
class SessionWorker;
class SubjectTableModel;
struct LookupOutcome;
struct SessionStart;
struct TermSlot;

namespace Ui {
class ResultsScreen;
}

// The results display: a student types a code and Enter; the header shows the student and the
// grade summary, the two transcript boxes two terms at a time. An idle screen blanks itself.
// The screen only shows: the session behind it looks codes up on a thread of its own, so the
// screen and its clock never wait for the database.
class ResultsScreen : public SkinnedMainWindow
{
    Q_OBJECT

public:
    explicit ResultsScreen(SessionWorker &session, QWidget *parent = nullptr);
    ~ResultsScreen() override;

    // Every character typed while the window is active, before any control sees it. Characters
    // typed before the database is ready are kept and taken in order once it is.
    void typeCharacter(QChar key);
    // Typed characters wait instead of being looked up, for a new start of the program that
    // takes them on (keysToCarryOver()); releaseKeys() takes them in order after all.
    void holdKeys();
    void releaseKeys();
    bool holdsKeys() const { return m_holdingKeys; }
    // What a new start of the program types to arrive where this screen is, in order: the code
    // of the student shown (from the first page), the code begun and the keys that wait.
    QString keysToCarryOver() const;
    // Codes sent to the session and not answered yet.
    bool isLookingUp() const { return m_lookups > 0; }
    // Reads the parameters again and forgets the student shown, as when the window is shown.
    void startSession();
    void clearDisplay();
    void idleTick();
    void openSettings();

    // Kiosk mode: the frame is locked, the window refuses to close and takes the keyboard back,
    // errors go to the status line, the settings dialog finishes with Enter or Escape and closes
    // itself when nobody uses it.
    void setKiosk(bool kiosk);
    bool isKiosk() const { return m_kiosk; }

    // One line under the transcripts; empty hides it.
    void setStatus(const QString &text);
    QString status() const;
    // What failed, on the status line; the next code is taken as usual and clears it.
    void showFailure(const QString &message);
    // While the database is not open yet, typed characters wait.
    void setWaitingForDatabase(bool waiting);
    bool isWaitingForDatabase() const { return m_waitingForDatabase; }
    // The database opened after the window was shown: the school and parameters it read.
    void databaseOpened(const SessionStart &start);

    const SystemParameters &parameters() const { return m_parameters; }

signals:
    // A character was typed (held or not).
    void keyTyped();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpGrids();
    void shareTranscriptWidth();
    void applyParameters(const SystemParameters &parameters);
    void takeWaitingKeys();
    void enter(QChar key);
    void lookUp(const QString &code);
    void showOutcome(const LookupOutcome &outcome);
    void showSlot(const TermSlot &slot,
                  SubjectTableModel *subjects,
                  QLabel *labelYear,
                  QLabel *labelGPA,
                  QLabel *labelC);
    void showLookupRunning();
    void blank();
    void showStatusText();
    static void setCaption(QLabel *label, const QString &text);

    SessionWorker &m_session;
    std::unique_ptr<Ui::ResultsScreen> m_ui;
    CodeEntry m_entry;
    IdleCountdown m_idle;
    SystemParameters m_parameters;
    SubjectTableModel *m_subjects1;
    SubjectTableModel *m_subjects2;
    QTimer *m_idleTimer;
    QTimer *m_lookupRunning;
    QLabel *m_status = nullptr;
    InputRouter *m_router;
    AdminAccess *m_adminAccess;
    QString m_statusText;
    QString m_waitingKeys; // typed before the database was ready, or held
    QString m_shownCode;   // the student's on the screen
    int m_lookups = 0;     // sent to the session, not answered yet
    bool m_ready = false;  // parameters read: typed codes can be looked up
    bool m_kiosk = false;
    bool m_waitingForDatabase = false;
    bool m_holdingKeys = false;
};
