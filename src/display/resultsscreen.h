#pragma once

#include "chrome/skinnedmainwindow.h"
#include "data/statements.h"

#include <memory>

class DbQuery;
class DbQueryModel;
class QLabel;
class QTimer;
class SchoolDatabase;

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
    int showPerson(const QString &code);
    void clearDisplay();
    void showTranscripts(int personId, bool freshList);
    void idleTick();
    void openSettings();

    const QString &codeBuffer() const { return m_codeBuffer; }
    int codeLength() const { return m_codeLength; }
    int timeOut() const { return m_timeOut; }
    int idleCount() const { return m_idleCount; }
    int currentPersonId() const { return m_currentPersonId; }
    int currentCurriculumId() const { return m_currentCurriculumId; }

protected:
    Ui::ResultsScreen &content() const { return *m_ui; }
    static void setCaption(QLabel *label, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    DbQuery *makeQuery(const char *name, QString (*statement)(SqlDialect));
    void setUpGrids();
    void showTerm(
        DbQuery *transcript, int personId, QLabel *labelYear, QLabel *labelGPA, QLabel *labelC);
    void clearTerm(QLabel *labelYear, QLabel *labelGPA, QLabel *labelC);
    void keepLastCodeCharacters();

    SchoolDatabase &m_schoolDb;
    std::unique_ptr<Ui::ResultsScreen> m_ui;
    DbQuery *m_queryPerson;
    DbQuery *m_queryGPAGroup;
    DbQuery *m_queryYear;
    DbQuery *m_queryTr1;
    DbQuery *m_queryTr2;
    DbQuery *m_queryGPA;
    DbQueryModel *m_transcriptModel1;
    DbQueryModel *m_transcriptModel2;
    QTimer *m_idleTimer;

    QString m_codeBuffer;
    int m_codeLength = 5;
    int m_timeOut = 60;
    int m_idleCount = 0;
    int m_currentPersonId = -1;
    int m_currentCurriculumId = -1;
};
