#include "dialogs/databasesettingsdialog.h"

#include "chrome/autosize.h"
#include "chrome/skinfonts.h"
#include "chrome/skinnedmainwindow.h"
#include "data/dbquery.h"
#include "data/displaysettings.h"
#include "data/errorguard.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "data/tointor.h"
#include "ui_databasesettingsdialog.h"

#include <QBitmap>
#include <QDir>
#include <QFileDialog>

namespace {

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
    setWindowTitle(QStringLiteral("แสดงผลการเรียน"));
    m_queryParam->setObjectName(QStringLiteral("QueryParam"));
    // Fixed, so that a compositor that fills the screen with a window sees a dialog, also when
    // it is the first window at start-up.
    setFixedSize(402, 422);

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
        button->setDownWhileHovered(true);
    }
    connect(m_ui->BtnOk, &PictureButton::clicked, this,
            [this] { ErrorGuard::run([this] { saveAndClose(); }); });
    connect(m_ui->BtnCancel, &PictureButton::clicked, this, &SkinnedDialog::closeWindow);
    connect(m_ui->BtnAccess, &QToolButton::clicked, this,
            &DatabaseSettingsDialog::browseAccessFile);
}

DatabaseSettingsDialog::~DatabaseSettingsDialog() = default;

void DatabaseSettingsDialog::finishWithKeys()
{
    setKeyButtons(m_ui->BtnOk, m_ui->BtnCancel);
}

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

// The values the program uses, defaults included, so that OK without edits changes nothing.
void DatabaseSettingsDialog::loadSettings()
{
    const DisplaySettings settings = DisplaySettings::read(m_schoolDb.configPath());
    m_ui->EditDBTypeAccess->setChecked(settings.usesDatabaseFile());
    m_ui->EditDBTypeSql->setChecked(!settings.usesDatabaseFile());
    m_ui->EditMSAccessFile->setText(settings.databaseFile);
    m_ui->EditMSServerName->setText(settings.server);
    m_ui->EditMSDatabaseName->setText(settings.databaseName);
    m_ui->EditMSLogin->setText(settings.userId);
    m_ui->EditMSPassword->setText(settings.password);
    m_ui->EditTimeOut->setValue(toIntOr(m_schoolDb.readParam(2, 1), 60));
    m_ui->EditCodeLength->setValue(toIntOr(m_schoolDb.readParam(2, 2), 5));
}

void DatabaseSettingsDialog::saveSettings()
{
    DisplaySettings settings;
    settings.provider = m_ui->EditDBTypeAccess->isChecked() ? DisplaySettings::AccessProvider
                                                            : DisplaySettings::SqlServerProvider;
    settings.databaseFile = m_ui->EditMSAccessFile->text();
    settings.server = m_ui->EditMSServerName->text();
    settings.databaseName = m_ui->EditMSDatabaseName->text();
    settings.userId = m_ui->EditMSLogin->text();
    settings.password = m_ui->EditMSPassword->text();
    settings.write(m_schoolDb.configPath());
    // The editors show digits of the user's locale; the database takes plain decimal ones.
    writeParam(2, 1, QString::number(m_ui->EditTimeOut->value()));
    writeParam(2, 2, QString::number(m_ui->EditCodeLength->value()));
}

void DatabaseSettingsDialog::writeParam(int paramId, int paramIndex, const QString &value)
{
    try {
        m_queryParam->open({paramId, paramIndex});
        if (!m_queryParam->isEmpty()) {
            const QVariant oldValue = m_queryParam->field(QStringLiteral("ParamValue"));
            m_updateParam->execute(
                {value, paramId, paramIndex, oldValue, oldValue.isNull() ? 1 : 0});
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
    dialog.setOption(QFileDialog::ReadOnly); // no renaming, deleting or new folders from a kiosk
#ifdef Q_OS_WIN
    // The Windows dialog ignores ReadOnly: its own context menu renames and deletes files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_ui->EditMSAccessFile->setText(
            QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}
