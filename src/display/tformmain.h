#pragma once

#include "chrome/tformmastermain.h"
#include "data/statements.h"

#include <memory>

class DbQuery;
class DbQueryModel;
class QLabel;
class QTimer;
class TDM;

namespace Ui {
class TFormMain;
}

// The results display: a student types a code and Enter; the header shows the student and the
// grade summary, the two transcript boxes two terms at a time. An idle screen blanks itself.
class TFormMain : public TFormMasterMain
{
    Q_OBJECT

public:
    explicit TFormMain(TDM &dm, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Every character typed while the window is active, before any control sees it.
    void FormKeyPress(QChar key);
    void FormShow();
    void LoadParams();
    int ShowPerson(const QString &code);
    void ClearDisplay();
    void ShowTranscripts(int personId, bool freshList);
    void IdleTick();
    void BtnMenuClick();

    const QString &CodeBuffer() const { return m_codeBuffer; }
    int CodeLength() const { return m_codeLength; }
    int TimeOut() const { return m_timeOut; }
    int IdleCount() const { return m_idleCount; }
    int CurrentPersonID() const { return m_currentPersonId; }
    int CurrentCurriculumID() const { return m_currentCurriculumId; }

protected:
    Ui::TFormMain &content() const { return *m_ui; }
    static void setCaption(QLabel *label, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    DbQuery *makeQuery(const char *name, QString (*statement)(SqlDialect));
    void setUpGrids();
    void ShowTerm(
        DbQuery *transcript, int personId, QLabel *labelYear, QLabel *labelGPA, QLabel *labelC);
    void clearTerm(QLabel *labelYear, QLabel *labelGPA, QLabel *labelC);
    void keepLastCodeCharacters();

    TDM &m_dm;
    std::unique_ptr<Ui::TFormMain> m_ui;
    DbQuery *m_queryPerson;
    DbQuery *m_queryGPAGroup;
    DbQuery *m_queryYear;
    DbQuery *m_queryTr1;
    DbQuery *m_queryTr2;
    DbQuery *m_queryGPA;
    DbQueryModel *m_dsTr1;
    DbQueryModel *m_dsTr2;
    QTimer *m_timer2;

    QString m_codeBuffer;
    int m_codeLength = 5;
    int m_timeOut = 60;
    int m_idleCount = 0;
    int m_currentPersonId = -1;
    int m_currentCurriculumId = -1;
};
