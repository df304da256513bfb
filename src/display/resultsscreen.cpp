#include "display/resultsscreen.h"

#include "app/resultsapplication.h"
#include "chrome/autosize.h"
#include "chrome/skinfonts.h"
#include "data/dbquery.h"
#include "data/dbquerymodel.h"
#include "data/schooldatabase.h"
#include "data/statements.h"
#include "data/tointor.h"
#include "dialogs/databasesettingsdialog.h"
#include "ui_resultsscreen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

namespace {

const char AutoSizeToText[] = "autoSizeToText";
const QChar CarriageReturn(13);

QString termCaption(int termId)
{
    switch (termId) {
    case 1:
        return QStringLiteral("ภาคเรียนที่ 1");
    case 2:
        return QStringLiteral("ภาคเรียนที่ 2");
    default:
        return {};
    }
}

} // namespace

ResultsScreen::ResultsScreen(SchoolDatabase &schoolDb, QWidget *parent)
    : SkinnedMainWindow(schoolDb, parent)
    , m_schoolDb(schoolDb)
    , m_ui(std::make_unique<Ui::ResultsScreen>())
    , m_queryPerson(makeQuery("QueryPerson", &Statements::person))
    , m_queryGPAGroup(makeQuery("QueryGPAGroup", &Statements::gpaGroup))
    , m_queryYear(makeQuery("QueryYear", &Statements::termList))
    , m_queryTr1(makeQuery("QueryTr1", &Statements::transcript))
    , m_queryTr2(makeQuery("QueryTr2", &Statements::transcript))
    , m_queryGPA(makeQuery("QueryGPA", &Statements::termTotals))
    , m_transcriptModel1(new DbQueryModel(m_queryTr1, this))
    , m_transcriptModel2(new DbQueryModel(m_queryTr2, this))
    , m_idleTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("ResultsScreen"));
    setWindowTitle(QStringLiteral("แสดงผลการเรียน"));
    m_transcriptModel1->setObjectName(QStringLiteral("TranscriptModel1"));
    m_transcriptModel2->setObjectName(QStringLiteral("TranscriptModel2"));

    auto *panelMain = new QWidget;
    m_ui->setupUi(panelMain);
    SkinFonts::applyTo(panelMain);
    raiseFreeChildren(panelMain);
    setContent(panelMain);
    fitLabelsToText(panelMain);
    setUpGrids();

    connect(menuButton(), &PictureButton::clicked, this,
            [this] { ResultsApplication::guarded([this] { openSettings(); }); });

    // Key preview: the form sees every character first, whichever control has the focus.
    qApp->installEventFilter(this);
    m_idleTimer->setObjectName(QStringLiteral("IdleTimer"));
    m_idleTimer->setInterval(1000);
    connect(m_idleTimer, &QTimer::timeout, this,
            [this] { ResultsApplication::guarded([this] { idleTick(); }); });
    m_idleTimer->start();
}

ResultsScreen::~ResultsScreen()
{
    qApp->removeEventFilter(this);
}

DbQuery *ResultsScreen::makeQuery(const char *name, QString (*statement)(SqlDialect))
{
    auto *query = new DbQuery(m_schoolDb.connection(), statement, this);
    query->setObjectName(QLatin1String(name));
    return query;
}

void ResultsScreen::setUpGrids()
{
    const QList<DataGrid::Column> columns{
        {QStringLiteral("รหัสวิชา"), QStringLiteral("ReportSubjectCode"), Qt::AlignHCenter, 50},
        {QStringLiteral("ชื่อวิชา"), QStringLiteral("SubjectName"), Qt::AlignLeft, 241},
        {QStringLiteral("หน่วยกิต"), QStringLiteral("CreditsHours"), Qt::AlignHCenter, 51},
        {QStringLiteral("เกรด"), QStringLiteral("GradeName"), Qt::AlignHCenter, 37},
    };
    const auto setUp = [&](DataGrid *grid, DbQueryModel *source) {
        grid->setColumns(columns);
        grid->setStyles(gridHeader(), gridContentEven(), gridContentOdd(), gridSelection(),
                        gridContentEven(), gridContentOdd());
        grid->setSourceModel(source);
    };
    setUp(m_ui->GridTranscript1, m_transcriptModel1);
    setUp(m_ui->GridTranscript2, m_transcriptModel2);
}

void ResultsScreen::setCaption(QLabel *label, const QString &text)
{
    label->setText(text);
    if (label->property(AutoSizeToText).toBool())
        label->adjustSize();
}

bool ResultsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isActiveWindow())
        return false;
    // A key event travels up from the focused control to its parents; take it once, at the
    // first receiver.
    QWidget *focus = QApplication::focusWidget();
    if (watched != (focus ? focus : this) || (focus && focus->window() != this))
        return false;
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    QString text = keyEvent->text();
    if (text.isEmpty() && (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter))
        text = CarriageReturn;
    ResultsApplication::guarded([&] {
        for (const QChar key : text)
            typeCharacter(key);
    });
    return false;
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
    m_idleCount = 0;
    m_currentPersonId = -1;
    m_codeBuffer.clear();
}

void ResultsScreen::loadParameters()
{
    m_timeOut = toIntOr(m_schoolDb.readParam(2, 1), 60);
    m_codeLength = toIntOr(m_schoolDb.readParam(2, 2), 5);
}

void ResultsScreen::typeCharacter(QChar key)
{
    m_idleCount = 0;
    if (key != CarriageReturn) {
        m_codeBuffer.append(key);
        keepLastCodeCharacters();
        return;
    }
    keepLastCodeCharacters();
    const int personId = showPerson(m_codeBuffer);
    if (personId != -1)
        showTranscripts(personId, m_currentPersonId != personId);
    m_codeBuffer.clear();
}

// Only the last CodeLength characters ever count, so no more are kept: a stuck key or a scanner
// without Enter cannot grow the buffer.
void ResultsScreen::keepLastCodeCharacters()
{
    const int keep = qMax(m_codeLength, 0);
    if (m_codeBuffer.size() > keep)
        m_codeBuffer = m_codeBuffer.right(keep);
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
    int result = -1;
    if (m_queryPerson->isActive())
        m_queryPerson->close();
    m_queryPerson->setParam(0, m_schoolDb.currentYear());
    m_queryPerson->setParam(1, code);
    m_queryPerson->open();
    if (!m_queryPerson->isEmpty()) {
        const auto text = [this](const char *field) {
            return m_queryPerson->fieldAsString(QLatin1String(field));
        };
        m_currentCurriculumId = m_queryPerson->fieldAsInteger(QStringLiteral("CurriculumID"));
        result = m_queryPerson->fieldAsInteger(QStringLiteral("PersonID"));
        setCaption(m_ui->LabelDetail, QStringLiteral("หลักสูตร") + text("CurriculumName") +
                                          QStringLiteral("  ชั้น") + text("ClassName"));
        setCaption(m_ui->LabelPerson, text("PersonCode") + QStringLiteral("   ") +
                                          text("FirstName") + QStringLiteral("   ") +
                                          text("LastName"));

        if (m_queryGPAGroup->isActive())
            m_queryGPAGroup->close();
        m_queryGPAGroup->setParam(0, m_currentCurriculumId);
        m_queryGPAGroup->setParam(1, result);
        m_queryGPAGroup->open();
        if (!m_queryGPAGroup->isEmpty()) {
            const std::pair<const char *, QLabel *> grades[] = {
                {"ThaiGPA", m_ui->LabelThaiGPA},
                {"MathGPA", m_ui->LabelMathGPA},
                {"ScienceGPA", m_ui->LabelScienceGPA},
                {"SocialGPA", m_ui->LabelSocialGPA},
                {"HealthGPA", m_ui->LabelHealthGPA},
                {"ArtGPA", m_ui->LabelArtGPA},
                {"JobGPA", m_ui->LabelJobGPA},
                {"EngGPA", m_ui->LabelEngGPA},
                {"GPA", m_ui->LabelGPA}};
            for (const auto &[field, label] : grades)
                setCaption(label, m_queryGPAGroup->fieldAsString(QLatin1String(field)));
        }
        m_queryGPAGroup->close();
    }
    m_queryPerson->close();
    return result;
}

void ResultsScreen::showTranscripts(int personId, bool freshList)
{
    m_currentPersonId = personId;
    if (m_queryTr1->isActive())
        m_queryTr1->close();
    if (m_queryTr2->isActive())
        m_queryTr2->close();
    if (freshList) {
        if (m_queryYear->isActive())
            m_queryYear->close();
        m_queryYear->setParam(0, m_currentCurriculumId);
        m_queryYear->setParam(1, personId);
        try {
            m_queryYear->open();
        } catch (...) {
            // Without its term list the next entry of this code must load the list again,
            // not page on through a list that never came.
            m_currentPersonId = -1;
            throw;
        }
        m_queryYear->first();
    }

    if (m_queryYear->eof()) {
        clearTerm(m_ui->LabelYear1, m_ui->LabelGPA1, m_ui->LabelC1);
        m_currentPersonId = -1;
    } else {
        showTerm(m_queryTr1, personId, m_ui->LabelYear1, m_ui->LabelGPA1, m_ui->LabelC1);
        m_queryYear->next();
    }

    if (m_queryYear->eof()) {
        clearTerm(m_ui->LabelYear2, m_ui->LabelGPA2, m_ui->LabelC2);
    } else {
        showTerm(m_queryTr2, personId, m_ui->LabelYear2, m_ui->LabelGPA2, m_ui->LabelC2);
        m_queryYear->next();
    }
}

void ResultsScreen::clearTerm(QLabel *labelYear, QLabel *labelGPA, QLabel *labelC)
{
    setCaption(labelC, QString());
    setCaption(labelGPA, QString());
    setCaption(labelYear, QString());
}

void ResultsScreen::showTerm(
    DbQuery *transcript, int personId, QLabel *labelYear, QLabel *labelGPA, QLabel *labelC)
{
    const QVariant academicYear = m_queryYear->field(QStringLiteral("AcademicYear"));
    const QVariant termId = m_queryYear->field(QStringLiteral("TermID"));
    transcript->setParam(0, personId);
    transcript->setParam(1, academicYear);
    transcript->setParam(2, termId);
    transcript->open();
    if (transcript->isEmpty()) {
        clearTerm(labelYear, labelGPA, labelC);
        return;
    }

    const int year = m_queryYear->fieldAsInteger(QStringLiteral("AcademicYear"));
    const int term = m_queryYear->fieldAsInteger(QStringLiteral("TermID"));
    setCaption(labelYear, QStringLiteral("ปีการศึกษา ") + DbQuery::valueText(academicYear) +
                              QStringLiteral("   ") + termCaption(term));

    if (m_queryGPA->isActive())
        m_queryGPA->close();
    m_queryGPA->setParam(0, personId);
    m_queryGPA->setParam(1, year);
    m_queryGPA->setParam(2, term);
    m_queryGPA->open();
    if (m_queryGPA->isEmpty()) {
        setCaption(labelC, QString());
        setCaption(labelGPA, QString());
    } else {
        setCaption(labelC, m_queryGPA->fieldAsString(QStringLiteral("CreditAll")));
        setCaption(labelGPA, m_queryGPA->fieldAsString(QStringLiteral("GPA")));
    }
    m_queryGPA->close();
}

// What the dialog saves takes effect at the next start: nothing is re-read here.
void ResultsScreen::openSettings()
{
    auto *dialog = new DatabaseSettingsDialog(m_schoolDb, this);
    dialog->execute();
}

void ResultsScreen::idleTick()
{
    if (m_idleCount <= m_timeOut) {
        ++m_idleCount;
        return;
    }
    for (DbQuery *query : {m_queryPerson, m_queryTr1, m_queryTr2})
        if (query->isActive())
            query->close();
    clearDisplay();
    m_currentPersonId = -1;
}
