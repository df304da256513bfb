/*
 * Builds the results form over a TDM connection: two DbQuery objects run the transcript statement
 * and feed DbQueryModel sources, each shown by its own DataGrid. Labels marked with the
 * autoSizeToText property are sized to their text at construction and again whenever setCaption
 * changes them.
 */
#include "display/tformmain.h"

#include "chrome/skinfonts.h"
#include "data/dbquery.h"
#include "data/dbquerymodel.h"
#include "data/statements.h"
#include "data/tdm.h"
#include "ui_tformmain.h"

#include <QLabel>

namespace {

// One property name, shared by the constructor and setCaption, marks the labels to size.
const char AutoSizeToText[] = "autoSizeToText";

} // namespace

// Both transcript queries share the dm's connection and the same statement; each feeds its own
// model.
TFormMain::TFormMain(TDM &dm, QWidget *parent)
    : TFormMasterMain(dm, parent)
    , m_dm(dm)
    , m_ui(std::make_unique<Ui::TFormMain>())
    , m_queryTr1(new DbQuery(dm.DBConnection(), &Statements::transcript, this))
    , m_queryTr2(new DbQuery(dm.DBConnection(), &Statements::transcript, this))
    , m_dsTr1(new DbQueryModel(m_queryTr1, this))
    , m_dsTr2(new DbQueryModel(m_queryTr2, this))
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("แสดงผลการเรียน"));
    m_queryTr1->setObjectName(QStringLiteral("QueryTr1"));
    m_queryTr2->setObjectName(QStringLiteral("QueryTr2"));
    m_dsTr1->setObjectName(QStringLiteral("DSTr1"));
    m_dsTr2->setObjectName(QStringLiteral("DSTr2"));

    auto *panelMain = new QWidget;
    m_ui->setupUi(panelMain);
    SkinFonts::applyTo(panelMain);
    raiseFreeChildren(panelMain);
    setContent(panelMain);
    for (QLabel *label : panelMain->findChildren<QLabel *>())
        if (label->property(AutoSizeToText).toBool())
            label->adjustSize();
    setUpGrids();
}

TFormMain::~TFormMain() = default;

void TFormMain::setUpGrids()
{
    // Both grids share this one list, so they show the same four columns in the same order.
    const QList<DataGrid::Column> columns{
        {QStringLiteral("รหัสวิชา"), QStringLiteral("ReportSubjectCode"), Qt::AlignHCenter, 50},
        {QStringLiteral("ชื่อวิชา"), QStringLiteral("SubjectName"), Qt::AlignLeft, 241},
        {QStringLiteral("หน่วยกิต"), QStringLiteral("CreditsHours"), Qt::AlignHCenter, 51},
        {QStringLiteral("เกรด"), QStringLiteral("GradeName"), Qt::AlignHCenter, 37},
    };
    const auto setUp = [&](DataGrid *grid, DbQueryModel *source) {
        grid->setColumns(columns);
        grid->setStyles(GridHeader(), GridContentEven(), GridContentOdd(), GridSelection(),
                        GridContentEven(), GridContentOdd());
        grid->setSourceModel(source);
    };
    setUp(m_ui->GridTranscript1, m_dsTr1);
    setUp(m_ui->GridTranscript2, m_dsTr2);
}

void TFormMain::setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    if (label->property(AutoSizeToText).toBool())
        label->adjustSize();
}
