/*
 * Presents a query's fetched rows to views as a table headed by the column names. The query's
 * aboutToChange and changed signals bracket a model reset, so views re-read every cell.
 */
#include "data/dbquerymodel.h"

#include "data/dbquery.h"

DbQueryModel::DbQueryModel(DbQuery *query, QObject *parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    connect(m_query, &DbQuery::aboutToChange, this, &DbQueryModel::beginResetModel);
    connect(m_query, &DbQuery::changed, this, &DbQueryModel::endResetModel);
}

int DbQueryModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would ask for a cell's children, which a flat table never has; an inactive
    // query also counts as no rows.
    return parent.isValid() || !m_query->isActive() ? 0 : m_query->recordCount();
}

int DbQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query->isActive() ? 0 : m_query->columns().count();
}

QVariant DbQueryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return DbQuery::valueText(m_query->rows().at(index.row()).value(index.column()));
}

QVariant DbQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= columnCount())
        return {};
    return m_query->columns().fieldName(section);
}
