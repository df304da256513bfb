#pragma once

#include "chrome/tformmastermain.h"

#include <memory>

class DbQuery;
class DbQueryModel;
class QLabel;
class TDM;

namespace Ui {
class TFormMain;
}

// The results display: the student header and two term transcripts inside the skinned frame.
class TFormMain : public TFormMasterMain
{
    Q_OBJECT

public:
    explicit TFormMain(TDM &dm, QWidget *parent = nullptr);
    ~TFormMain() override;

protected:
    Ui::TFormMain &content() const { return *m_ui; }
    static void setCaption(QLabel *label, const QString &text);

private:
    void setUpGrids();

    TDM &m_dm;
    std::unique_ptr<Ui::TFormMain> m_ui;
    DbQuery *m_queryTr1;
    DbQuery *m_queryTr2;
    DbQueryModel *m_dsTr1;
    DbQueryModel *m_dsTr2;
};
