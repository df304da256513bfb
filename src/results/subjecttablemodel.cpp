/*
 * Shows a list of SubjectRow values as a flat four-column table. Columns holds each column's
 * caption, alignment and design width, indexed by the Column enum, and both data() and
 * headerData() read from it; cell picks a row's field by column. setSubjects replaces the whole
 * list with a model reset.
 */
#include "results/subjecttablemodel.h"

#include <QSize>

namespace {

struct ColumnLook
{
    const char *caption;
    Qt::Alignment alignment;
    int designWidth; // pixels of the 800 x 600 design; a wider grid shares its width alike
};

// The entries follow the Column enum order (Code, Name, Credits, Grade) and the array has
// ColumnCount entries, so a new column needs both; the widths add up to 379 of the 800 design
// pixels.
constexpr ColumnLook Columns[SubjectTableModel::ColumnCount] = {
    {"รหัสวิชา", Qt::AlignHCenter, 50},
    {"ชื่อวิชา", Qt::AlignLeft, 241},
    {"หน่วยกิต", Qt::AlignHCenter, 51},
    {"เกรด", Qt::AlignHCenter, 37},
};

const QString &cell(const SubjectRow &row, int column)
{
    switch (column) {
    case SubjectTableModel::Code:
        return row.code;
    case SubjectTableModel::Name:
        return row.name;
    case SubjectTableModel::Credits:
        return row.credits;
    // Grade falls under default; data() reaches here only with a column that checkIndex has
    // accepted.
    default:
        return row.grade;
    }
}

} // namespace

void SubjectTableModel::setSubjects(const QList<SubjectRow> &subjects)
{
    // Going from empty to empty sends no reset, so views are not reset for nothing.
    if (subjects.isEmpty() && m_subjects.isEmpty())
        return;
    beginResetModel();
    m_subjects = subjects;
    endResetModel();
}

int SubjectTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for children, and this flat table has none.
    return parent.isValid() ? 0 : int(m_subjects.size());
}

int SubjectTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SubjectTableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects invalid and out-of-range indexes, which keeps at() and Columns[] within
    // bounds below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(m_subjects.at(index.row()), index.column());
    case Qt::TextAlignmentRole:
        // The column's horizontal alignment is combined with vertical centring.
        return int(Columns[index.column()].alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SubjectTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns get no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(Columns[section].caption);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::SizeHintRole:
        // Only the width matters; the height of 0 leaves the row height to the view.
        return QSize(Columns[section].designWidth, 0);
    default:
        return {};
    }
}
