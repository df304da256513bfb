#include "dialogs/databasesettingsdialog.h"

#include "app/resultsapplication.h"
#include "chrome/autosize.h"
#include "chrome/skinfonts.h"
#include "chrome/skinnedmainwindow.h"
#include "data/dbquery.h"
#include "data/inifile.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "data/tointor.h"
#include "ui_databasesettingsdialog.h"

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace {

const QString SectionDatabase = QStringLiteral("Database");
const QString SectionAccess = QStringLiteral("MSAccess");
const QString SectionSqlServer = QStringLiteral("MSSQL");

// The browse glyph is drawn on fuchsia, which stands for transparent.
QIcon accessFileIcon()
{
    QPixmap glyph(QStringLiteral(":/skin/access-file.png"));
    glyph.setMask(glyph.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(glyph);
}

} // namespace

DatabaseSettingsDialog::DatabaseSettingsDialog(SchoolDatabase &schoolDb, QWidget *parent)
    : SkinnedDialog(parent)
    , m_schoolDb(schoolDb)
    , m_ui(std::make_unique<Ui::DatabaseSettingsDialog>())
    , m_queryParam(new DbQuery(schoolDb.connection(), &Statements::editParam, this))
    , m_updateParam(new DbQuery(schoolDb.connection(), &Statements::updateParam, this))
{
    setObjectName(QStringLiteral("FormDialogDBConfig"));
    setWindowTitle(ResultsApplication::title());
    m_queryParam->setObjectName(QStringLiteral("QueryParam"));
    resize(402, 422);

    auto *body = new QWidget;
    m_ui->setupUi(body);
    SkinFonts::applyTo(body);
    setContent(body);
    fitLabelsToText(body);
    m_ui->ImgPicture->lower();
    m_ui->BtnAccess->setIcon(accessFileIcon());
    m_ui->LabelFailure->hide();
    for (PictureButton *button : {m_ui->BtnOk, m_ui->BtnCancel}) {
        button->setShapeMask(PictureButton::roundedShape(button->size()));
        bindHover(button);
    }
    connect(m_ui->BtnOk, &PictureButton::clicked, this,
            [this] { ResultsApplication::guarded([this] { saveAndClose(); }); });
    connect(m_ui->BtnCancel, &PictureButton::clicked, this, &SkinnedDialog::closeWindow);
    connect(m_ui->BtnAccess, &QToolButton::clicked, this,
            &DatabaseSettingsDialog::browseAccessFile);
}

DatabaseSettingsDialog::~DatabaseSettingsDialog() = default;

void DatabaseSettingsDialog::setFailure(const QString &failure)
{
    const QString oneLine =
        QString(failure).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    m_ui->LabelFailure->setToolTip(oneLine);
    m_ui->LabelFailure->setText(m_ui->LabelFailure->fontMetrics().elidedText(
        oneLine, Qt::ElideRight, m_ui->LabelFailure->width()));
    m_ui->LabelFailure->setVisible(!oneLine.isEmpty());
}

bool DatabaseSettingsDialog::execute()
{
    m_saved = false;
    loadSettings();
    exec();
    return m_saved;
}

void DatabaseSettingsDialog::loadSettings()
{
    {
        const IniFile ini(m_schoolDb.configPath());
        const bool access = ini.readString(SectionDatabase, QStringLiteral("Provider"),
                                           QStringLiteral("MSAccess")) == QLatin1String("MSAccess");
        m_ui->EditDBTypeAccess->setChecked(access);
        m_ui->EditDBTypeSql->setChecked(!access);
        m_ui->EditMSAccessFile->setText(ini.readString(
            SectionAccess, QStringLiteral("Database File"), QStringLiteral("QUIMADB.mdb")));
        m_ui->EditMSServerName->setText(
            ini.readString(SectionSqlServer, QStringLiteral("Database Server"), QString()));
        m_ui->EditMSDatabaseName->setText(ini.readString(
            SectionSqlServer, QStringLiteral("Database Name"), QStringLiteral("QUIMA")));
        m_ui->EditMSLogin->setText(
            ini.readString(SectionSqlServer, QStringLiteral("User ID"), QStringLiteral("sa")));
        m_ui->EditMSPassword->setText(
            ini.readString(SectionSqlServer, QStringLiteral("Password"), QString()));
    }
    m_ui->EditTimeOut->setValue(toIntOr(m_schoolDb.readParam(2, 1), 60));
    m_ui->EditCodeLength->setValue(toIntOr(m_schoolDb.readParam(2, 2), 5));
}

void DatabaseSettingsDialog::saveSettings()
{
    const QString path = m_schoolDb.configPath();
    prepareNewConfigFile(path);
    IniFile ini(path);
    ini.writeString(SectionDatabase, QStringLiteral("Provider"),
                    m_ui->EditDBTypeAccess->isChecked() ? QStringLiteral("MSAccess")
                                                        : QStringLiteral("MSSQL"));
    ini.writeString(SectionAccess, QStringLiteral("Database File"), m_ui->EditMSAccessFile->text());
    ini.writeString(SectionSqlServer, QStringLiteral("Database Server"),
                    m_ui->EditMSServerName->text());
    ini.writeString(SectionSqlServer, QStringLiteral("Database Name"),
                    m_ui->EditMSDatabaseName->text());
    ini.writeString(SectionSqlServer, QStringLiteral("User ID"), m_ui->EditMSLogin->text());
    ini.writeString(SectionSqlServer, QStringLiteral("Password"), m_ui->EditMSPassword->text());
    writeParam(2, 1, m_ui->EditTimeOut->text());
    writeParam(2, 2, m_ui->EditCodeLength->text());
}

// Config.ini holds the SQL Server password: a new one is readable by its owner only.
void DatabaseSettingsDialog::prepareNewConfigFile(const QString &path)
{
    if (QFile::exists(path))
        return;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void DatabaseSettingsDialog::writeParam(int paramId, int paramIndex, const QString &value)
{
    if (m_queryParam->isActive())
        m_queryParam->close();
    m_queryParam->setParam(0, paramId);
    m_queryParam->setParam(1, paramIndex);
    try {
        m_queryParam->open();
        if (!m_queryParam->isEmpty()) {
            const QVariant oldValue = m_queryParam->field(QStringLiteral("ParamValue"));
            m_updateParam->setParam(0, value);
            m_updateParam->setParam(1, paramId);
            m_updateParam->setParam(2, paramIndex);
            m_updateParam->setParam(3, oldValue);
            m_updateParam->setParam(4, oldValue.isNull() ? 1 : 0);
            m_updateParam->execute();
        }
        m_queryParam->close();
    } catch (...) {
        // A parameter that cannot be written keeps its old value; there is nothing to tell.
    }
}

void DatabaseSettingsDialog::saveAndClose()
{
    m_saved = true;
    saveSettings();
    close();
}

void DatabaseSettingsDialog::browseAccessFile()
{
    QFileDialog dialog(this, QStringLiteral("เลือกแฟ้มข้อมูล Microsoft Access"));
    dialog.setObjectName(QStringLiteral("OpenDialogDB"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Microsoft Access Files 2003 (*.mdb)"),
                           QStringLiteral("Microsoft Access Files 2007 (*.accdb)"),
                           QStringLiteral("SQLite (*.sqlite *.db)")});
    dialog.setDefaultSuffix(QStringLiteral("mdb"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_ui->EditMSAccessFile->setText(
            QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}
