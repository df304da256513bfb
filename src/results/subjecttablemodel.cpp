#include "results/subjecttablemodel.h"

namespace {

const char *const Fields[] = {"ReportSubjectCode", "SubjectName", "CreditsHours", "GradeName"};
constexpr int FieldCount = int(std::size(Fields));

} // namespace

void SubjectTableModel::setSubjects(const QList<SubjectRow> &subjects)
{
    if (subjects.isEmpty() && m_subjects.isEmpty())
        return;
    beginResetModel();
    m_subjects = subjects;
    endResetModel();
}

int SubjectTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_subjects.size());
}

int SubjectTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FieldCount;
}

QVariant SubjectTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_subjects.size())
        return {};
    const SubjectRow &row = m_subjects.at(index.row());
    switch (index.column()) {
    case 0:
        return row.code;
    case 1:
        return row.name;
    case 2:
        return row.credits;
    case 3:
        return row.grade;
    default:
        return {};
    }
}

QVariant SubjectTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= FieldCount)
        return {};
    return QString::fromLatin1(Fields[section]);
}
