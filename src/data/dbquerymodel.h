#pragma once

#include <QAbstractTableModel>

class DbQuery;

// The rows of an open query as a table, for grids; empty while the query is closed. Column
// headers are the field names.
class DbQueryModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DbQueryModel(DbQuery *query, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    DbQuery *m_query;
};
