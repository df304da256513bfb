/*
 * Implements the floor lookup: a SchoolDatabase of its own, dated Bench::Today, feeds
 * StudentLookup and TermPager, and lookup writes to the form only the label texts and transcript
 * rows that differ from what it shows, then repaints just their region. The constructor finds the
 * 17 labels, 2 grids and 2 models by object name once, so a lookup does no searching, and a
 * missing name throws at construction. m_shown holds the rows last given to each model and is what
 * the next lookup compares against; the labels' own texts serve the same role for the header.
 */
#include "changedwidgetsfloor.h"

#include "chrome/datagrid.h"
#include "data/readtransaction.h"
#include "data/schooldatabase.h"
#include "display/resultsscreen.h"
#include "displaydriver.h"
#include "results/subjecttablemodel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegion>

#include <stdexcept>

namespace {

// In the order the texts are filled in below.
const char *const LabelNames[] = {
    "LabelPerson",    "LabelDetail",    "LabelThaiGPA", "LabelMathGPA", "LabelScienceGPA",
    "LabelSocialGPA", "LabelHealthGPA", "LabelArtGPA",  "LabelJobGPA",  "LabelEngGPA",
    "LabelGPA",       "LabelYear1",     "LabelC1",      "LabelGPA1",    "LabelYear2",
    "LabelC2",        "LabelGPA2"};

// Throws instead of returning null, so a renamed widget stops the bench at construction rather
// than crashing in a lookup.
template <typename T> T *child(QWidget &form, const char *name)
{
    auto *found = form.findChild<T *>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("the screen has no ") + name);
    return found;
}

std::unique_ptr<SchoolDatabase> openDatabase()
{
    auto database = std::make_unique<SchoolDatabase>();
    // A fixed clock, so the current year matches the demo school written for Bench::Today; the
    // recovery handler answers false to whatever it is asked.
    database->setClock([] { return Bench::Today; });
    database->setRecoveryHandler([](const QString &) { return false; });
    database->open();
    // A current year of 0 is taken as a database that did not start.
    if (database->currentYear() == 0)
        throw std::runtime_error("the floor's database did not start");
    return database;
}

// The widget's rectangle in window coordinates, the space the form's repaint region is in.
QRect windowRect(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

ChangedWidgetsFloor::ChangedWidgetsFloor(DisplayDriver &display)
    : m_display(display)
    , m_database(openDatabase())
    , m_lookup(m_database->connection())
    , m_pager(m_database->connection())
{
    ResultsScreen &form = display.form();
    // Keeps the name table and the label array the same length at compile time.
    static_assert(std::size(LabelNames) == std::tuple_size_v<decltype(m_labels)>);
    for (std::size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i] = child<QLabel>(form, LabelNames[i]);
    m_grids = {child<DataGrid>(form, "GridTranscript1"), child<DataGrid>(form, "GridTranscript2")};
    m_models = {child<SubjectTableModel>(form, "TranscriptModel1"),
                child<SubjectTableModel>(form, "TranscriptModel2")};
}

ChangedWidgetsFloor::~ChangedWidgetsFloor() = default;

Bench::Timing ChangedWidgetsFloor::lookup(const QString &code, bool *found)
{
    const Bench::Stopwatch stopwatch;
    std::optional<StudentSummary> student;
    TermPage page;
    {
        ReadTransaction transaction(m_database->connection());
        student = m_lookup.find(m_database->currentYear(), code);
        if (student) {
            // Reset before paging a new student, so next returns that student's first page.
            m_pager.reset();
            page = m_pager.next(student->personId, student->curriculumId);
        }
    }
    if (found)
        *found = student.has_value();

    // Laid out as LabelNames: 0 the name, 1 the detail, the averages from 2, then caption, credits
    // and average of each term slot at 11 and 14. When nobody has the code all stay empty, which
    // clears the labels.
    std::array<QString, 17> texts;
    if (student) {
        texts[0] = student->nameLine;
        texts[1] = student->detailLine;
        for (std::size_t i = 0; i < AverageGroups.size(); ++i)
            texts[2 + i] = student->averages[i];
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const TermSlot &term = page.terms[slot];
            texts[11 + slot * 3] = term.caption;
            texts[12 + slot * 3] = term.credits;
            texts[13 + slot * 3] = term.average;
        }
    }

    QRegion changed;
    m_changed = 0;
    for (std::size_t i = 0; i < m_labels.size(); ++i) {
        QLabel *label = m_labels[i];
        if (label->text() == texts[i])
            continue;
        // The old rectangle and the new one both join the region, because adjustSize may shrink
        // the label and the part it no longer covers must be painted too.
        changed += windowRect(label);
        label->setText(texts[i]);
        if (label->property("autoSizeToText").toBool())
            label->adjustSize();
        changed += windowRect(label);
        ++m_changed;
    }
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const QList<SubjectRow> &rows = page.terms[slot].subjects;
        // Equal rows skip the grid; a page without rows on a grid that had none changes nothing.
        if (rows == m_shown[slot])
            continue;
        m_models[slot]->setSubjects(rows);
        m_shown[slot] = rows;
        // The whole grid is repainted when its rows change, and it counts as one changed widget.
        changed += windowRect(m_grids[slot]);
        ++m_changed;
    }
    // Paints the area now, into the backing store, and flushes it.
    m_display.form().repaint(changed);
    return stopwatch.elapsed();
}
