/*
 * Shows one student's results: typed characters pass through typeCharacter and enter into a
 * CodeEntry, a finished code goes to the SessionWorker, and each lookedUp answer reaches
 * showOutcome, which blanks the screen and fills the header labels and the two SubjectTableModel
 * grids. Until parameters are read (startSession on show, or databaseOpened), and while keys are
 * held, characters collect in m_waitingKeys and takeWaitingKeys replays them in order. m_lookups
 * counts unanswered codes, so the running notice appears only after a short delay and goes with
 * the last answer. A one-second timer drives the IdleCountdown that blanks the screen and forgets
 * the student.
 */
#include "display/resultsscreen.h"

#include "chrome/autosize.h"
#include "chrome/skinfonts.h"
#include "data/apperror.h"
#include "data/applicationtitle.h"
#include "data/displaysettings.h"
#include "data/errorguard.h"
#include "data/oneline.h"
#include "dialogs/adminaccess.h"
#include "dialogs/databasesettingsdialog.h"
#include "display/inputrouter.h"
#include "results/sessionworker.h"
#include "results/subjecttablemodel.h"
#include "ui_resultsscreen.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace {

// A student who waits this long sees that the lookup runs.
constexpr std::chrono::milliseconds LookupRunningDelay{300};
// Keys typed before the database is ready; far more than anybody types while it opens.
constexpr qsizetype MaxWaitingKeys = 64 * 1024;

} // namespace

// The models, timers, router and admin gate are parented to this window, so Qt deletes them with
// it; only the form object is held by unique_ptr.
ResultsScreen::ResultsScreen(SessionWorker &session, QWidget *parent)
    : SkinnedMainWindow(parent)
    , m_session(session)
    , m_ui(std::make_unique<Ui::ResultsScreen>())
    , m_subjects1(new SubjectTableModel(this))
    , m_subjects2(new SubjectTableModel(this))
    , m_idleTimer(new QTimer(this))
    , m_lookupRunning(new QTimer(this))
    , m_router(new InputRouter(this))
    , m_adminAccess(new AdminAccess(this))
{
    setObjectName(QStringLiteral("ResultsScreen"));
    setWindowTitle(ApplicationTitle);
    m_subjects1->setObjectName(QStringLiteral("TranscriptModel1"));
    m_subjects2->setObjectName(QStringLiteral("TranscriptModel2"));

    // The form is built on a separate widget that becomes the skinned window's content.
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
    // Must follow setupUi, since it reads the left panel's minimum width from the form.
    shareTranscriptWidth();

    // Runs once per answer, so m_lookups drops by one for every code that was sent.
    connect(&m_session, &SessionWorker::lookedUp, this, &ResultsScreen::showOutcome);
    // The school record may load only after start-up (a database that was locked, say).
    connect(&m_session, &SessionWorker::schoolNameChanged, this, &ResultsScreen::setSchoolName);
    connect(menuButton(), &PictureButton::clicked, this,
            [this] { ErrorGuard::run([this] { openSettings(); }); });

    // The countdown itself lives in m_idle; this timer only calls idleTick once a second, from
    // construction on.
    m_idleTimer->setObjectName(QStringLiteral("IdleTimer"));
    m_idleTimer->setInterval(1000);
    connect(m_idleTimer, &QTimer::timeout, this,
            [this] { ErrorGuard::run([this] { idleTick(); }); });
    m_idleTimer->start();
    m_lookupRunning->setObjectName(QStringLiteral("LookupRunningTimer"));
    // Single-shot and started only when not active, so a burst of codes shows the notice at most
    // 300 ms after the first of them.
    m_lookupRunning->setSingleShot(true);
    m_lookupRunning->setInterval(LookupRunningDelay);
    connect(m_lookupRunning, &QTimer::timeout, this, &ResultsScreen::showLookupRunning);
}

ResultsScreen::~ResultsScreen() = default;

void ResultsScreen::setUpGrids()
{
    // Both grids get the same styles, and the even and odd styles are passed twice.
    const auto setUp = [&](DataGrid *grid, SubjectTableModel *subjects) {
        grid->setStyles(gridHeader(), gridContentEven(), gridContentOdd(), gridSelection(),
                        gridContentEven(), gridContentOdd());
        grid->setModel(subjects);
    };
    setUp(m_ui->GridTranscript1, m_subjects1);
    setUp(m_ui->GridTranscript2, m_subjects2);
}

// Width beyond the design goes to both term boxes alike, not all to the right one.
void ResultsScreen::shareTranscriptWidth()
{
    // The form's minimum width serves as the design width. The left panel loses its maximum cap,
    // the right gets the same minimum, and equal stretch factors split any extra width: 200 px
    // beyond the design gives each panel 100.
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
    setLabelText(label, text);
}

void ResultsScreen::showEvent(QShowEvent *event)
{
    SkinnedMainWindow::showEvent(event);
    // Only shows the program asks for start a session; spontaneous ones from the window system
    // (say, de-iconifying) keep the entry. While the database is closed, databaseOpened starts it
    // instead.
    if (!event->spontaneous() && !m_waitingForDatabase)
        startSession();
}

void ResultsScreen::startSession()
{
    // m_ready drops before the parameters are asked for, so keys typed until applyParameters runs
    // wait in m_waitingKeys.
    m_ready = false;
    m_entry.clear();
    m_session.forgetStudent();
    m_session.readParameters(
        this, [this](const SystemParameters &parameters) { applyParameters(parameters); });
}

void ResultsScreen::applyParameters(const SystemParameters &parameters)
{
    m_parameters = parameters;
    m_idle.setTimeOut(parameters.screenOffSeconds);
    m_entry.setCodeLength(parameters.codeLength);
    m_idle.restart();
    // Stays not ready if the database was reported closed meanwhile; setWaitingForDatabase(true)
    // also clears m_ready.
    m_ready = !m_waitingForDatabase;
    if (m_ready)
        takeWaitingKeys();
}

void ResultsScreen::takeWaitingKeys()
{
    // The buffer is swapped out first, so keys that enter() queues again during the replay go to a
    // fresh buffer and are not walked by this loop.
    const QString keys = std::exchange(m_waitingKeys, QString());
    for (const QChar key : keys)
        enter(key);
}

void ResultsScreen::typeCharacter(QChar key)
{
    // Every key resets the idle countdown and is announced, even one that only waits.
    m_idle.restart();
    emit keyTyped();
    enter(key);
}

void ResultsScreen::enter(QChar key)
{
    if (!m_ready || m_holdingKeys) {
        // Beyond MaxWaitingKeys, new keys are dropped and the older ones kept.
        if (m_waitingKeys.size() < MaxWaitingKeys)
            m_waitingKeys.append(key);
        return;
    }
    // type() yields a code only when the key finishes one; otherwise the key just stays in the
    // entry.
    if (const std::optional<QString> code = m_entry.type(key))
        lookUp(*code);
}

void ResultsScreen::holdKeys()
{
    m_holdingKeys = true;
}

void ResultsScreen::releaseKeys()
{
    m_holdingKeys = false;
    if (m_ready)
        takeWaitingKeys();
}

QString ResultsScreen::keysToCarryOver() const
{
    // Example: shown code "12345", entry buffer "67", waiting "8" gives "12345", a CR, then "678";
    // the CR retypes the Enter that showed the student.
    QString keys = m_waitingKeys;
    // The line feed of a CR LF whose CR was taken here already ends no second code.
    if (m_entry.endsWithCarriageReturn() && keys.startsWith(CodeEntry::LineFeed))
        keys.remove(0, 1);
    const QString shown =
        m_shownCode.isEmpty() ? QString() : m_shownCode + CodeEntry::CarriageReturn;
    return shown + m_entry.buffer() + keys;
}

// The session answers in the order codes were sent; the screen shows every answer as it comes.
void ResultsScreen::lookUp(const QString &code)
{
    // The entry is emptied before sending, so the next code starts fresh; each send adds one to
    // m_lookups.
    m_entry.clear();
    ++m_lookups;
    m_session.lookUp(code);
    if (!m_lookupRunning->isActive())
        m_lookupRunning->start();
}

void ResultsScreen::showLookupRunning()
{
    // The timer can fire after the last answer came; the count check keeps a stale notice off.
    if (m_lookups > 0)
        setStatus(QStringLiteral("กำลังค้นหา…"));
}

void ResultsScreen::showOutcome(const LookupOutcome &outcome)
{
    // Two codes sent: the first answer leaves 1 and the notice stays, the second brings 0 and
    // stops the timer.
    --m_lookups;
    if (m_lookups == 0)
        m_lookupRunning->stop();
    // What the screen showed before stays no longer than the database cannot be reached, and
    // nobody's grades stay under somebody else's code.
    blank();
    m_idle.restart();
    // Only a found code counts as shown, so idleTick and keysToCarryOver never retype a code that
    // found nobody.
    m_shownCode = outcome.found() ? outcome.code : QString();
    if (outcome.student) {
        const StudentSummary &student = *outcome.student;
        setCaption(m_ui->LabelDetail, student.detailLine);
        setCaption(m_ui->LabelPerson, student.nameLine);
        QLabel *const averageLabels[] = {
            m_ui->LabelThaiGPA,   m_ui->LabelMathGPA,   m_ui->LabelScienceGPA,
            m_ui->LabelSocialGPA, m_ui->LabelHealthGPA, m_ui->LabelArtGPA,
            m_ui->LabelJobGPA,    m_ui->LabelEngGPA,    m_ui->LabelGPA};
        // averageLabels has nine entries; AverageGroups.size() must not exceed nine.
        for (std::size_t i = 0; i < AverageGroups.size(); ++i)
            setCaption(averageLabels[i], student.averages[i]);
        const TermPage &page = outcome.page;
        showSlot(page.terms[0], m_subjects1, m_ui->LabelYear1, m_ui->LabelGPA1, m_ui->LabelC1);
        showSlot(page.terms[1], m_subjects2, m_ui->LabelYear2, m_ui->LabelGPA2, m_ui->LabelC2);
    }
    if (!outcome.failure.isEmpty()) {
        // Clears the running notice first; the return below skips the not-found text.
        setStatus(QString());
        // Enter alone tries the same code again, unless another one is being typed.
        if (m_entry.buffer().isEmpty())
            m_entry.keep(outcome.code);
        // Shown as the application shows errors; without its reporter, on the status line.
        if (ErrorGuard::hasReporter())
            ErrorGuard::report(std::make_exception_ptr(AppError(outcome.failure)));
        else
            showFailure(outcome.failure);
        return;
    }
    // While other codes still await answers, the notice replaces the not-found text.
    if (m_lookups > 0)
        showLookupRunning();
    else
        setStatus(outcome.found() ? QString() : QStringLiteral("ไม่พบรหัสนักเรียนนี้"));
}

void ResultsScreen::showSlot(const TermSlot &slot,
                             SubjectTableModel *subjects,
                             QLabel *labelYear,
                             QLabel *labelGPA,
                             QLabel *labelC)
{
    // One term slot fills one grid model and its three captions.
    subjects->setSubjects(slot.subjects);
    setCaption(labelYear, slot.caption);
    setCaption(labelC, slot.credits);
    setCaption(labelGPA, slot.average);
}

void ResultsScreen::clearDisplay()
{
    // Only the labels; blank() also empties both grid models.
    for (QLabel *label :
         {m_ui->LabelPerson, m_ui->LabelDetail, m_ui->LabelThaiGPA, m_ui->LabelMathGPA,
          m_ui->LabelScienceGPA, m_ui->LabelSocialGPA, m_ui->LabelHealthGPA, m_ui->LabelArtGPA,
          m_ui->LabelJobGPA, m_ui->LabelEngGPA, m_ui->LabelGPA, m_ui->LabelYear1, m_ui->LabelC1,
          m_ui->LabelGPA1, m_ui->LabelYear2, m_ui->LabelC2, m_ui->LabelGPA2})
        setCaption(label, QString());
}

void ResultsScreen::blank()
{
    m_subjects1->clear();
    m_subjects2->clear();
    clearDisplay();
}

void ResultsScreen::idleTick()
{
    // tick() returns true only when the countdown ends; then the shown code is dropped as well, so
    // a carry-over no longer retypes it.
    if (!m_idle.tick())
        return;
    blank();
    m_shownCode.clear();
    m_session.forgetStudent();
}

// What the dialog saves takes effect at the next start: nothing is re-read here.
void ResultsScreen::openSettings()
{
    // The file is read on every press, so kiosk and PIN settings are current. The PIN is asked for
    // when this window or the file enables kiosk.
    const DisplaySettings settings =
        DisplaySettings::read(DisplaySettings::configPathIn(DisplaySettings::workingDirectory()));
    if (!m_adminAccess->admit(m_kiosk || settings.kioskEnabled, settings.kioskAdminPin,
                              m_parameters.screenOffSeconds))
        return;
    auto *dialog = new DatabaseSettingsDialog(m_session, this);
    dialog->setParameters(m_parameters);
    if (m_kiosk) {
        dialog->finishWithKeys();
        // Milliseconds from the screen-off seconds: 60 gives 60000.
        dialog->setIdleTimeout(m_parameters.screenOffSeconds * 1000);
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

void ResultsScreen::setStatus(const QString &text)
{
    // The full text stays in m_statusText; the label shows only an elided copy.
    m_statusText = oneLine(text);
    showStatusText();
}

// A screen that changes size (plugged into another monitor) shows the whole line it has room for.
void ResultsScreen::resizeEvent(QResizeEvent *event)
{
    SkinnedMainWindow::resizeEvent(event);
    // An empty text needs no new layout, because the label is hidden.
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
    // The room is the content width less the indent on both sides, never under 100 px: content 800
    // and indent 10 elide to 780. The tooltip keeps the whole text.
    const int width = (content ? content->width() : m_status->width()) - 2 * m_status->indent();
    m_status->setText(
        m_status->fontMetrics().elidedText(m_statusText, Qt::ElideRight, qMax(width, 100)));
    m_status->setVisible(!m_statusText.isEmpty());
}

void ResultsScreen::showFailure(const QString &message)
{
    // Emptying the entry drops a partly typed code along with the failure.
    m_entry.clear();
    setStatus(QStringLiteral("อ่านข้อมูลไม่สำเร็จ: %1").arg(oneLine(message)));
}

void ResultsScreen::setWaitingForDatabase(bool waiting)
{
    // Setting false does not make the screen ready; only applyParameters does.
    m_waitingForDatabase = waiting;
    if (waiting)
        m_ready = false;
}

void ResultsScreen::databaseOpened(const SessionStart &start)
{
    // Cleared before applyParameters, so m_ready turns true there and the waiting keys are
    // replayed.
    m_waitingForDatabase = false;
    setSchoolName(start.schoolName);
    setStatus(QString());
    m_entry.clear();
    m_session.forgetStudent();
    applyParameters(start.parameters);
}
