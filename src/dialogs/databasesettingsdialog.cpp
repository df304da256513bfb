#include "dialogs/databasesettingsdialog.h"

#include "chrome/autosize.h"
#include "chrome/skinfonts.h"
#include "chrome/skinnedmainwindow.h"
#include "data/applicationtitle.h"
#include "data/displaysettings.h"
#include "data/errorguard.h"
#include "data/oneline.h"
#include "results/sessionworker.h"
#include "ui_databasesettingsdialog.h"

#include <QBitmap>
#include <QDir>
#include <QFileDialog>
#include <QSignalBlocker>
#include <QFileInfo>
#include <QLabel>

namespace {

// The browse glyph is drawn on fuchsia, which stands for transparent.
QIcon accessFileIcon()
{
    QPixmap glyph(QStringLiteral(":/skin/access-file.png"));
    glyph.setMask(glyph.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(glyph);
}

// A password in a file every user may read: OK takes the read bits away.
bool readableByOthers(const DisplaySettings &settings)
{
#ifdef Q_OS_UNIX
    return settings.fileState == DisplaySettings::FileState::Read && settings.storesPassword &&
           (QFileInfo(settings.configPath).permissions() &
            (QFileDevice::ReadGroup | QFileDevice::ReadOther));
#else
    Q_UNUSED(settings)
    return false;
#endif
}

// A path has no blanks to break at: a zero-width space after each separator lets a long one wrap
// inside the label instead of running past its edge.
QString breakableAtSeparators(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (const QChar character : text) {
        result.append(character);
        if (character == QLatin1Char('/') || character == QLatin1Char('\\'))
            result.append(QChar(0x200B));
    }
    return result;
}

} // namespace

DatabaseSettingsDialog::DatabaseSettingsDialog(SessionWorker &session, QWidget *parent)
    : SkinnedDialog(parent)
    , m_session(session)
    , m_ui(std::make_unique<Ui::DatabaseSettingsDialog>())
{
    setObjectName(QStringLiteral("DatabaseSettingsDialog"));
    setWindowTitle(ApplicationTitle);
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
    // OK and Cancel behave like a pair of radio buttons that may both be up: the one under the
    // pointer is down.
    PictureButton::newGroup(this, {m_ui->BtnOk, m_ui->BtnCancel});
    connect(m_ui->BtnOk, &PictureButton::clicked, this,
            [this] { ErrorGuard::run([this] { saveAndClose(); }); });
    connect(m_ui->BtnCancel, &PictureButton::clicked, this, &SkinnedDialog::closeWindow);
    connect(m_ui->BtnAccess, &QToolButton::clicked, this,
            &DatabaseSettingsDialog::browseAccessFile);
    setParameters({});
    for (QSpinBox *editor : {m_ui->EditTimeOut, m_ui->EditCodeLength})
        connect(editor, &QSpinBox::valueChanged, this, [this] { m_parametersEdited = true; });
}

DatabaseSettingsDialog::~DatabaseSettingsDialog() = default;

void DatabaseSettingsDialog::finishWithKeys()
{
    setKeyButtons(m_ui->BtnOk, m_ui->BtnCancel);
}

void DatabaseSettingsDialog::setFailure(const QString &failure)
{
    m_failure = failure;
    showReason();
}

void DatabaseSettingsDialog::showReason()
{
    QStringList parts;
    for (const QString &part : {m_failure, m_note})
        if (!part.isEmpty())
            parts << part;
    const QString line = oneLine(parts.join(QStringLiteral("; ")));
    QLabel *label = m_ui->LabelFailure;
    label->setToolTip(line);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(breakableAtSeparators(line));
    fitFailureLabel();
    label->setVisible(!line.isEmpty());
}

// The whole reason, path included, in the free space below the options: first the full width
// above the buttons, then the taller strip beside them, in the largest font that fits.
void DatabaseSettingsDialog::fitFailureLabel()
{
    QLabel *label = m_ui->LabelFailure;
    const int top = m_ui->ShapeOptions->geometry().bottom() + 3;
    const int left = label->x();
    const QList<QRect> areas{
        QRect(left, top, label->width(), m_ui->BtnOk->y() - 2 - top),
        QRect(left, top, m_ui->BtnOk->x() - 6 - left, label->parentWidget()->height() - 2 - top)};
    QFont font = label->font();
    const int designSize = font.pixelSize() > 0 ? font.pixelSize() : 11;
    for (int size = designSize; size >= MinimumFailurePixelSize; --size) {
        font.setPixelSize(size);
        label->setFont(font);
        for (const QRect &area : areas) {
            if (label->heightForWidth(area.width()) <= area.height()) {
                label->setGeometry(area);
                return;
            }
        }
    }
    label->setGeometry(areas.constLast()); // the rest stays in the tooltip
}

bool DatabaseSettingsDialog::execute()
{
    m_saved = false;
    loadSettings();
    exec();
    return m_saved;
}

void DatabaseSettingsDialog::setParameters(const SystemParameters &parameters)
{
    const QSignalBlocker timeOut(m_ui->EditTimeOut);
    const QSignalBlocker codeLength(m_ui->EditCodeLength);
    m_ui->EditTimeOut->setValue(parameters.screenOffSeconds);
    m_ui->EditCodeLength->setValue(parameters.codeLength);
}

// The values the program uses, defaults included, so that OK without edits changes nothing.
void DatabaseSettingsDialog::loadSettings()
{
    const DisplaySettings settings =
        DisplaySettings::read(DisplaySettings::configPathIn(DisplaySettings::workingDirectory()));
    m_ui->EditDBTypeAccess->setChecked(settings.usesDatabaseFile());
    m_ui->EditDBTypeSql->setChecked(!settings.usesDatabaseFile());
    m_ui->EditMSAccessFile->setText(settings.databaseFile);
    m_ui->EditMSServerName->setText(settings.server);
    m_ui->EditMSDatabaseName->setText(settings.databaseName);
    m_ui->EditMSLogin->setText(settings.userId);
    m_ui->EditMSPassword->setText(settings.password);
    // What somebody already typed stays when the database answers late.
    m_session.readParameters(this, [this](const SystemParameters &parameters) {
        if (!m_parametersEdited)
            setParameters(parameters);
    });
    m_note = readableByOthers(settings)
                 ? QStringLiteral("Config.ini เก็บรหัสผ่านแต่ผู้อื่นอ่านได้: OK จะให้เจ้าของอ่านได้ผู้เดียว")
                 : QString();
    showReason();
}

SystemParameters DatabaseSettingsDialog::editedParameters() const
{
    SystemParameters parameters;
    parameters.screenOffSeconds = m_ui->EditTimeOut->value();
    parameters.codeLength = m_ui->EditCodeLength->value();
    return parameters;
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
    m_note = settings.write(DisplaySettings::configPathIn(DisplaySettings::workingDirectory()))
                     .madePrivate
                 ? DisplaySettings::madePrivateNote()
                 : QString();
}

// The dialog closes once the session has written the parameters. A database that refuses the
// write (locked, read-only) keeps it open with the reason, so that OK does not look like it
// saved; without a connection (the start-up recovery) the values are dropped.
void DatabaseSettingsDialog::saveAndClose()
{
    m_saved = true;
    saveSettings();
    m_ui->BtnOk->setEnabled(false);
    m_session.writeParameters(editedParameters(), this, [this](const QString &failure) {
        m_ui->BtnOk->setEnabled(true);
        if (failure.isEmpty()) {
            close();
            return;
        }
        setFailure(failure);
    });
}

void DatabaseSettingsDialog::browseAccessFile()
{
    QFileDialog dialog(this, QStringLiteral("เลือกแฟ้มข้อมูล Microsoft Access"));
    dialog.setObjectName(QStringLiteral("AccessFileDialog"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QString access2003 = tr("Microsoft Access Files 2003 (*.mdb)");
    const QString access2007 = tr("Microsoft Access Files 2007 (*.accdb)");
    const QString sqlite = tr("SQLite (*.sqlite *.db)");
#ifdef Q_OS_WIN
    dialog.setNameFilters({access2003, access2007, sqlite});
    dialog.setDefaultSuffix(QStringLiteral("mdb"));
#else
    // Access files open only on Windows: elsewhere an SQLite copy is what can work.
    dialog.setNameFilters({sqlite, access2003, access2007});
    dialog.setDefaultSuffix(QStringLiteral("sqlite"));
#endif
    dialog.setOption(QFileDialog::ReadOnly); // no renaming, deleting or new folders from a kiosk
#ifdef Q_OS_WIN
    // The Windows dialog ignores ReadOnly: its own context menu renames and deletes files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_ui->EditMSAccessFile->setText(
            QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}
