#pragma once

#include "chrome/skinnedmainwindow.h"
#include "results/codeentry.h"
#include "results/idlecountdown.h"
#include "results/pinlockout.h"
#include "results/studentlookup.h"
#include "results/termpager.h"

#include <functional>
#include <memory>

class QLabel;
class InputRouter;
class QTimer;
class SchoolDatabase;
class SubjectTableModel;

namespace Ui {
class ResultsScreen;
}

// The results display: a student types a code and Enter; the header shows the student and the
// grade summary, the two transcript boxes two terms at a time. An idle screen blanks itself.
class ResultsScreen : public SkinnedMainWindow
{
    Q_OBJECT

public:
    explicit ResultsScreen(SchoolDatabase &schoolDb, QWidget *parent = nullptr);
    ~ResultsScreen() override;

    // Every character typed while the window is active, before any control sees it.
    void typeCharacter(QChar key);
    void startSession();
    void loadParameters();
    // Shows the student's header; the student's id, or -1 when nobody has the code.
    int showPerson(const QString &code);
    void clearDisplay();
    // Shows the student's next two terms.
    void showTranscripts(int personId, int curriculumId);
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
    // While the database is not open yet, typed codes are not looked up.
    void setWaitingForDatabase(bool waiting) { m_waitingForDatabase = waiting; }
    bool isWaitingForDatabase() const { return m_waitingForDatabase; }
    // The database opened after the window was shown: school name and parameters are read.
    void databaseOpened();

    static QString oneLine(const QString &text);

    const QString &codeBuffer() const { return m_entry.buffer(); }
    int codeLength() const { return m_entry.codeLength(); }
    int timeOut() const { return m_idle.timeOut(); }
    int idleCount() const { return m_idle.count(); }
    int currentPersonId() const { return m_pager.currentPersonId(); }
    int currentCurriculumId() const { return m_currentCurriculumId; }
    PinLockout &pinLockout() { return m_pinLockout; }

protected:
    Ui::ResultsScreen &content() const { return *m_ui; }
    static void setCaption(QLabel *label, const QString &text);
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUpGrids();
    void showSlot(const TermSlot &slot,
                  SubjectTableModel *subjects,
                  QLabel *labelYear,
                  QLabel *labelGPA,
                  QLabel *labelC);
    void lookUp(const QString &code);
    void shareTranscriptWidth();
    void showStatusText();
    // The administrator PIN gate in front of the settings dialog.
    bool admitToSettings(bool kiosk);

    SchoolDatabase &m_schoolDb;
    std::unique_ptr<Ui::ResultsScreen> m_ui;
    StudentLookup m_lookup;
    TermPager m_pager;
    CodeEntry m_entry;
    IdleCountdown m_idle;
    SubjectTableModel *m_subjects1;
    SubjectTableModel *m_subjects2;
    QTimer *m_idleTimer;
    QLabel *m_status = nullptr;
    InputRouter *m_router;
    QString m_statusText;
    PinLockout m_pinLockout;
    int m_currentCurriculumId = -1;
    bool m_kiosk = false;
    bool m_waitingForDatabase = false;
};
