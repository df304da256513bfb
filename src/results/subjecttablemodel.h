#pragma once

#include "results/resultvalues.h"

#include <QAbstractTableModel>

// The subjects of one term box as a table for a grid: code, name, credits and grade, with the
// captions, alignments and design widths (Qt::SizeHintRole of the header) the grid shows.
class SubjectTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Code, Name, Credits, Grade, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setSubjects(const QList<SubjectRow> &subjects);
    void clear() { setSubjects({}); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<SubjectRow> m_subjects;
};
