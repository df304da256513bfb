#include "display/resultsscreen.h"

#include "chrome/autosize.h"
#include "chrome/skinfonts.h"
#include "data/adminpin.h"
#include "data/errorguard.h"
#include "data/schooldatabase.h"
#include "data/tointor.h"
#include "dialogs/adminpindialog.h"
#include "dialogs/databasesettingsdialog.h"
#include "display/inputrouter.h"
#include "results/settingsaccess.h"
#include "results/subjecttablemodel.h"
#include "ui_resultsscreen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace {

const char AutoSizeToText[] = "autoSizeToText";

} // namespace

ResultsScreen::ResultsScreen(SchoolDatabase &schoolDb, QWidget *parent)
    : SkinnedMainWindow(schoolDb, parent)
    , m_schoolDb(schoolDb)
    , m_ui(std::make_unique<Ui::ResultsScreen>())
    , m_lookup(schoolDb.connection())
    , m_pager(schoolDb.connection())
    , m_subjects1(new SubjectTableModel(this))
    , m_subjects2(new SubjectTableModel(this))
    , m_idleTimer(new QTimer(this))
    , m_router(new InputRouter(this))
{
    setObjectName(QStringLiteral("ResultsScreen"));
    setWindowTitle(QStringLiteral("แสดงผลการเรียน"));
    m_subjects1->setObjectName(QStringLiteral("TranscriptModel1"));
    m_subjects2->setObjectName(QStringLiteral("TranscriptModel2"));

    auto *panelMain = new QWidget;
    m_ui->setupUi(panelMain);
    SkinFonts::applyTo(panelMain);
    raiseFreeChildren(panelMain);
    setContent(panelMain);
    fitLabelsToText(panelMain);
    setUpGrids();
    // Under the transcripts, hidden while there is nothing to say, so the screen looks as designed.
    m_status = m_ui->LabelStatus;
    m_status->hide();
    shareTranscriptWidth();

    // The school record may load only after start-up (a database that was locked, say).
    connect(&schoolDb, &SchoolDatabase::schoolInfoLoaded, this,
            [this] { setSchoolName(m_schoolDb.schoolName()); });
    connect(menuButton(), &PictureButton::clicked, this,
            [this] { ErrorGuard::run([this] { openSettings(); }); });

    m_idleTimer->setObjectName(QStringLiteral("IdleTimer"));
    m_idleTimer->setInterval(1000);
    connect(m_idleTimer, &QTimer::timeout, this,
            [this] { ErrorGuard::run([this] { idleTick(); }); });
    m_idleTimer->start();
}

ResultsScreen::~ResultsScreen() = default;

void ResultsScreen::setUpGrids()
{
    const QList<DataGrid::Column> columns{
        {QStringLiteral("รหัสวิชา"), QStringLiteral("ReportSubjectCode"), Qt::AlignHCenter, 50},
        {QStringLiteral("ชื่อวิชา"), QStringLiteral("SubjectName"), Qt::AlignLeft, 241},
        {QStringLiteral("หน่วยกิต"), QStringLiteral("CreditsHours"), Qt::AlignHCenter, 51},
        {QStringLiteral("เกรด"), QStringLiteral("GradeName"), Qt::AlignHCenter, 37},
    };
    const auto setUp = [&](DataGrid *grid, SubjectTableModel *source) {
        grid->setColumns(columns);
        grid->setStyles(gridHeader(), gridContentEven(), gridContentOdd(), gridSelection(),
                        gridContentEven(), gridContentOdd());
        grid->setSourceModel(source);
    };
    setUp(m_ui->GridTranscript1, m_subjects1);
    setUp(m_ui->GridTranscript2, m_subjects2);
}

// Width beyond the design goes to both term boxes alike, not all to the right one.
void ResultsScreen::shareTranscriptWidth()
{
    QWidget *left = m_ui->PanelTranscriptLeft;
    const int designWidth = left->minimumWidth();
    left->setMaximumWidth(QWIDGETSIZE_MAX);
    left->setSizePolicy(QSizePolicy::Expanding, left->sizePolicy().verticalPolicy());
    m_ui->PanelTranscriptRight->setMinimumWidth(designWidth);
    m_ui->LayoutTranscript->setStretch(0, 1);
    m_ui->LayoutTranscript->setStretch(1, 1);
}

void ResultsScreen::setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    if (label->property(AutoSizeToText).toBool())
        label->adjustSize();
}

void ResultsScreen::showEvent(QShowEvent *event)
{
    SkinnedMainWindow::showEvent(event);
    if (!event->spontaneous())
        startSession();
}

void ResultsScreen::startSession()
{
    loadParameters();
    m_idle.restart();
    m_pager.reset();
    m_entry.clear();
}

void ResultsScreen::loadParameters()
{
    m_idle.setTimeOut(toIntOr(m_schoolDb.readParam(2, 1), 60));
    m_entry.setCodeLength(toIntOr(m_schoolDb.readParam(2, 2), 5));
}

void ResultsScreen::typeCharacter(QChar key)
{
    m_idle.restart();
    if (const std::optional<QString> code = m_entry.type(key))
        lookUp(*code);
}

// One code, one read transaction: the header and the page come from one state of the data. Run
// again on a new connection when the first found it gone, it shows the page the first meant to.
void ResultsScreen::lookUp(const QString &code)
{
    if (m_waitingForDatabase) {
        m_entry.clear();
        return;
    }
    const TermPager::Mark mark = m_pager.mark();
    // What the screen showed before stays no longer than the database cannot be reached.
    clearDisplay();
    m_schoolDb.runLookup([&] {
        m_pager.rewind(mark);
        const int personId = showPerson(code);
        if (personId != -1)
            showTranscripts(personId, m_currentCurriculumId);
    });
    m_entry.clear();
    setStatus(QString());
}

void ResultsScreen::clearDisplay()
{
    m_currentCurriculumId = -1;
    for (QLabel *label :
         {m_ui->LabelPerson, m_ui->LabelDetail, m_ui->LabelThaiGPA, m_ui->LabelMathGPA,
          m_ui->LabelScienceGPA, m_ui->LabelSocialGPA, m_ui->LabelHealthGPA, m_ui->LabelArtGPA,
          m_ui->LabelJobGPA, m_ui->LabelEngGPA, m_ui->LabelGPA, m_ui->LabelYear1, m_ui->LabelC1,
          m_ui->LabelGPA1, m_ui->LabelYear2, m_ui->LabelC2, m_ui->LabelGPA2})
        setCaption(label, QString());
}

int ResultsScreen::showPerson(const QString &code)
{
    clearDisplay();
    const std::optional<StudentSummary> student = m_lookup.find(m_schoolDb.currentYear(), code);
    if (!student)
        return -1;
    m_currentCurriculumId = student->curriculumId;
    setCaption(m_ui->LabelDetail, student->detailLine);
    setCaption(m_ui->LabelPerson, student->nameLine);
    QLabel *const averageLabels[] = {
        m_ui->LabelThaiGPA,   m_ui->LabelMathGPA,   m_ui->LabelScienceGPA,
        m_ui->LabelSocialGPA, m_ui->LabelHealthGPA, m_ui->LabelArtGPA,
        m_ui->LabelJobGPA,    m_ui->LabelEngGPA,    m_ui->LabelGPA};
    for (std::size_t i = 0; i < AverageGroups.size(); ++i)
        setCaption(averageLabels[i], student->averages[i]);
    if (student->failure)
        std::rethrow_exception(student->failure);
    return student->personId;
}

void ResultsScreen::showTranscripts(int personId, int curriculumId)
{
    m_subjects1->clear();
    m_subjects2->clear();
    const TermPage page = m_pager.next(personId, curriculumId);
    showSlot(page.terms[0], m_subjects1, m_ui->LabelYear1, m_ui->LabelGPA1, m_ui->LabelC1);
    showSlot(page.terms[1], m_subjects2, m_ui->LabelYear2, m_ui->LabelGPA2, m_ui->LabelC2);
    if (page.failure)
        std::rethrow_exception(page.failure);
}

void ResultsScreen::showSlot(const TermSlot &slot,
                             SubjectTableModel *subjects,
                             QLabel *labelYear,
                             QLabel *labelGPA,
                             QLabel *labelC)
{
    subjects->setSubjects(slot.subjects);
    setCaption(labelYear, slot.caption);
    setCaption(labelC, slot.credits);
    setCaption(labelGPA, slot.average);
}

// What the dialog saves takes effect at the next start: nothing is re-read here.
void ResultsScreen::openSettings()
{
    if (!admitToSettings(m_kiosk || m_schoolDb.settings().kioskEnabled))
        return;
    auto *dialog = new DatabaseSettingsDialog(m_schoolDb, this);
    if (m_kiosk) {
        dialog->finishWithKeys();
        dialog->setIdleTimeout(timeOut() * 1000);
    }
    dialog->execute();
}

void ResultsScreen::setKiosk(bool kiosk)
{
    m_kiosk = kiosk;
    setFrameLocked(kiosk);
    m_router->setKiosk(kiosk);
}

void ResultsScreen::closeEvent(QCloseEvent *event)
{
    // Alt+F4 and the window manager's close: a kiosk stays up.
    if (m_kiosk) {
        event->ignore();
        return;
    }
    SkinnedMainWindow::closeEvent(event);
}

QString ResultsScreen::oneLine(const QString &text)
{
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
}

void ResultsScreen::setStatus(const QString &text)
{
    m_statusText = oneLine(text);
    showStatusText();
}

// A screen that changes size (plugged into another monitor) shows the whole line it has room for.
void ResultsScreen::resizeEvent(QResizeEvent *event)
{
    SkinnedMainWindow::resizeEvent(event);
    if (!m_statusText.isEmpty())
        showStatusText();
}

QString ResultsScreen::status() const
{
    return m_statusText;
}

void ResultsScreen::showStatusText()
{
    m_status->setToolTip(m_statusText);
    const QWidget *content = m_status->parentWidget();
    const int width = (content ? content->width() : m_status->width()) - 2 * m_status->indent();
    m_status->setText(
        m_status->fontMetrics().elidedText(m_statusText, Qt::ElideRight, qMax(width, 100)));
    m_status->setVisible(!m_statusText.isEmpty());
}

void ResultsScreen::showFailure(const QString &message)
{
    m_entry.clear();
    setStatus(QStringLiteral("อ่านข้อมูลไม่สำเร็จ: %1").arg(oneLine(message)));
}

void ResultsScreen::databaseOpened()
{
    m_waitingForDatabase = false;
    setSchoolName(m_schoolDb.schoolName());
    setStatus(QString());
    startSession();
}

// A wrong PIN opens nothing; MaxFailures of them in a row keep the menu shut for a while.
bool ResultsScreen::admitToSettings(bool kiosk)
{
    const QString storedPin = m_schoolDb.settings().kioskAdminPin;
    switch (settingsAccess(kiosk, storedPin)) {
    case SettingsAccess::Open:
        return true;
    case SettingsAccess::Closed:
        return false;
    case SettingsAccess::AskPin:
        break;
    }
    if (m_pinLockout.isLocked())
        return false;
    auto *prompt = new AdminPinDialog(this);
    prompt->setIdleTimeOut(timeOut());
    const std::optional<QString> pin = prompt->ask();
    if (!pin)
        return false;
    if (!AdminPin::verify(*pin, storedPin)) {
        m_pinLockout.recordFailure();
        return false;
    }
    m_pinLockout.recordSuccess();
    return true;
}

void ResultsScreen::idleTick()
{
    if (!m_idle.tick())
        return;
    m_subjects1->clear();
    m_subjects2->clear();
    clearDisplay();
    m_pager.reset();
}
