#include "display/tformmain.h"

#include "data/tdm.h"
#include "ui_tformmain.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

TFormMain::TFormMain(TDM &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_ui(std::make_unique<Ui::TFormMain>())
{
    m_ui->setupUi(this);
    m_ui->LabelSchoolName->setText(m_dm.SchoolName());
    m_ui->LabelAcademicYear->setText(QStringLiteral("ปีการศึกษา %1").arg(m_dm.CurrentYear()));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
}

TFormMain::~TFormMain() = default;
